// The decal index: bucket ranges, insert with shift, remove, merged queries, and the ground a decal touches.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/array.h"
#include "base/math_constants.h"
#include "terrain/decals.h"
#include "terrain/ground_settings.h"
#include "terrain/ground_stale.h"
#include "terrain_fixture.h"

namespace {

decal make_decal(float x, float z, float size, float aspect = 1.0f, float angle = 0.0f) {
  decal d = {};
  d.x = x, d.z = z, d.size = size, d.aspect = aspect, d.angle = angle;
  d.sine = std::sin(angle), d.cosine = std::cos(angle);
  return d;
}

std::vector<int32_t> indices(const growable_array* a) {
  std::vector<int32_t> out;
  for (int32_t i = 0; i < a->count; ++i) out.push_back(array_get<int32_t>(a, i));
  return out;
}

// A 256 x 256 terrain (buckets of 32) with an empty decal list.
struct decal_terrain {
  terrain_ptr t = make_terrain(7, 1.0f);
  decal_terrain() { decal_list_create(t.get()); }
  ~decal_terrain() { decal_list_free(t.get()); }
  int32_t add(const decal& d) {
    array_append(&t->decals, &d);
    int32_t i = t->decals.count - 1;
    decal_grid_add(t.get(), i);
    return i;
  }
  std::vector<int32_t> bucket(int row, int column) { return indices(&t->decal_grid[row][column]); }
};

}  // namespace

TEST(Decals, HalfExtentsOfTurnedRectangles) {
  float ex, ez;
  decal d = make_decal(0, 0, 10, 2);
  decal_half_extents(&d, &ex, &ez);
  EXPECT_FLOAT_EQ(ex, 10.0f);
  EXPECT_FLOAT_EQ(ez, 5.0f);
  d = make_decal(0, 0, 10, 2, float(PI / 2));
  decal_half_extents(&d, &ex, &ez);
  EXPECT_NEAR(ex, 5.0f, 1e-5);
  EXPECT_NEAR(ez, 10.0f, 1e-5);
}

TEST(Decals, BucketRangesOfSmallHugeAndOutsideDecals) {
  decal_terrain dt;
  int32_t small = dt.add(make_decal(40, 70, 4));         // bucket row 2, column 1
  int32_t huge = dt.add(make_decal(128, 128, 1000));     // every bucket
  int32_t outside = dt.add(make_decal(-100, 300, 4));    // beyond x = 0 and z = S: corner bucket (7, 0)
  int32_t straddling = dt.add(make_decal(64, 10, 8, 1));  // across the column edge at x = 64
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) {
      std::vector<int32_t> expected;
      if (r == 2 && c == 1) expected.push_back(small);
      expected.push_back(huge);
      if (r == 7 && c == 0) expected.push_back(outside);
      if (r == 0 && (c == 1 || c == 2)) expected.push_back(straddling);
      EXPECT_EQ(dt.bucket(r, c), expected) << "bucket " << r << "," << c;
    }
  // A query inside one bucket hands back that bucket's own list.
  EXPECT_EQ(decal_grid_query(dt.t.get(), 33, 65, 60, 90), &dt.t->decal_grid[2][1]);
}

TEST(Decals, QueriesMergeBucketsWithoutRepeats) {
  decal_terrain dt;
  for (int i = 0; i < 6; ++i) dt.add(make_decal(-500, -500, 1));  // six decals parked in bucket (0, 0)
  // Hand-set buckets {1, 5} and {3, 5}.
  auto set = [&](int r, int c, std::vector<int32_t> v) {
    dt.t->decal_grid[r][c].count = 0;
    for (int32_t i : v) array_append(&dt.t->decal_grid[r][c], &i);
  };
  set(3, 3, {1, 5});
  set(3, 4, {3, 5});
  EXPECT_EQ(indices(decal_grid_query(dt.t.get(), 100, 100, 140, 120)), (std::vector<int32_t>{1, 3, 5}));
  set(4, 3, {0, 6});
  EXPECT_EQ(indices(decal_grid_query(dt.t.get(), 100, 100, 140, 140)), (std::vector<int32_t>{0, 1, 3, 5, 6}));
  // Outside the terrain the edge buckets answer.
  EXPECT_EQ(indices(decal_grid_query(dt.t.get(), -90, -90, -80, -70)), (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
}

TEST(Decals, InsertWithShiftAndEraseWithShiftBack) {
  decal_terrain dt;
  dt.add(make_decal(10, 10, 2));  // 0: bucket (0, 0) only
  for (int i = 0; i < 3; ++i) dt.add(make_decal(128, 128, 1000));  // 1, 2, 3: everywhere
  // The editor's stamp: insert at list position 2, shift 2 by +1, then add 2.
  decal fresh = make_decal(200, 200, 4);  // bucket (6, 6)
  array_insert(&dt.t->decals, 2, &fresh);
  decal_grid_shift(dt.t.get(), 2, 1);
  decal_grid_add(dt.t.get(), 2);
  EXPECT_EQ(dt.bucket(6, 6), (std::vector<int32_t>{1, 2, 3, 4}));
  EXPECT_EQ(dt.bucket(5, 6), (std::vector<int32_t>{1, 3, 4}));
  EXPECT_EQ(dt.bucket(0, 0), (std::vector<int32_t>{0, 1, 3, 4}));
  // The editor's erase: remove, delete from the list, shift back.
  decal_grid_remove(dt.t.get(), 2);
  array_remove(&dt.t->decals, 2);
  decal_grid_shift(dt.t.get(), 2, -1);
  EXPECT_EQ(dt.bucket(6, 6), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(dt.bucket(0, 0), (std::vector<int32_t>{0, 1, 2, 3}));
  // Removing a decal that a bucket of its range does not hold leaves that bucket as it is.
  dt.t->decal_grid[0][0].count = 1;  // now {0}
  decal_grid_remove(dt.t.get(), 1);
  EXPECT_EQ(dt.bucket(0, 0), (std::vector<int32_t>{0}));
  EXPECT_EQ(dt.bucket(6, 6), (std::vector<int32_t>{2, 3}));
  // A rebuild puts everything back in list order.
  decal_grid_rebuild(dt.t.get());
  EXPECT_EQ(dt.bucket(0, 0), (std::vector<int32_t>{0, 1, 2, 3}));
}

TEST(Decals, TouchingGroundStampsOnlyUpToDateBlocksUnderTheBox) {
  // Size exponent 7: 2 x 2 fine blocks of 128 grid cells; cell size 1.
  terrain_ptr t = make_terrain(7, 1.0f);
  decal_list_create(t.get());
  int32_t stamps[4] = {0, 0, 0, 3};
  t->fine_block_stamps = static_cast<int32_t*>(std::malloc(sizeof stamps));
  std::memcpy(t->fine_block_stamps, stamps, sizeof stamps);
  t->frame_stamp = 9;
  decal d = make_decal(127, 200, 4);  // grid cells 125..129 across the column edge, rows 198..202
  array_append(&t->decals, &d);
  decal_touch_ground(t.get(), 0);
  EXPECT_EQ(t->fine_block_stamps[0], 0);
  EXPECT_EQ(t->fine_block_stamps[1], 0);
  EXPECT_EQ(t->fine_block_stamps[2], 9);
  EXPECT_EQ(t->fine_block_stamps[3], 3);  // the oldest staleness stays
  // With a view cell the clip windows are flagged too: level 0 blocks are 2 grid cells.
  t->view_cell_x = 126, t->view_cell_z = 200;
  ground_texture_skip = 0;
  decal_touch_ground(t.get(), 0);
  int32_t wx = clip_window_origin(7, 0, 126), wz = clip_window_origin(7, 0, 200);
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 4; ++column) {
      int64_t gx0 = (wx + column) * 2, gz0 = (wz + row) * 2;
      bool meets = gx0 + 2 >= 125 && gx0 <= 129 && gz0 + 2 >= 198 && gz0 <= 202;
      EXPECT_EQ(t->clip_stamps[0][row][column], meets ? 9 : 0) << row << "," << column;
    }
  ground_texture_skip = 1;
  decal_list_free(t.get());
}

struct origin_case {
  int n, s, c, origin;
};

TEST(Decals, ClipWindowOriginsClampToTheMap) {
  const origin_case cases[] = {
      {7, 0, 0, 0},       {7, 0, 10, 3},     {7, 0, 11, 4},   {7, 0, 255, 124},  {7, 0, 256, 124},
      {7, 5, 100, 0},     {7, 5, 200, 0},    {7, 3, 64, 2},   {9, 5, 1024, 12},  {9, 5, 400, 4},
      {7, 2, -1000000, 0},
  };
  for (const origin_case& c : cases)
    EXPECT_EQ(clip_window_origin(c.n, c.s, c.c), c.origin) << c.n << " " << c.s << " " << c.c;
}
