// The shading byte rule, vertex normals, the normal-map bytes, and the deformation's falloff, extent and flags.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "terrain/lighting.h"
#include "terrain/terrain_deform.h"
#include "terrain/terrain_height.h"
#include "terrain/terrain_shading.h"
#include "terrain_fixture.h"

namespace {

struct lighting_scope {  // sets the track lighting for one test and puts the old one back
  track_lighting_record saved = track_lighting;
  lighting_scope(const float sun[3], const float colour[3], const float ambient[3]) {
    for (int i = 0; i < 3; ++i) {
      track_lighting.sun_vector[i] = sun[i];
      track_lighting.sun_colour[i] = colour[i];
      track_lighting.ambient[i] = ambient[i];
    }
  }
  ~lighting_scope() { track_lighting = saved; }
};

const float up[3] = {0.0f, 1.0f, 0.0f};
const float white[3] = {1.0f, 1.0f, 1.0f};

}  // namespace

struct shade_case {
  float sun[3], colour[3], ambient[3];
  float normal[3];
  uint8_t shadow;
  uint8_t bytes[3];
};

TEST(TerrainShading, ByteRuleFromSunColourAmbientAndShadow) {
  const float s = 0.70710678f;
  const shade_case cases[] = {
      {{0, 1, 0}, {1, 1, 1}, {0.5f, 0.5f, 0.5f}, {0, 1, 0}, 0, {191, 191, 191}},        // trunc(255 * 0.75)
      {{0, 1, 0}, {1, 1, 1}, {0.2f, 0.2f, 0.2f}, {0, 1, 0}, 255, {25, 25, 25}},         // shadow leaves the ambient
      {{0, 1, 0}, {1, 0.5f, 0}, {0, 0, 0}, {0, 1, 0}, 0, {127, 63, 0}},                 // per channel
      {{0, 1, 0}, {1, 1, 1}, {0, 0, 0}, {s, s, 0}, 0, {90, 90, 90}},                    // sun . n = 0.707
      {{0, -1, 0}, {1, 1, 1}, {0.5f, 0.5f, 0.5f}, {0, 1, 0}, 0, {63, 63, 63}},          // sun below: d clamps to 0
      {{0, 1, 0}, {2, 2, 2}, {1.5f, 1.5f, 1.5f}, {0, 1, 0}, 0, {255, 255, 255}},        // bright clamps to 255
      {{0, 1, 0}, {1, 1, 1}, {-3, -3, -3}, {0, 1, 0}, 0, {0, 0, 0}},                    // dark clamps to 0
      {{0, 1, 0}, {1, 1, 1}, {0, 0, 0}, {0, 1, 0}, 128, {63, 63, 63}},                  // half shadow
  };
  for (const shade_case& c : cases) {
    lighting_scope light(c.sun, c.colour, c.ambient);
    uint8_t out[3];
    terrain_shade_bytes(c.normal, c.shadow, out);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(out[k], c.bytes[k]) << "channel " << k << " shadow " << int(c.shadow);
  }
}

TEST(TerrainShading, VertexNormalsAreUnitAndFollowTheSlope) {
  terrain_ptr flat = make_terrain(2, 1.0f, [](int, int) { return 4.0f; });
  float n[3];
  for (int x : {0, 3, 8}) {
    terrain_vertex_normal(flat.get(), x, 8 - x, n);
    EXPECT_FLOAT_EQ(n[0], 0.0f);
    EXPECT_FLOAT_EQ(n[1], 1.0f);
    EXPECT_FLOAT_EQ(n[2], 0.0f);
  }
  // A plane rising 1 per cell along z: every ring triangle has the normal (0, 1, -1) / sqrt 2, also at the edge
  // where the clamped neighbour heights flatten some of them.
  terrain_ptr ramp = make_terrain(2, 1.0f, [](int, int z) { return float(z); });
  terrain_vertex_normal(ramp.get(), 4, 4, n);
  EXPECT_NEAR(n[0], 0.0f, 1e-6);
  EXPECT_NEAR(n[1], 0.70710678f, 1e-6);
  EXPECT_NEAR(n[2], -0.70710678f, 1e-6);
  terrain_vertex_normal(ramp.get(), 4, 0, n);
  EXPECT_NEAR(n[0] * n[0] + n[1] * n[1] + n[2] * n[2], 1.0f, 1e-6);
  EXPECT_LT(n[2], 0.0f);
  EXPECT_GT(n[1], 0.70710678f);
}

TEST(TerrainShading, ReshadeWritesTheBoxOnlyAndTheNormalMapBytes) {
  lighting_scope light(up, white, (const float[3]){0.5f, 0.5f, 0.5f});
  terrain_ptr t = make_terrain(2, 1.0f, [](int x, int) { return x == 8 ? 100.0f : 0.0f; });
  int w = t->grid_side;
  t->normal_maps_on = 1;
  t->normal_map = static_cast<uint8_t*>(std::calloc(size_t(w) * w * 3, 1));
  t->shadows[2 * w + 2] = 255;
  terrain_reshade_rect(t.get(), -4, 1, 2, 2);  // clamped to columns 0..2, rows 1..2
  for (int z = 0; z < w; ++z)
    for (int x = 0; x < w; ++x) {
      const uint8_t* s = t->shading + 3 * (z * w + x);
      bool inside = x <= 2 && z >= 1 && z <= 2;
      uint8_t expected = !inside ? 0 : (x == 2 && z == 2) ? 63 : 191;
      ASSERT_EQ(s[0], expected) << x << "," << z;
    }
  const uint8_t* lit = t->normal_map + 3 * (1 * w + 1);
  EXPECT_EQ(lit[0], 128);  // nx = 0
  EXPECT_EQ(lit[1], 255);  // 255 - shadow
  EXPECT_EQ(lit[2], 128);  // nz = 0
  EXPECT_EQ(t->normal_map[3 * (2 * w + 2) + 1], 0);
  // The steep edge column: the normal leans to -x and its byte falls towards 1.
  terrain_reshade_rect(t.get(), 7, 4, 7, 4);
  float n[3];
  terrain_vertex_normal(t.get(), 7, 4, n);
  EXPECT_EQ(t->normal_map[3 * (4 * w + 7)], uint8_t(int(n[0] * 127.0f) + 128));
  EXPECT_LT(t->normal_map[3 * (4 * w + 7)], 40);
  std::free(t->normal_map);
  t->normal_map = nullptr;
}

TEST(TerrainDeform, SmoothFalloffInsideTheSquareOfVisitedVertices) {
  terrain_ptr t = make_terrain(4, 1.0f);
  int w = t->grid_side;
  terrain_deform(t.get(), 10.5f, 10.5f, 2.0f, 1.0f);
  for (int z = 0; z < w; ++z)
    for (int x = 0; x < w; ++x) {
      float h = t->heights[z * w + x];
      float d = std::sqrt((10.5f - x) * (10.5f - x) + (10.5f - z) * (10.5f - z));
      bool visited = x >= 9 && x <= 12 && z >= 9 && z <= 12;
      float s = d / 2.0f;
      float expected = visited && d <= 2.0f ? 2 * s * s * s - 3 * s * s + 1 : 0.0f;
      ASSERT_NEAR(h, expected, 1e-6) << x << "," << z;
    }
  EXPECT_NEAR(t->heights[10 * w + 10], 0.7128f, 1e-3);
  EXPECT_EQ(t->heights[12 * w + 12], 0.0f);  // distance 2.12, outside the circle
  EXPECT_EQ(t->heights[8 * w + 10], 0.0f);   // distance 2.55, outside the square as well
  EXPECT_GE(t->max_height, t->heights[10 * w + 10]);
  EXPECT_EQ(t->heights_changed, 1);
  EXPECT_EQ(t->modification_counter, 2);
  // Shading around the change was recomputed (it was all 0 before) one vertex beyond the square.
  EXPECT_NE(t->shading[3 * (13 * w + 13)], 0);
  EXPECT_EQ(t->shading[3 * (14 * w + 14)], 0);
}

TEST(TerrainDeform, DigLowersTheMinimumAndZeroAmountDoesNothing) {
  terrain_ptr t = make_terrain(3, 2.0f, [](int, int) { return 1.0f; });
  terrain_deform(t.get(), 8.0f, 8.0f, 3.0f, 0.0f);
  EXPECT_EQ(t->heights_changed, 0);
  EXPECT_EQ(t->modification_counter, 1);
  EXPECT_EQ(t->shading[3 * (4 * t->grid_side + 4)], 0);
  terrain_deform(t.get(), 8.0f, 8.0f, 3.0f, -0.5f);
  EXPECT_FLOAT_EQ(t->heights[4 * t->grid_side + 4], 0.5f);  // vertex (4, 4) is the centre
  EXPECT_FLOAT_EQ(t->min_height, 0.5f);
  EXPECT_FLOAT_EQ(t->max_height, 1.0f);
  EXPECT_FLOAT_EQ(terrain_height_at(t.get(), 8.0f, 8.0f), 0.5f);
}

TEST(TerrainDeform, OffTheGridAndFrozen) {
  terrain_ptr t = make_terrain(3, 1.0f);
  int w = t->grid_side;
  // Centred left of the grid: only column 0 lies inside the circle.
  terrain_deform(t.get(), -1.0f, 8.0f, 1.5f, 1.0f);
  for (int z = 0; z < w; ++z)
    for (int x = 1; x < w; ++x) ASSERT_EQ(t->heights[z * w + x], 0.0f);
  EXPECT_GT(t->heights[8 * w], 0.0f);
  EXPECT_EQ(t->heights[5 * w], 0.0f);
  // Wholly outside: nothing changes, no flag, but the counter still counts.
  terrain_ptr far = make_terrain(3, 1.0f);
  terrain_deform(far.get(), -50.0f, -50.0f, 2.0f, 1.0f);
  EXPECT_EQ(far->heights_changed, 0);
  EXPECT_EQ(far->modification_counter, 2);
  // Frozen ground keeps heights, flag and range.
  terrain_ptr frozen = make_terrain(3, 1.0f);
  frozen->frozen = 1;
  terrain_deform(frozen.get(), 8.0f, 8.0f, 3.0f, 2.0f);
  EXPECT_EQ(frozen->heights[8 * w + 8], 0.0f);
  EXPECT_EQ(frozen->heights_changed, 0);
  EXPECT_EQ(frozen->max_height, 0.0f);
  // Centres and radii that are not numbers change nothing.
  terrain_deform(far.get(), NAN, 3.0f, 2.0f, 1.0f);
  terrain_deform(far.get(), 3.0f, 3.0f, INFINITY, 1.0f);
  EXPECT_EQ(far->heights_changed, 0);
  // Nor do amounts that are not numbers (an erode depth of "nan" in a tile file gives one).
  terrain_deform(far.get(), 3.0f, 3.0f, 2.0f, NAN);
  terrain_deform(far.get(), 3.0f, 3.0f, 2.0f, -INFINITY);
  EXPECT_EQ(far->heights_changed, 0);
  EXPECT_EQ(far->heights[3 * w + 3], 0.0f);
  EXPECT_EQ(far->min_height, 0.0f);
}
