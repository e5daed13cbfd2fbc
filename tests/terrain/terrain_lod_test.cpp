// The error pass: values on flat and bumped ground, the neighbour bounds, and resuming under a budget.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "terrain/terrain_lod.h"
#include "terrain_fixture.h"

namespace {

// Copies the values out of the record, so a snapshot stays as it was when a later pass exchanges
// the two error arrays.
std::vector<float> current_errors(const terrain_record* t) {
  return std::vector<float>(t->current_node_errors, t->current_node_errors + terrain_node_count(t->size_exponent));
}

// A node's side halves with each level, so half its diagonal is size * sqrt(2) / 2 / 2^level: size
// 8 at level 1 gives about 2.83. Scaling by a power of two adds no rounding, which the exact
// comparisons below rely on.
float half_diagonal(const terrain_record* t, int level) {
  return float(t->terrain_size * 0.7071067811865476) * std::ldexp(1.0f, -level);
}

// The same n and seed give the same heights, which is how one test gets two identical terrains.
terrain_ptr random_terrain(int n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> d(-2.0f, 2.0f);
  return make_terrain(n, 1.5f, [&](int, int) { return d(rng); });
}

}  // namespace

TEST(TerrainLod, FlatGroundGivesTheSizeTermsOnly) {
  terrain_ptr t = make_terrain(3, 1.0f);
  ASSERT_EQ(terrain_lod_update(t.get(), INT_MAX), 1);
  int n = t->size_exponent;
  for (int level = 0; level <= n; ++level) {
    float r = half_diagonal(t.get(), level);
    // Distance from a node's centre to the centre of a child-level node bordering it: 0.5 and 1.5
    // child sides along the axes, so sqrt(10) / 2 child sides. The last factor is 0.5 + 1/2048, a
    // small margin over the half.
    float reach = t->terrain_size * std::ldexp(1.0f, -(level + 1)) * 3.1622777f * 0.50048828125f;
    for (int64_t k = 0; k < (1 << level); ++k)
      for (int64_t j = 0; j < (1 << level); ++j) {
        // Errors are stored squared. The deepest level has no children to bound, so its value is
        // exact; higher levels are only checked from below.
        float e = t->current_node_errors[terrain_node_index(level, j, k)];
        if (level == n)
          EXPECT_EQ(e, r * r);
        else
          EXPECT_GE(e, reach * reach) << "level " << level;
      }
  }
}

TEST(TerrainLod, ARaisedCellCentreRaisesItsNodeAndEveryAncestor) {
  const float raise = 0.01f;
  terrain_ptr flat = make_terrain(3, 1.0f);
  terrain_ptr t = make_terrain(3, 1.0f, [&](int x, int z) { return x == 5 && z == 3 ? raise : 0.0f; });
  terrain_lod_update(flat.get(), INT_MAX);
  terrain_lod_update(t.get(), INT_MAX);
  int n = t->size_exponent;
  // Vertex (5, 3) is the centre of tile-map cell (2, 1): that level-N node deviates by the raise.
  float own = raise / t->detail_tolerance + half_diagonal(t.get(), n);
  EXPECT_EQ(t->current_node_errors[terrain_node_index(n, 2, 1)], own * own);
  // Cell (1, 1) covers vertices 2 to 4 on both axes, so the raised vertex is outside it and its
  // value must not move.
  EXPECT_EQ(t->current_node_errors[terrain_node_index(n, 1, 1)], flat->current_node_errors[terrain_node_index(n, 1, 1)]);
  for (int level = n; level >= 0; --level) {
    // Halving both indices per level walks up to the root: with n = 3, (2, 1) goes to (1, 0), then
    // (0, 0).
    int64_t j = 2 >> (n - level), k = 1 >> (n - level);
    EXPECT_GE(t->current_node_errors[terrain_node_index(level, j, k)], own * own) << "level " << level;
  }
}

TEST(TerrainLod, ParentsBoundTheirChildrenAndBorderingChildLevelNodes) {
  terrain_ptr t = random_terrain(4, 7);
  terrain_lod_update(t.get(), INT_MAX);
  const float* e = t->current_node_errors;
  // Child-level nodes sharing a side with the parent's 2 x 2 block, relative to its first child
  // (2j, 2k). The four that touch only at a corner are left out.
  static const int offsets[8][2] = {{0, -1}, {1, -1}, {2, 0}, {2, 1}, {1, 2}, {0, 2}, {-1, 1}, {-1, 0}};
  for (int level = 0; level < t->size_exponent; ++level) {
    float reach = t->terrain_size * std::ldexp(1.0f, -(level + 1)) * 3.1622777f * 0.50048828125f;
    int64_t side = int64_t(2) << level;
    for (int64_t k = 0; k < (1 << level); ++k)
      for (int64_t j = 0; j < (1 << level); ++j) {
        float parent = e[terrain_node_index(level, j, k)];
        for (int c = 0; c < 4; ++c)
          EXPECT_GE(parent, e[terrain_node_index(level + 1, 2 * j + (c & 1), 2 * k + (c >> 1))]);
        for (const auto& o : offsets) {
          int64_t nj = 2 * j + o[0], nk = 2 * k + o[1];
          if (nj < 0 || nk < 0 || nj >= side || nk >= side) continue;
          // The bound adds distances, so the root is taken before adding and the sum squared
          // again; the factor 0.99999 allows for rounding.
          float bound = std::sqrt(e[terrain_node_index(level + 1, nj, nk)]) + reach;
          EXPECT_GE(parent, bound * bound * 0.99999f);
        }
      }
  }
}

TEST(TerrainLod, BudgetOfOneResumesToTheSameValuesBitForBit) {
  terrain_ptr whole = random_terrain(4, 11);
  terrain_ptr sliced = random_terrain(4, 11);
  ASSERT_EQ(terrain_lod_update(whole.get(), INT_MAX), 1);
  int calls = 0;
  // These five fields together are the place where a pass resumes. Comparing them after each
  // unfinished call catches a call that uses its budget without advancing.
  int32_t last_cursor[5] = {sliced->lod_level, sliced->lod_row, sliced->lod_column, sliced->lod_phase,
                            sliced->lod_row_progress};
  while (terrain_lod_update(sliced.get(), 1) == 0) {
    ++calls;
    int32_t cursor[5] = {sliced->lod_level, sliced->lod_row, sliced->lod_column, sliced->lod_phase,
                         sliced->lod_row_progress};
    ASSERT_NE(std::memcmp(cursor, last_cursor, sizeof cursor), 0) << "call " << calls << " made no progress";
    std::memcpy(last_cursor, cursor, sizeof cursor);
    ASSERT_LT(calls, 1000000);
  }
  EXPECT_GT(calls, 100);
  std::vector<float> a = current_errors(whole.get()), b = current_errors(sliced.get());
  ASSERT_EQ(a.size(), b.size());
  // Comparing bytes is stricter than comparing floats: 0 and -0 would differ here.
  EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
}

TEST(TerrainLod, UnchangedGroundIsDoneAtOnceAndAChangeStartsAnotherPass) {
  terrain_ptr t = random_terrain(3, 5);
  ASSERT_EQ(terrain_lod_update(t.get(), INT_MAX), 1);
  std::vector<float> before = current_errors(t.get());
  float* next = t->next_node_errors;
  EXPECT_EQ(terrain_lod_update(t.get(), 0), 1);  // no budget needed
  EXPECT_EQ(t->next_node_errors, next);          // nothing was exchanged
  EXPECT_EQ(current_errors(t.get()), before);

  // A change: the pass restarts, the drawing keeps the old values until it completes.
  t->heights[4 * t->grid_side + 4] += 3.0f;
  // The height is written directly, so the test must also raise the counter; that is what marks
  // the errors as out of date.
  ++t->modification_counter;
  EXPECT_EQ(terrain_lod_update(t.get(), 50), 0);
  EXPECT_EQ(current_errors(t.get()), before);
  // A second change in the middle of the pass: the running pass completes, then another one runs.
  t->heights[9 * t->grid_side + 2] -= 3.0f;
  ++t->modification_counter;
  while (terrain_lod_update(t.get(), 50) == 0) {
  }
  EXPECT_EQ(t->lod_pass_state, t->modification_counter - 1);  // complete for the first change only
  // The counter is still one ahead of the finished pass, so this call starts over and cannot
  // finish within 50.
  EXPECT_EQ(terrain_lod_update(t.get(), 50), 0);
  while (terrain_lod_update(t.get(), 50) == 0) {
  }
  EXPECT_EQ(t->lod_pass_state, t->modification_counter);
  // A terrain built from the final heights and computed in one call must match, so nothing of the
  // interrupted history may remain in the values.
  terrain_ptr fresh = make_terrain(3, 1.5f, [&](int x, int z) { return t->heights[z * t->grid_side + x]; });
  terrain_lod_update(fresh.get(), INT_MAX);
  EXPECT_EQ(current_errors(t.get()), current_errors(fresh.get()));
}
