// The billboard pass: depth keys and the stable back-to-front sort, the texture-batching look-ahead, and what the
// drawing skips.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "base/array.h"
#include "scene/billboard_pass.h"
#include "scene/scene_services.h"
#include "scene_fixture.h"
#include "track/billboards.h"

namespace {

// Builds a white billboard at height 0 with size and aspect 1, so a case only spells out what it
// varies. Negative z is in front of the camera used by these sort tests.
billboard at(float z, texture_id texture = 1, float x = 0, uint8_t alpha = 255) {
  billboard b = {};
  b.x = x, b.z = z, b.size = 1, b.aspect = 1, b.texture = texture;
  b.colour[0] = b.colour[1] = b.colour[2] = 255, b.colour[3] = alpha;
  return b;
}

// The sorted list of table (the camera at the origin looking along -z, so the backward axis is +z).
std::vector<int32_t> sorted(std::vector<billboard>& table, const float back[3] = nullptr) {
  // The table is taken by non-const reference because the sort writes each entry's depth_key,
  // which two tests read back afterwards.
  static const float default_back[3] = {0, 0, 1};
  const float camera[3] = {0, 0, 0};
  // Room for two indices per billboard plus the terminator. The 7777 filler keeps the check for -1
  // at the end of the list from passing on untouched memory.
  std::vector<int32_t> order(2 * table.size() + 1, 7777);
  int32_t n = billboard_sort(table.data(), int32_t(table.size()), camera, back ? back : default_back, order.data());
  EXPECT_EQ(order[size_t(n)], -1);
  return std::vector<int32_t>(order.begin(), order.begin() + n);
}

struct sort_case {
  const char* name;
  std::vector<billboard> table;
  std::vector<int32_t> expected;
};

TEST(BillboardSort, FarthestFirstStableAndOnlyInFront) {
  // Keys run at 1024 to the foot, so the last case spans roughly -15360000, -64512, -4 and -1, and
  // the most negative is drawn first.
  std::vector<sort_case> cases = {
      {"one billboard", {at(-5)}, {0}},
      {"farthest first", {at(-1), at(-30), at(-2.5f)}, {1, 2, 0}},
      {"equal keys keep table order", {at(-4, 1, 1), at(-4, 2, -1), at(-9), at(-4, 3, 0)}, {2, 0, 1, 3}},
      {"behind the camera is left out", {at(3), at(-1), at(0.5f)}, {1}},
      {"no picture or no alpha is left out", {at(-1, 0), at(-2, 1, 0, 0), at(-3)}, {2}},
      {"keys far apart cross every byte", {at(-0.001f), at(-15000), at(-63), at(-1.0f / 256)}, {1, 2, 3, 0}},
  };
  for (sort_case& c : cases) {
    SCOPED_TRACE(c.name);
    // Particle billboards are keyed at their far edge; keep the table's own entries past them for these cases.
    std::vector<billboard> table(PARTICLE_BILLBOARDS);
    // The zeroed entries in front have texture 0 and are left out of the list, so subtracting
    // PARTICLE_BILLBOARDS below gives back each case's own numbering.
    table.insert(table.end(), c.table.begin(), c.table.end());
    std::vector<int32_t> got = sorted(table);
    for (int32_t& i : got) i -= PARTICLE_BILLBOARDS;
    EXPECT_EQ(got, c.expected);
  }
}

TEST(BillboardSort, MatchesAStableSortOfTheKeys) {
  std::vector<billboard> table;
  // Depths repeat every 2000 entries, so ties such as 5, 2005 and 4005 test stability. The nearest
  // z is -2, which keeps every entry in front of the camera and lets the expected list hold all
  // 5000.
  for (int i = 0; i < 5000; ++i) table.push_back(at(-float((i * 7919) % 2000) * 0.37f - 2.0f, 1, float(i % 13)));
  std::vector<int32_t> got = sorted(table);
  std::vector<int32_t> expected;
  for (int32_t i = 0; i < int32_t(table.size()); ++i) expected.push_back(i);
  // Uses the keys written by the sorted() call above, so that call has to come first. Keys in
  // front of the camera are negative, and the unsigned cast keeps their order.
  std::stable_sort(expected.begin(), expected.end(), [&](int32_t a, int32_t b) {
    return uint32_t(table[size_t(a)].depth_key) < uint32_t(table[size_t(b)].depth_key);
  });
  EXPECT_EQ(got, expected);
}

TEST(BillboardSort, ParticlesAreKeyedAtTheirFarEdge) {
  std::vector<billboard> table(PARTICLE_BILLBOARDS + 1);
  table[0] = at(-10);
  table[0].size = 2, table[0].aspect = 1.5f;  // 3 ft wide: keyed 3 ft nearer the camera's back
  table[PARTICLE_BILLBOARDS] = at(-10);
  sorted(table);
  EXPECT_EQ(table[0].depth_key - table[PARTICLE_BILLBOARDS].depth_key, 3 * 1024);
}

// Billboard 2 shares its picture with 0. Moving it ahead of 1 saves a texture change, but is right
// only if they don't overlap on the screen, since the farther 1 would then be painted over the
// nearer 2.
TEST(BillboardBatch, PullsTheNextSamePictureForwardUnlessItIsHidden) {
  const float camera[3] = {0, 0, 0}, right[3] = {1, 0, 0};
  struct batch_case {
    const char* name;
    std::vector<billboard> table;  // already in drawing order
    int32_t lookahead;
    std::vector<int32_t> expected;
  } cases[] = {
      {"apart: moved up", {at(-30, 1, -20), at(-20, 2, 20), at(-10, 1, -10)}, 8, {0, 2, 1}},
      {"overlapping: stays", {at(-30, 1, 0), at(-20, 2, 0.2f), at(-10, 1, -0.1f)}, 8, {0, 1, 2}},
      {"beyond the look-ahead: stays", {at(-30, 1, -20), at(-20, 2, 20), at(-10, 1, -10)}, 2, {0, 1, 2}},
      {"look-ahead 1: pure key order", {at(-30, 1, -20), at(-20, 2, 20), at(-10, 1, -10)}, 1, {0, 1, 2}},
  };
  for (const batch_case& c : cases) {
    SCOPED_TRACE(c.name);
    // The list is reordered in place, and the closing -1 has to stay where it is.
    std::vector<int32_t> list = {0, 1, 2, -1};
    billboard_batch(c.table.data(), list.data(), c.lookahead, camera, right);
    EXPECT_EQ(std::vector<int32_t>(list.begin(), list.begin() + 3), c.expected);
    EXPECT_EQ(list[3], -1);
  }
}

using BillboardDraw = scene_test;

TEST_F(BillboardDraw, CountsDrawnAndBindsAndSkipsAStraightDownCamera) {
  billboards_create();
  // Fills the particle range first, so the three billboards added next get ordinary indices.
  for (int i = 0; i < PARTICLE_BILLBOARDS; ++i) billboard_add(0, 0, 0, 1, 1, nullptr);
  for (int i = 0; i < 3; ++i) {
    // Depth order is the reverse of adding order: z -12, -11, -10 with pictures 100, 101, 100. At
    // x 6, 3 and 0 they stand clear of each other, so batching may join the two 100s.
    int32_t k = billboard_add(3.0f * float(i), 0, -10.0f - float(i), 1, 1, nullptr);
    array_get<billboard>(&billboard_table, k).texture = texture_id(100 + i % 2);
  }
  const float camera[3] = {0, 1, 0};
  const float level[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};  // looking along -z
  render_stats = {};
  billboards_draw(camera, level, 1);
  EXPECT_EQ(render_stats.billboards, 3);
  EXPECT_EQ(render_stats.texture_changes, 3);  // pictures 100, 101, 100 in depth order
  render_stats = {};
  billboards_draw(camera, level, 8);
  EXPECT_EQ(render_stats.texture_changes, 2);  // the two 100s drawn together
  // The axes are the columns, so the third column (0, 1, 0) is the backward axis. The billboards
  // lie 1 ft below the camera, in front of it, so the zero count comes from the view direction.
  const float down[9] = {1, 0, 0, 0, 0, 1, 0, -1, 0};  // backward axis straight up: looking down
  render_stats = {};
  billboards_draw(camera, down, 8);
  EXPECT_EQ(render_stats.billboards, 0);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  billboards_free();
}

}  // namespace
