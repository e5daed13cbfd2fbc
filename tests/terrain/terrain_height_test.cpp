// Height and face-normal queries on small hand-made grids, both cell diagonals, outside the grid.
#include <gtest/gtest.h>

#include "platform/quav_check.h"
#include "terrain/terrain_height.h"
#include "terrain_fixture.h"

namespace {

float bump_at(int bx, int bz, int x, int z) { return x == bx && z == bz ? 1.0f : 0.0f; }

}  // namespace

TEST(TerrainHeight, FlatGroundAnswersItsHeightEverywhereWithAnUprightNormal) {
  terrain_ptr t = make_terrain(2, 2.0f, [](int, int) { return 3.5f; });
  const float points[][2] = {{0, 0}, {7.3f, 1.1f}, {16, 16}, {-1000, 5}, {5, 1.0e9f}, {-3.0e30f, -2}};
  for (const auto& p : points) {
    EXPECT_EQ(terrain_height_at(t.get(), p[0], p[1]), 3.5f) << p[0] << "," << p[1];
    float n[3];
    terrain_face_normal(t.get(), p[0], p[1], n);
    EXPECT_EQ(n[0], 0.0f);
    EXPECT_EQ(n[1], 4.0f);  // cs^2
    EXPECT_EQ(n[2], 0.0f);
  }
}

TEST(TerrainHeight, VerticesAnswerTheirOwnHeightExactly) {
  for (float cs : {0.5f, 1.0f, 2.0f}) {  // cell sizes whose inverse is exact
    terrain_ptr t = make_terrain(2, cs, [](int x, int z) { return float(x * 7 + z * 13 % 5) * 0.37f; });
    for (int z = 0; z < t->grid_side; ++z)
      for (int x = 0; x < t->grid_side; ++x) {
        float h = terrain_height_at(t.get(), float(x) * cs, float(z) * cs), stored = t->heights[z * t->grid_side + x];
        // An odd cell's rule starts at its own lower corner, so it is exact; an even cell's starts at the next
        // corner and takes the step back, exact up to the rounding of that difference.
        if ((x + z) & 1)
          EXPECT_EQ(h, stored) << x << "," << z;
        else
          EXPECT_FLOAT_EQ(h, stored) << x << "," << z;
      }
  }
}

// Both diagonals: the even cell (0, 0) joins (0,0)-(1,1); the odd cell (1, 0) joins (2,0)-(1,1).
struct height_case {
  int bump_x, bump_z;
  float x, z;
  float height;
  float normal[3];
};

TEST(TerrainHeight, TrianglesFollowTheCellParity) {
  const height_case cases[] = {
      // even cell (0, 0), raised (1, 1): first triangle (v <= u) and second (v > u)
      {1, 1, 0.75f, 0.25f, 0.25f, {0.0f, 1.0f, -1.0f}},
      {1, 1, 0.25f, 0.75f, 0.25f, {-1.0f, 1.0f, 0.0f}},
      {1, 1, 0.5f, 0.5f, 0.5f, {0.0f, 1.0f, -1.0f}},  // on the diagonal: the first triangle
      // odd cell (1, 0), raised (2, 1): the near triangle misses the bump, the far one rises to it
      {2, 1, 1.25f, 0.25f, 0.0f, {0.0f, 1.0f, 0.0f}},
      {2, 1, 1.75f, 0.75f, 0.5f, {-1.0f, 1.0f, -1.0f}},
      {2, 1, 1.5f, 0.5f, 0.0f, {0.0f, 1.0f, 0.0f}},  // u + v = 1: the first triangle
      // odd cell (1, 0), raised (1, 1): lies on both of its triangles
      {1, 1, 1.25f, 0.25f, 0.25f, {0.0f, 1.0f, -1.0f}},
      {1, 1, 1.75f, 0.75f, 0.25f, {1.0f, 1.0f, 0.0f}},
  };
  for (const height_case& c : cases) {
    terrain_ptr t = make_terrain(2, 1.0f, [&](int x, int z) { return bump_at(c.bump_x, c.bump_z, x, z); });
    EXPECT_FLOAT_EQ(terrain_height_at(t.get(), c.x, c.z), c.height) << c.x << "," << c.z;
    float n[3];
    terrain_face_normal(t.get(), c.x, c.z, n);
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(n[i], c.normal[i]) << c.x << "," << c.z << " component " << i;
  }
}

TEST(TerrainHeight, NormalScalesWithTheCellSize) {
  // Slope of 1 in 4 along x with cs = 2: every triangle has the normal (-cs * 0.5, cs^2, 0).
  terrain_ptr t = make_terrain(2, 2.0f, [](int x, int) { return float(x) * 0.5f; });
  const float points[][2] = {{0.3f, 0.2f}, {0.2f, 1.7f}, {5.1f, 3.3f}, {7.9f, 6.1f}};
  for (const auto& p : points) {
    float n[3];
    terrain_face_normal(t.get(), p[0], p[1], n);
    EXPECT_FLOAT_EQ(n[0], -1.0f);
    EXPECT_FLOAT_EQ(n[1], 4.0f);
    EXPECT_FLOAT_EQ(n[2], 0.0f);
    EXPECT_FLOAT_EQ(terrain_height_at(t.get(), p[0], p[1]), p[0] * 0.25f);
  }
}

TEST(TerrainHeight, OutsideTheGridTheEdgeContinues) {
  // Heights vary along z only at column 0, so any x left of the grid reads column 0.
  terrain_ptr t = make_terrain(2, 1.0f, [](int x, int z) { return x == 0 ? float(z) : 100.0f; });
  EXPECT_FLOAT_EQ(terrain_height_at(t.get(), -5.0f, 2.0f), 2.0f);
  EXPECT_FLOAT_EQ(terrain_height_at(t.get(), -5.0f, 2.5f), 2.5f);
  EXPECT_FLOAT_EQ(terrain_height_at(t.get(), -500.0f, 3.25f), 3.25f);
  // x = -0.5 lies in cell -1 (floor, not truncation): its corners are columns -1 and 0, both read column 0.
  EXPECT_FLOAT_EQ(terrain_height_at(t.get(), -0.5f, 1.0f), 1.0f);
  // Truncation would have put x = -0.5 into cell 0, halfway to column 1 at height 100.
  EXPECT_LT(terrain_height_at(t.get(), -0.5f, 1.5f), 2.0f);
}

#if QUAV_CHECKS_ON
// Only the checked (sanitizer) build has the checks to stop at.
TEST(TerrainHeight, AVertexQueryOnATerrainWithoutHeightsStopsTheCheckedBuild) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  terrain_ptr t = make_terrain(7, 1.0f, [](int, int) { return 2.0f; });
  EXPECT_EQ(terrain_vertex_height(t.get(), -5, 9999), 2.0f);  // indices outside the grid clamp: no breach
  std::free(t->heights);
  t->heights = nullptr;
  EXPECT_DEATH(terrain_vertex_height(t.get(), 0, 0), "check failed: t && t->heights");
}
#endif
