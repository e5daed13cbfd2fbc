// The terrain brush on small terrains of binary-fraction heights: raise, lower, smooth, smudge, the gradient paint
// tools and snap with exact results, the reshaded box, the stale ground, the sub-modes and the frozen terrain.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "base/array.h"
#include "editor/editor_brush.h"
#include "editor/editor_gradient.h"
#include "terrain/terrain.h"
#include "terrain/terrain_fixture.h"
#include "terrain/terrain_height.h"
#include "track/billboards.h"
#include "track/timing_gates.h"

namespace {

// A terrain with its working copy (the heights at the last undo snapshot).
struct brush_ground {
  terrain_ptr t;
  std::vector<float> working;
  explicit brush_ground(int n, float cs, const std::function<float(int, int)>& h = nullptr) : t(make_terrain(n, cs, h)) {
    commit();
  }
  void commit() { working.assign(t->heights, t->heights + size_t(t->grid_side) * size_t(t->grid_side)); }
  float& at(int x, int z) { return t->heights[z * t->grid_side + x]; }
  float work(int x, int z) const { return working[size_t(z) * size_t(t->grid_side) + size_t(x)]; }
};

brush_stroke stroke_at(int32_t tool, float amount, float r, float focus, float x, float z) {
  brush_stroke s = {};
  s.tool = tool;
  s.amount = amount;
  s.outer_radius = r;
  s.inner_radius = r * focus;
  s.sub_mode = SUBMODE_ASSIGN;
  s.p0x = s.qx = x;
  s.p0z = s.qz = z;
  return s;
}

// Heights k/8 from a fixed seed: exact in float, sums stay exact.
float eighths(int x, int z) { return float((x * 7 + z * 13 + x * z * 3) % 29) / 8.0f; }

}  // namespace

TEST(EditorBrush, RaiseWithFullFocusLiftsTheDiscOnceAndReshadesItsBox) {
  brush_ground g(3, 1.0f, eighths);  // 17 x 17 vertices
  int32_t counter = g.t->modification_counter;
  brush_stroke s = stroke_at(TOOL_RAISE, 2.0f, 3.0f, 1.0f, 8.0f, 8.0f);
  grid_box box = brush_apply(g.t.get(), g.working.data(), s);
  EXPECT_EQ(box.x0, 5);
  EXPECT_EQ(box.x1, 11);
  EXPECT_EQ(box.z0, 5);
  EXPECT_EQ(box.z1, 11);
  for (int z = 0; z < 17; ++z)
    for (int x = 0; x < 17; ++x) {
      float e2 = float((x - 8) * (x - 8) + (z - 8) * (z - 8));
      EXPECT_EQ(g.at(x, z), g.work(x, z) + (e2 < 9.0f ? 2.0f : 0.0f)) << x << "," << z;
      // The fixture's shading starts at zero bytes; the box is lit again, nothing outside it.
      bool in_box = x >= 5 && x <= 11 && z >= 5 && z <= 11;
      EXPECT_EQ(g.t->shading[3 * (z * 17 + x)] != 0, in_box) << x << "," << z;
    }
  EXPECT_EQ(g.t->modification_counter, counter + 1);
  EXPECT_EQ(g.t->heights_changed, 1);
  EXPECT_GE(g.t->max_height, g.work(8, 8) + 2.0f);

  // Held on the spot, the same stroke changes nothing more: no vertex moves beyond one application.
  std::vector<float> once(g.t->heights, g.t->heights + 17 * 17);
  brush_apply(g.t.get(), g.working.data(), s);
  EXPECT_EQ(std::vector<float>(g.t->heights, g.t->heights + 17 * 17), once);
}

TEST(EditorBrush, WeightFallsSmoothlyFromTheInnerToTheOuterRadius) {
  brush_ground g(3, 1.0f);
  brush_apply(g.t.get(), g.working.data(), stroke_at(TOOL_LOWER, 2.0f, 4.0f, 0.0f, 8.0f, 8.0f));
  // Focus 0: w = 1 - 3t^2 + 2t^3 with t = e / R.
  EXPECT_EQ(g.at(8, 8), -2.0f);
  EXPECT_EQ(g.at(9, 8), -2.0f * 0.84375f);  // t = 1/4
  EXPECT_EQ(g.at(8, 10), -1.0f);            // t = 1/2
  EXPECT_EQ(g.at(12, 8), 0.0f);             // e = R is outside
}

TEST(EditorBrush, StrokeSegmentPaintsACapsuleBetweenItsEnds) {
  brush_ground g(3, 1.0f);
  brush_stroke s = stroke_at(TOOL_RAISE, 1.0f, 1.5f, 1.0f, 12.0f, 4.0f);
  s.p0x = 4.0f;
  s.p0z = 4.0f;
  brush_apply(g.t.get(), g.working.data(), s);
  for (int x = 4; x <= 12; ++x) EXPECT_EQ(g.at(x, 5), 1.0f) << x;  // one cell beside the segment
  EXPECT_EQ(g.at(3, 5), 1.0f);   // within the round end at p0
  EXPECT_EQ(g.at(2, 4), 0.0f);   // beyond it
  EXPECT_EQ(g.at(8, 6), 0.0f);   // two cells from the segment
}

TEST(EditorBrush, SubModesKeepTheirSideOfTheWorkingHeights) {
  struct sub_case {
    int32_t tool, sub_mode;
    float expected;  // at the centre, from working height 1
  } cases[] = {
      {TOOL_RAISE, SUBMODE_LOWER_ONLY, 1.0f},
      {TOOL_LOWER, SUBMODE_RAISE_ONLY, 1.0f},
      {TOOL_RAISE, SUBMODE_RAISE_ONLY, 3.0f},
      {TOOL_LOWER, SUBMODE_LOWER_ONLY, -1.0f},
  };
  for (const sub_case& c : cases) {
    brush_ground g(3, 1.0f, [](int, int) { return 1.0f; });
    brush_stroke s = stroke_at(c.tool, 2.0f, 3.0f, 1.0f, 8.0f, 8.0f);
    s.sub_mode = c.sub_mode;
    brush_apply(g.t.get(), g.working.data(), s);
    EXPECT_EQ(g.at(8, 8), c.expected) << c.tool << " " << c.sub_mode;
  }
}

TEST(EditorBrush, SmoothTakesTheDiscMeanWithTheRowRunningOn) {
  // Radius 1 (Strength 0 or below): the vertex and its two row neighbours; the grid edge repeats.
  brush_ground spike(3, 1.0f, [](int x, int z) { return x == 8 && z == 8 ? 3.0f : x == 0 ? 6.0f : 0.0f; });
  brush_apply(spike.t.get(), spike.working.data(), stroke_at(TOOL_SMOOTH, 0.5f, 20.0f, 1.0f, 8.0f, 8.0f));
  EXPECT_EQ(spike.at(8, 8), 1.0f);
  EXPECT_EQ(spike.at(7, 8), 1.0f);
  EXPECT_EQ(spike.at(8, 7), 0.0f);
  EXPECT_EQ(spike.at(0, 4), 4.0f);  // (6 + 6 + 0) / 3: column 0 read twice
  EXPECT_EQ(spike.at(1, 4), 2.0f);

  // Radius 4 across the whole grid equals the mean taken afresh at every vertex.
  brush_ground g(3, 1.0f, eighths);
  brush_apply(g.t.get(), g.working.data(), stroke_at(TOOL_SMOOTH, 4.0f, 40.0f, 1.0f, 8.0f, 8.0f));
  for (int z = 0; z < 17; ++z)
    for (int x = 0; x < 17; ++x) {
      double sum = 0.0;
      int count = 0;
      for (int k = -3; k <= 3; ++k) {
        int hw = int(std::sqrt(16.0 - k * k));
        for (int m = -hw; m <= hw; ++m, ++count)
          sum += g.work(std::clamp(x + m, 0, 16), std::clamp(z + k, 0, 16));
      }
      EXPECT_EQ(g.at(x, z), float(sum / count)) << x << "," << z;
    }
}

TEST(EditorBrush, SmudgeTrailsAUnitBehindAndPullsTheGroundForward) {
  float sx = 5.0f, sz = 5.0f;
  EXPECT_EQ(smudge_trail(&sx, &sz, 5.5f, 5.5f), 0);  // within a unit: nothing moves
  EXPECT_EQ(sx, 5.0f);
  EXPECT_EQ(smudge_trail(&sx, &sz, 9.0f, 5.0f), 1);
  EXPECT_EQ(sx, 8.0f);
  EXPECT_EQ(sz, 5.0f);

  // A ramp of slope 1/2 in x, dragged towards +x (the anchor behind at -x): with Strength 0 two samples, at
  // the vertex and half a cell behind it, so every vertex takes 0.5 x - 0.125.
  brush_ground g(3, 1.0f, [](int x, int) { return 0.5f * float(x); });
  brush_stroke s = stroke_at(TOOL_SMUDGE, 1.0f, 3.0f, 1.0f, 8.0f, 8.0f);
  s.smudge_x = -1.0f;
  s.smudge_z = 0.0f;
  brush_apply(g.t.get(), g.working.data(), s);
  EXPECT_EQ(g.at(8, 8), 3.875f);
  EXPECT_EQ(g.at(10, 8), 4.875f);
  EXPECT_EQ(g.at(12, 8), 6.0f);  // outside the brush
}

TEST(EditorBrush, GradientPaintReachesTheRampAndAddBuildsOnTheGround) {
  gradient ramp = gradient_create(2.0f, 8.0f, 14.0f, 8.0f);
  gradient_flatten_profile(&ramp);
  array_get<profile_point>(&ramp.points, 1) = {8.0f, 4.0f};  // (0, 0) Line (8, 4)

  struct paint_case {
    int32_t tool;
    float amount;
    const gradient* shape;
    float at6, at8;  // heights at x = 6 and 8 on the row z = 8, from ground height 1
  } cases[] = {
      {TOOL_GRADIENT_LINEAR_PAINT, 1.0f, &ramp, 2.0f, 3.0f},
      {TOOL_GRADIENT_LINEAR_ADD, 8.0f, &ramp, 3.0f, 4.0f},
      {TOOL_GRADIENT_LINEAR_PAINT, 0.5f, &ramp, 1.5f, 2.0f},   // Strength -1: half the change per application
      {TOOL_GRADIENT_RADIAL_PAINT, 1.0f, &ramp, 2.0f, 3.0f},   // on the axis radial equals linear
      {TOOL_GRADIENT_LINEAR_PAINT, 1.0f, nullptr, 0.0f, 0.0f}, // no gradient: pulled to height 0
      {TOOL_GRADIENT_LINEAR_ADD, 1.0f, nullptr, 1.0f, 1.0f},   // no gradient: nothing to add
  };
  for (const paint_case& c : cases) {
    brush_ground g(3, 1.0f, [](int, int) { return 1.0f; });
    brush_stroke s = stroke_at(c.tool, c.amount, 4.0f, 1.0f, 7.0f, 8.0f);
    s.shape = c.shape;
    brush_apply(g.t.get(), g.working.data(), s);
    EXPECT_EQ(g.at(6, 8), c.at6) << c.tool << " " << c.amount;
    EXPECT_EQ(g.at(8, 8), c.at8) << c.tool << " " << c.amount;
  }

  // Behind the first end the radial ramp is the profile at the distance from the axis line.
  EXPECT_EQ(gradient_radial_height(&ramp, 0.0f, 10.0f), 1.0f);
  EXPECT_EQ(gradient_linear_height(&ramp, 0.0f, 10.0f), 0.0f);
  gradient_free(&ramp);
}

TEST(EditorBrush, LevelSamplersSplitBlocksByTheirParity) {
  brush_ground g(3, 1.0f, eighths);
  const float* h = g.working.data();
  int level = g.t->size_exponent - 2;  // blocks of 4 cells
  auto H = [&](int x, int z) { return g.work(x, z); };
  // Even block (0, 0)..(4, 4): its midpoint lies on the diagonal from (0, 0) to (4, 4).
  EXPECT_EQ(working_height_at_level(g.t.get(), h, level, 2, 2), (H(0, 0) + H(4, 4)) / 2);
  // Odd block (4, 0)..(8, 4): on the diagonal from (8, 0) to (4, 4).
  EXPECT_EQ(working_height_at_level(g.t.get(), h, level, 6, 2), (H(8, 0) + H(4, 4)) / 2);
  // Block corners are the grid's own heights; level N is the grid itself.
  EXPECT_EQ(working_height_at_level(g.t.get(), h, level, 8, 4), H(8, 4));
  EXPECT_EQ(working_height_at_level(g.t.get(), h, g.t->size_exponent, 5, 3), H(5, 3));

  // At level N the map-point sampler agrees with the terrain's own height query.
  brush_ground e(3, 2.0f, eighths);
  for (float x : {0.5f, 3.25f, 7.0f, 13.75f, 31.5f})
    for (float z : {1.0f, 2.5f, 9.75f, 30.0f})
      EXPECT_EQ(terrain_height_sample(e.t.get(), e.working.data(), 3, x, z), terrain_height_at(e.t.get(), x, z))
          << x << "," << z;
}

TEST(EditorBrush, SnapFlattensTheAlignedBlockToTheCoarseSurface) {
  brush_ground g(3, 1.0f, eighths);
  // Strength at most one cell: the cell's four vertices go back to their working heights.
  g.at(5, 6) = 9.0f;
  g.at(6, 7) = -9.0f;
  grid_box cell = snap_apply(g.t.get(), g.working.data(), 1.0f, 5.5f, 6.5f);
  EXPECT_EQ(g.at(5, 6), g.work(5, 6));
  EXPECT_EQ(g.at(6, 7), g.work(6, 7));
  EXPECT_EQ(cell.x0, 4);
  EXPECT_EQ(cell.x1, 7);

  // 2^Strength = 3 with cells of 1: blocks of 4 at level N - 2, here the block (4, 8)..(8, 12).
  snap_apply(g.t.get(), g.working.data(), 3.0f, 6.0f, 9.0f);
  int level = g.t->size_exponent - 2;
  for (int z = 8; z <= 12; ++z)
    for (int x = 4; x <= 8; ++x)
      EXPECT_EQ(g.at(x, z), working_height_at_level(g.t.get(), g.working.data(), level, x, z)) << x << "," << z;
  EXPECT_EQ(g.at(4, 8), g.work(4, 8));
  EXPECT_EQ(g.at(9, 8), g.work(9, 8));
}

TEST(EditorBrush, FrozenTerrainKeepsItsHeightsButCountsTheApplication) {
  brush_ground g(3, 1.0f);
  g.t->frozen = 1;
  int32_t counter = g.t->modification_counter;
  brush_apply(g.t.get(), g.working.data(), stroke_at(TOOL_RAISE, 4.0f, 3.0f, 1.0f, 8.0f, 8.0f));
  snap_apply(g.t.get(), g.working.data(), 1.0f, 8.0f, 8.0f);
  EXPECT_EQ(g.at(8, 8), 0.0f);
  EXPECT_EQ(g.t->heights_changed, 0);
  EXPECT_EQ(g.t->modification_counter, counter + 2);
}

TEST(EditorBrush, BoxAtTheGridEdgeIsClampedAndTheGroundGoesStale) {
  // 257 x 257 vertices: four fine ground blocks of 128 cells; the CPU path flags them.
  brush_ground g(7, 1.0f);
  g.t->ground_path = GROUND_PATH_CPU;
  g.t->frame_stamp = 5;
  g.t->fine_block_stamps = static_cast<int32_t*>(std::calloc(4, sizeof(int32_t)));
  grid_box box = brush_apply(g.t.get(), g.working.data(), stroke_at(TOOL_RAISE, 1.0f, 6.0f, 1.0f, -2.0f, 253.0f));
  EXPECT_EQ(box.x0, 0);
  EXPECT_EQ(box.z1, 256);
  EXPECT_EQ(g.at(0, 256), 1.0f);
  EXPECT_EQ(g.t->fine_block_stamps[0], 0);
  EXPECT_EQ(g.t->fine_block_stamps[1], 0);
  EXPECT_EQ(g.t->fine_block_stamps[2], 5);  // row 1, column 0
  EXPECT_EQ(g.t->fine_block_stamps[3], 0);
}

TEST(EditorBrush, GateDragMovesTheCentreAndAimsTheCrossing) {
  brush_ground g(3, 1.0f);
  timing_gate gates[2] = {};
  gates[1].direction[0] = 1.0f;
  gates[1].radius = 1.0f;
  timing_gate_table = gates;
  timing_gate_count = 2;
  gate_drag(g.t.get(), 1, 1, 4.0f, 6.0f);
  EXPECT_EQ(gates[1].position[0], 4.0f);
  EXPECT_EQ(gates[1].position[2], 6.0f);
  gate_drag(g.t.get(), 1, 2, 7.0f, 10.0f);
  EXPECT_EQ(gates[1].direction[0], 3.0f);
  EXPECT_EQ(gates[1].direction[2], 4.0f);
  EXPECT_EQ(gates[1].radius, 5.0f);
  gate_drag(g.t.get(), 1, 2, 4.0f, 6.0f);  // onto the centre: no length, the direction stays
  EXPECT_EQ(gates[1].direction[0], 3.0f);
  EXPECT_EQ(gates[1].radius, 0.0f);
  EXPECT_EQ(g.t->heights_changed, 1);
  g.t->frozen = 1;
  gate_drag(g.t.get(), 1, 1, 0.0f, 0.0f);
  EXPECT_EQ(gates[1].position[0], 4.0f);
  gate_drag(g.t.get(), 2, 1, 0.0f, 0.0f);  // no such gate
  timing_gate_table = nullptr;
  timing_gate_count = 0;
}

TEST(EditorBrush, BillboardTrailKeepsItsSpacingAndLeavesTheParticlesAlone) {
  billboards_create();
  for (int i = 0; i < 3; ++i) billboard_add(50.0f, 0.0f, 50.0f, 1.0f, 1.0f, nullptr);  // the particles' own
  first_editable_billboard = 3;
  int32_t source = billboard_add(0.0f, 0.5f, 0.0f, 2.0f, 1.5f, nullptr);  // 3 wide: D = 3 at Spacing 1
  array_get<billboard>(&billboard_table, source).colour[0] = 40;
  int32_t placed = source;
  std::vector<int32_t> trail;
  for (float x = 0.0f; x <= 40.0f; x += 0.5f) {
    int32_t b = billboard_trail(source, placed, 1.0f, x, 10.0f);
    if (b >= 0) trail.push_back(placed = b);
  }
  ASSERT_GE(trail.size(), 10u);
  for (size_t i = 0; i < trail.size(); ++i) {
    const billboard& b = array_get<billboard>(&billboard_table, trail[i]);
    EXPECT_EQ(b.colour[0], 40);
    EXPECT_EQ(b.height_offset, 0.5f);
    for (int32_t j = 3; j < billboard_table.count; ++j) {
      if (j == trail[i]) continue;
      const billboard& o = array_get<billboard>(&billboard_table, j);
      EXPECT_GE((o.x - b.x) * (o.x - b.x) + (o.z - b.z) * (o.z - b.z), 9.0f) << i << " " << j;
    }
  }
  // Particle billboards are neither copied nor in the way.
  EXPECT_EQ(billboard_trail(0, placed, 1.0f, 50.0f, 50.0f), -1);
  EXPECT_GE(billboard_trail(source, placed, 1.0f, 50.0f, 50.0f), 0);
  billboards_free();
}
