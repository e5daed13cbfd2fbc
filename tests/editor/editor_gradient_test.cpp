// Gradients: profile slopes and curves, laying and copying ramps, the two drags, reading a profile off the ground,
// and picking.
#include <gtest/gtest.h>

#include <cmath>

#include "base/array.h"
#include "editor/editor_gradient.h"
#include "terrain/terrain_fixture.h"

namespace {

struct gradient_list {
  growable_array list = array_create(sizeof(gradient));
  ~gradient_list() { gradient_list_free(&list); }
  gradient& at(int32_t i) { return array_get<gradient>(&list, i); }
};

void set_profile(gradient* g, std::initializer_list<std::pair<profile_point, uint8_t>> points) {
  g->points.count = 0;
  g->types.count = 0;
  for (const auto& p : points) {
    array_append(&g->points, &p.first);
    array_append(&g->types, &p.second);
  }
}

profile_point point(const gradient& g, int32_t i) { return array_get<profile_point>(&g.points, i); }
uint8_t type(const gradient& g, int32_t i) { return array_get<uint8_t>(&g.types, i); }

}  // namespace

TEST(EditorGradient, CurveMeetsItsLineNeighboursWithTheirSlopes) {
  gradient g = gradient_create(0, 0, 30, 0);
  set_profile(&g, {{{0, 0}, SEGMENT_LINE}, {{10, 5}, SEGMENT_CURVE}, {{20, 5}, SEGMENT_LINE}, {{30, 0}, SEGMENT_LINE}});
  EXPECT_EQ(profile_slope(&g, 1), 0.5f);
  EXPECT_EQ(profile_slope(&g, 2), -0.5f);
  EXPECT_EQ(profile_slope(&g, 0), 0.5f);   // first chord
  EXPECT_EQ(profile_slope(&g, 3), -0.5f);  // last chord
  // Hermite with tangents 5 and -5 over the segment: 5 + 5t - 5t^2 at t = 1/2.
  EXPECT_EQ(gradient_profile_eval(&g, 15.0f), 6.25f);
  EXPECT_EQ(gradient_profile_eval(&g, 5.0f), 2.5f);    // Line
  EXPECT_EQ(gradient_profile_eval(&g, -4.0f), 0.0f);   // before the first point: its height
  EXPECT_EQ(gradient_profile_eval(&g, 40.0f), 0.0f);   // beyond the last
  // Curves on both sides meet with the mean of their chords.
  array_get<uint8_t>(&g.types, 0) = SEGMENT_CURVE;
  EXPECT_EQ(profile_slope(&g, 1), 0.25f);
  gradient_free(&g);

  // Degenerate profiles give numbers, never NaN.
  gradient odd = gradient_create(0, 0, 0, 0);
  EXPECT_EQ(gradient_profile_eval(&odd, 3.0f), 0.0f);
  EXPECT_EQ(profile_slope(&odd, 0), 0.0f);
  set_profile(&odd, {{{2, 1}, SEGMENT_CURVE}, {{2, 3}, SEGMENT_CURVE}});  // no width
  EXPECT_EQ(profile_slope(&odd, 0), 0.0f);
  EXPECT_EQ(gradient_linear_height(&odd, 5.0f, 7.0f), 3.0f);
  EXPECT_FALSE(std::isnan(gradient_radial_height(&odd, -5.0f, 7.0f)));
  gradient_free(&odd);
}

TEST(EditorGradient, NewAndCopiedGradientsWithTheirProfiles) {
  gradient_list l;
  EXPECT_EQ(gradient_append(&l.list, 100, 200), 0);
  gradient& g = l.at(0);
  EXPECT_EQ(g.x1, 150.0f);
  EXPECT_EQ(g.z1, 200.0f);
  ASSERT_EQ(g.points.count, 2);
  EXPECT_EQ(point(g, 1).distance, 50.0f);
  EXPECT_EQ(type(g, 0), SEGMENT_LINE);
  set_profile(&g, {{{0, 0}, SEGMENT_CURVE}, {{20, 4}, SEGMENT_LINE}, {{50, 0}, SEGMENT_LINE}});

  // Copies shift 10 units to the right of the axis; the sixteenth growth of the list happens while copying.
  for (int i = 1; i < 20; ++i) ASSERT_EQ(gradient_append_copy(&l.list, i - 1), i);
  const gradient& c = l.at(1);
  EXPECT_EQ(c.x0, 100.0f);
  EXPECT_EQ(c.z0, 190.0f);
  EXPECT_EQ(c.x1, 150.0f);
  ASSERT_EQ(l.at(19).points.count, 3);
  EXPECT_EQ(point(l.at(19), 1).height, 4.0f);
  EXPECT_EQ(type(l.at(19), 0), SEGMENT_CURVE);
  EXPECT_EQ(l.at(19).z0, 10.0f);
  EXPECT_EQ(gradient_append_copy(&l.list, 20), -1);  // no gradient there

  // Two gradients sharing an end: the later one is picked.
  EXPECT_EQ(gradient_end_pick(&l.list, 150.0f, 190.0f, 0.5f), 1);
  EXPECT_EQ(gradient_end_pick(&l.list, 0.0f, 0.0f, 0.5f), -1);
}

TEST(EditorGradient, PlacementDragStretchesFlatRampsAndSwingsShapedOnes) {
  gradient g = gradient_create(0, 0, 50, 0);
  gradient_flatten_profile(&g);
  gradient_placement_drag(&g, 2, 30.0f, 40.0f);  // flat: only the second end moves
  EXPECT_EQ(g.x0, 0.0f);
  EXPECT_EQ(g.x1, 30.0f);
  if (gradient_is_flat(&g)) gradient_flatten_profile(&g);  // the release
  EXPECT_EQ(point(g, 1).distance, 50.0f);

  set_profile(&g, {{{0, 0}, SEGMENT_LINE}, {{10, 2}, SEGMENT_LINE}, {{40, 0}, SEGMENT_LINE}});
  gradient_placement_drag(&g, 2, 0.0f, -100.0f);  // shaped: turns about the first end, keeps 40
  EXPECT_EQ(g.x1, 0.0f);
  EXPECT_EQ(g.z1, -40.0f);
  gradient_placement_drag(&g, 2, 0.0f, 0.0f);  // the cursor on the first end keeps the direction
  EXPECT_EQ(g.x1, 0.0f);
  EXPECT_EQ(g.z1, -40.0f);
  gradient_placement_drag(&g, 1, 5.0f, 5.0f);  // shaped: the whole ramp moves
  EXPECT_EQ(g.x1, 5.0f);
  EXPECT_EQ(g.z1, -35.0f);
  gradient_free(&g);
}

TEST(EditorGradient, EditDragSnapsMovesAndDeletesPoints) {
  gradient g = gradient_create(10, 10, 50, 10);
  set_profile(&g, {{{0, 0}, SEGMENT_LINE}, {{20, 2}, SEGMENT_CURVE}, {{40, 0}, SEGMENT_LINE}});
  uint8_t t = 9;
  // A click between points 0 and 1 above the graph inserts a point with the type of the point before.
  EXPECT_EQ(profile_point_pick(&g, 15.0f, 7.0f, 0.5f, &t), 1);
  EXPECT_EQ(t, SEGMENT_LINE);
  ASSERT_EQ(g.points.count, 4);
  EXPECT_EQ(point(g, 1).distance, 5.0f);
  EXPECT_EQ(point(g, 1).height, 3.0f);
  // A click on a point picks it.
  EXPECT_EQ(profile_point_pick(&g, 30.2f, 8.1f, 0.5f, &t), 2);
  EXPECT_EQ(t, SEGMENT_CURVE);

  EXPECT_EQ(gradient_edit_drag(&g, 2, 22.3f, 6.8f, 0.5f), 2);  // graph (12.3, 3.2) snaps to (12.5, 3)
  EXPECT_EQ(point(g, 2).distance, 12.5f);
  EXPECT_EQ(point(g, 2).height, 3.0f);
  EXPECT_EQ(gradient_edit_drag(&g, 3, 0.0f, 4.0f, 0.0f), 3);  // the last point only changes height
  EXPECT_EQ(point(g, 3).distance, 40.0f);
  EXPECT_EQ(point(g, 3).height, 6.0f);
  EXPECT_EQ(gradient_edit_drag(&g, 2, 15.0f, 8.0f, 0.0f), -1);  // onto its neighbour's distance: removed
  EXPECT_EQ(g.points.count, 3);
  EXPECT_EQ(g.types.count, 3);
  gradient_free(&g);
}

TEST(EditorGradient, SetFromTerrainReducesStraightGroundToOneLine) {
  terrain_ptr t = make_terrain(3, 1.0f, [](int, int) { return 2.5f; });
  gradient g = gradient_create(1, 1, 13, 6);  // length 13
  gradient_profile_from_ground(&g, t.get(), t->heights);
  ASSERT_EQ(g.points.count, 2);
  EXPECT_EQ(point(g, 0).distance, 0.0f);
  EXPECT_EQ(point(g, 0).height, 2.5f);
  EXPECT_EQ(point(g, 1).distance, 13.0f);
  EXPECT_EQ(point(g, 1).height, 2.5f);
  EXPECT_EQ(type(g, 0), SEGMENT_LINE);

  // A bump: its sides stay Line segments, its top is kept as curve points.
  terrain_ptr bump = make_terrain(3, 1.0f, [](int x, int) { return x >= 6 && x <= 10 ? float(4 - std::abs(x - 8)) : 2.0f; });
  gradient b = gradient_create(0, 4, 16, 4);
  gradient_profile_from_ground(&b, bump.get(), bump->heights);
  EXPECT_LT(b.points.count, 17);
  EXPECT_EQ(gradient_profile_eval(&b, 8.0f), 4.0f);
  EXPECT_EQ(gradient_profile_eval(&b, 2.0f), 2.0f);
  gradient_free(&b);

  // No length: the one sample at the second end.
  gradient z = gradient_create(3, 3, 3, 3);
  gradient_profile_from_ground(&z, t.get(), t->heights);
  EXPECT_EQ(z.points.count, 1);
  gradient_free(&z);
  gradient_free(&g);
}
