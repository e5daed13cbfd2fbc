// Tile painting: a 3 x 3 patch of one class with the transition tiles of its rim, variants chosen at random, the
// corner rule that leaves matching squares alone, the map edge and the frozen terrain.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "editor/editor_tilemap.h"
#include "terrain/terrain_fixture.h"

namespace {

// Tile 0 plain class 0, tile 1 plain class 1, tiles 2..15 the transitions from class 0 with class 1 at the corners
// of mask 1..14 (tile 1 + mask), tile 16 a variant of tile 1.
terrain_ptr tiled_ground() {
  terrain_ptr t = make_terrain(3, 1.0f);  // 8 x 8 squares
  t->tile_codes[0] = 0;
  t->tile_codes[1] = (1 << 16) | (1 << 8);
  for (int mask = 1; mask <= 14; ++mask) t->tile_codes[1 + mask] = (0 << 16) | (1 << 8) | mask;
  t->tile_codes[16] = t->tile_codes[1];
  t->tile_count = 17;
  return t;
}

int tile(const terrain_ptr& t, int x, int z) { return t->tile_map[z * 8 + x]; }

}  // namespace

TEST(EditorTilemap, OneSquareAndItsNeighboursCorners) {
  terrain_ptr t = tiled_ground();
  std::srand(3);
  tilemap_paint(t.get(), 1, 7.0f, 7.0f, 7.0f, 7.0f, 0.5f);  // square (3, 3) has its centre at vertex (7, 7)
  EXPECT_TRUE(tile(t, 3, 3) == 1 || tile(t, 3, 3) == 16);
  EXPECT_EQ(tile(t, 4, 3), 1 + 10);  // its low-x corners now class 1
  EXPECT_EQ(tile(t, 2, 2), 1 + 1);   // only the high-x, high-z corner
  EXPECT_EQ(tile(t, 3, 4), 1 + 12);
  EXPECT_EQ(tile(t, 5, 3), 0);
  EXPECT_EQ(t->heights_changed, 1);
  EXPECT_NE(t->shading[3 * (7 * 17 + 7)], 0);  // the box was reshaded
}

TEST(EditorTilemap, PatchOfThreeByThreeGetsItsRim) {
  terrain_ptr t = tiled_ground();
  std::srand(5);
  tilemap_paint(t.get(), 1, 7.0f, 7.0f, 7.0f, 7.0f, 2.9f);  // squares (2..4, 2..4)
  const int expected[7][7] = {
      // x = 1 .. 5, rows z = 1 .. 5; -1 is the painted class (plain or variant)
      {2, 4, 4, 4, 3},
      {6, -1, -1, -1, 11},
      {6, -1, -1, -1, 11},
      {6, -1, -1, -1, 11},
      {5, 13, 13, 13, 9},
  };
  std::set<int> variants;
  for (int z = 1; z <= 5; ++z)
    for (int x = 1; x <= 5; ++x) {
      int want = expected[z - 1][x - 1], got = tile(t, x, z);
      if (want < 0) {
        EXPECT_TRUE(got == 1 || got == 16) << x << "," << z << " " << got;
        variants.insert(got);
      } else {
        EXPECT_EQ(got, want) << x << "," << z;
      }
    }
  for (int i = 0; i < 8; ++i) EXPECT_EQ(tile(t, i, 0), 0) << i;
  // Painting again keeps choosing among the plain tile and its variant.
  for (int k = 0; k < 20 && variants.size() < 2; ++k) {
    tilemap_paint(t.get(), 1, 7.0f, 7.0f, 7.0f, 7.0f, 2.9f);
    for (int z = 2; z <= 4; ++z)
      for (int x = 2; x <= 4; ++x) variants.insert(tile(t, x, z));
  }
  EXPECT_EQ(variants, (std::set<int>{1, 16}));
  EXPECT_EQ(tile(t, 1, 1), 2);
}

TEST(EditorTilemap, CornerRuleLeavesMatchingSquaresAndMissingPatterns) {
  terrain_ptr t = tiled_ground();
  t->tile_map[2 * 8 + 2] = 16;  // a variant whose corners are all class 1 already
  tile_corner_set(t.get(), 2, 2, 1, 15);
  EXPECT_EQ(tile(t, 2, 2), 16);
  // A class-1 square given class 0 at one corner takes the transition with the other three at class 1; a class
  // the set has no transition for leaves the square as it was.
  t->tile_map[3 * 8 + 3] = 1;
  tile_corner_set(t.get(), 3, 3, 2, 1);
  EXPECT_EQ(tile(t, 3, 3), 1);
  EXPECT_EQ(t->heights_changed, 0);
  tile_corner_set(t.get(), 3, 3, 0, 1);
  EXPECT_EQ(tile(t, 3, 3), 1 + 14);
  t->heights_changed = 0;
  // Outside the map the square is read clamped and never written.
  tile_corner_set(t.get(), -1, 3, 1, 4);
  tile_corner_set(t.get(), 8, 8, 1, 8);
  EXPECT_EQ(tile(t, 0, 3), 0);
  EXPECT_EQ(tile(t, 7, 7), 0);
  EXPECT_EQ(t->heights_changed, 0);

  // A square at the map's corner paints; its neighbours outside stay unwritten.
  tilemap_paint(t.get(), 1, 1.0f, 1.0f, 1.0f, 1.0f, 0.5f);
  EXPECT_TRUE(tile(t, 0, 0) == 1 || tile(t, 0, 0) == 16);
  EXPECT_EQ(tile(t, 1, 0), 1 + 10);

  terrain_ptr frozen = tiled_ground();
  frozen->frozen = 1;
  tilemap_paint(frozen.get(), 1, 7.0f, 7.0f, 7.0f, 7.0f, 2.9f);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(frozen->tile_map[i], 0);
}

TEST(EditorTilemap, TheTileSliderEndsAtTheLastLeadingPlainTile) {
  terrain_ptr t = tiled_ground();
  EXPECT_EQ(tilemap_last_plain_tile(t.get()), 1);
  t->tile_codes[0] = (0 << 16) | (1 << 8) | 3;
  EXPECT_EQ(tilemap_last_plain_tile(t.get()), 0);
}
