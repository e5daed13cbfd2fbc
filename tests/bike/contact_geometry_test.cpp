// Contact geometry: wheel and sphere against triangles, the ring primitives and the terrain walk orders.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "bike/contact_geometry.h"

namespace {

constexpr float R = 0.833333f, r = 0.333333f;
constexpr vec3 axle_x = {1, 0, 0};
const vec3 flat[3] = {{0, 0, 0}, {0, 0, 10}, {10, 0, 0}};  // upward normal

void expect_vec(vec3 got, vec3 want, float tol = 1e-5f) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.z, want.z, tol);
}

}  // namespace

TEST(ContactGeometry, WheelAgainstFlatTriangle) {
  struct Case { const char* what; float centre_y; float depth; vec3 normal; vec3 point; };
  const Case cases[] = {
      {"lowest point 0.1 below", R - 0.1f, r + 0.1f, {0, 1, 0}, {2, -0.1f - r, 2}},
      {"lowest point 0.05 above", R + 0.05f, r - 0.05f, {0, 1, 0}, {2, 0.05f - r, 2}},
      {"whole ring below", -R - 0.5f, 2 * R, {0, 1, 0}, {2, -2 * R - 0.5f, 2}},
  };
  for (const Case& c : cases) {
    contact_result got = torus_triangle_contact({2, c.centre_y, 2}, axle_x, R, r, flat);
    EXPECT_NEAR(got.depth, c.depth, 1e-5f) << c.what;
    expect_vec(vec3_normalize(got.normal), c.normal);
    expect_vec(got.point, c.point);
    contact_result probe = torus_triangle_probe({2, c.centre_y, 2}, axle_x, R, r, flat);
    EXPECT_EQ(probe.depth, got.depth) << c.what;
  }
}

TEST(ContactGeometry, EdgePiercingTheRingAndTheEdgeStage) {
  // The lowest ring point lies outside; the edge at z = 0.3 passes through the inside of the ring.
  const vec3 tri[3] = {{-1, 0, 0.3f}, {-1, 0, 2}, {1, 0, 0.3f}};
  contact_result got = torus_triangle_contact({0, 0.5f, 0}, axle_x, R, r, tri);
  EXPECT_FLOAT_EQ(got.depth, r - 9.5367431640625e-07f);
  EXPECT_GT(got.normal.y, 0.0f);

  // Far from the ring: the edge-and-corner stage measures a large distance, so no contact;
  // the probe skips that stage altogether.
  const vec3 far_tri[3] = {{50, 0, 50}, {50, 0, 60}, {60, 0, 50}};
  EXPECT_LT(torus_triangle_contact({0, 0.5f, 0}, axle_x, R, r, far_tri).depth, -40.0f);
  EXPECT_EQ(torus_triangle_probe({0, 0.5f, 0}, axle_x, R, r, far_tri).depth, 0.0f);

  // Beside a triangle's edge, hovering: measured to the edge, normal from the edge toward the ring.
  const vec3 side_tri[3] = {{-1, 0, 1}, {-1, 0, 3}, {1, 0, 1}};
  contact_result edge = torus_triangle_contact({0, R + 0.1f, 0.2f}, axle_x, R, r, side_tri);
  EXPECT_LT(edge.depth, r);
  EXPECT_GT(vec3_length(edge.normal), 0.0f);
  EXPECT_TRUE(vec3_finite(edge.point));
}

TEST(ContactGeometry, SphereAgainstTriangle) {
  contact_result above = sphere_triangle_contact({2, 0.3f, 2}, 0.5f, flat);
  EXPECT_NEAR(above.depth, 0.2f, 1e-6f);
  expect_vec(above.normal, {0, 1, 0});
  expect_vec(above.point, {2, -0.2f, 2});

  // Obtuse at V1: beyond corner V0 every edge foot falls outside its edge, so the corner measures.
  const vec3 obtuse[3] = {{0, 0, 0}, {0, 0, 1}, {5, 0, 1.5f}};
  float k = 0.3f / std::sqrt(2.0f);
  contact_result corner = sphere_triangle_contact({-k, 0, -k}, 0.5f, obtuse);
  EXPECT_NEAR(corner.depth, 0.2f, 1e-6f);
  expect_vec(corner.normal, {-0.70710678f, 0, -0.70710678f});

  // Outside edge 0 with its foot beyond that edge, but the foot on edge 1 inside it: edge 1's line measures.
  vec3 s = {-0.05f, 0, 1.6f};
  contact_result line = sphere_triangle_contact(s, 0.5f, obtuse);
  vec3 e1 = obtuse[2] - obtuse[1];
  float t = vec3_dot(s - obtuse[1], e1) / vec3_dot(e1, e1);
  EXPECT_NEAR(line.depth, 0.5f - vec3_length((s - obtuse[1]) - e1 * t), 1e-6f);

  // Deep below the plane: kept only while the centre is above the triangle seen from straight above.
  EXPECT_NEAR(sphere_triangle_contact({2, -1.2f, 2}, 0.5f, flat).depth, 1.7f, 1e-6f);
}

TEST(ContactGeometry, RingAndPlanePrimitives) {
  vec3 on_axis = circle_nearest_point({0, 0, 0}, {1, 0, 0}, 2, {5, 0, 0});
  EXPECT_TRUE(vec3_finite(on_axis));
  EXPECT_NEAR(vec3_length(on_axis), 2.0f, 1e-6f);
  EXPECT_NEAR(on_axis.x, 0.0f, 1e-6f);
  expect_vec(circle_nearest_point({1, 1, 1}, {0, 0, 3}, 2, {4, 1, 7}), {3, 1, 1});

  vec3 x;
  EXPECT_EQ(line_plane_intersect({1, 2, 3}, {1, 0, 0}, {0, 0, 0}, {0, 1, 0}, &x), 0);
  expect_vec(x, {1, 2, 3});
  EXPECT_EQ(line_plane_intersect({1, 2, 3}, {0, -2, 0}, {0, 0, 0}, {0, 1, 0}, &x), 1);
  expect_vec(x, {1, 0, 3});
  EXPECT_FLOAT_EQ(point_plane_distance({0, 1, 0}, {0, 4, 0}, {7, -2, 3}), 3.0f);
}

namespace {
struct recorder {
  std::vector<std::pair<int, int>>* cells;  // lowest vertex of each tried triangle, in world cells
  float cell;
};

contact_result record_triangle(const void* context, const vec3 tri[3]) {
  const recorder* rec = static_cast<const recorder*>(context);
  float min_x = std::fmin(tri[0].x, std::fmin(tri[1].x, tri[2].x));
  float min_z = std::fmin(tri[0].z, std::fmin(tri[1].z, tri[2].z));
  rec->cells->push_back({static_cast<int>(std::lround(min_x / rec->cell)), static_cast<int>(std::lround(min_z / rec->cell))});
  return contact_result{0, {0, 0, 0}, {0, 1, 0}};
}

struct wheel_context {
  vec3 centre;
};

contact_result wheel_triangle(const void* context, const vec3 tri[3]) {
  return torus_triangle_contact(static_cast<const wheel_context*>(context)->centre, axle_x, R, r, tri);
}
}  // namespace

TEST(ContactGeometry, TerrainWalkOrders) {
  std::vector<float> heights(9 * 9, 0.0f);
  height_grid grid{heights.data(), 9, 1.0f};
  std::vector<std::pair<int, int>> cells;
  recorder rec{&cells, 1.0f};
  // Columns and rows 2..6 (five each): centre-out visits 4, 5, 3, 6, 2 in each direction.
  terrain_footprint_contact(grid, 4.5f, 4.5f, 2.5f, CONTACT_SCAN_CENTRE_OUT, record_triangle, &rec);
  ASSERT_EQ(cells.size(), 50u);
  const std::pair<int, int> first_row[] = {{4, 4}, {4, 4}, {5, 4}, {5, 4}, {3, 4}, {3, 4}, {6, 4}, {6, 4}, {2, 4}, {2, 4}};
  for (int k = 0; k < 10; ++k) EXPECT_EQ(cells[k], first_row[k]) << k;
  EXPECT_EQ(cells[10].second, 5);
  EXPECT_EQ(cells[20].second, 3);

  cells.clear();
  terrain_footprint_contact(grid, 4.5f, 4.5f, 2.5f, CONTACT_SCAN_DEEPEST, record_triangle, &rec);
  EXPECT_EQ(cells.front(), (std::pair<int, int>{2, 2}));
  EXPECT_EQ(cells.back(), (std::pair<int, int>{6, 6}));

  cells.clear();
  EXPECT_EQ(terrain_footprint_contact(grid, NAN, 4.5f, 2.5f, CONTACT_SCAN_DEEPEST, record_triangle, &rec).depth, 0.0f);
  EXPECT_TRUE(cells.empty());

  // A wheel sunk 0.1 into flat ground: both orders find the same contact, pointing up.
  wheel_context wheel{{4.3f, R - 0.1f, 4.6f}};
  for (contact_scan_order order : {CONTACT_SCAN_DEEPEST, CONTACT_SCAN_CENTRE_OUT}) {
    contact_result c = terrain_footprint_contact(grid, 4.3f, 4.6f, R + r, order, wheel_triangle, &wheel);
    EXPECT_NEAR(c.depth, r + 0.1f, 1e-5f);
    expect_vec(c.normal, {0, 1, 0});
  }
}
