// Gradients: profile slopes and curves, laying and copying ramps, the two drags, reading a profile off the ground,
// picking, and the "edinfo" lines read back into the same gradients.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "base/array.h"
#include "base/stream.h"
#include "editor/editor_gradient.h"
#include "support/child_process.h"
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
  EXPECT_EQ(gradient_point_slope(&g, 1), 0.5f);
  EXPECT_EQ(gradient_point_slope(&g, 2), -0.5f);
  EXPECT_EQ(gradient_point_slope(&g, 0), 0.5f);   // first chord
  EXPECT_EQ(gradient_point_slope(&g, 3), -0.5f);  // last chord
  // Hermite with tangents 5 and -5 over the segment: 5 + 5t - 5t^2 at t = 1/2.
  EXPECT_EQ(gradient_profile_eval(&g, 15.0f), 6.25f);
  EXPECT_EQ(gradient_profile_eval(&g, 5.0f), 2.5f);    // Line
  EXPECT_EQ(gradient_profile_eval(&g, -4.0f), 0.0f);   // before the first point: its height
  EXPECT_EQ(gradient_profile_eval(&g, 40.0f), 0.0f);   // beyond the last
  // Curves on both sides meet with the mean of their chords.
  array_get<uint8_t>(&g.types, 0) = SEGMENT_CURVE;
  EXPECT_EQ(gradient_point_slope(&g, 1), 0.25f);
  gradient_free(&g);

  // Degenerate profiles give numbers, never NaN.
  gradient odd = gradient_create(0, 0, 0, 0);
  EXPECT_EQ(gradient_profile_eval(&odd, 3.0f), 0.0f);
  EXPECT_EQ(gradient_point_slope(&odd, 0), 0.0f);
  set_profile(&odd, {{{2, 1}, SEGMENT_CURVE}, {{2, 3}, SEGMENT_CURVE}});  // no width
  EXPECT_EQ(gradient_point_slope(&odd, 0), 0.0f);
  EXPECT_EQ(gradient_linear_height(&odd, 5.0f, 7.0f), 3.0f);
  EXPECT_FALSE(std::isnan(gradient_radial_height(&odd, -5.0f, 7.0f)));
  gradient_free(&odd);
}

TEST(EditorGradient, NewAndCopiedGradientsWithTheirProfiles) {
  gradient_list l;
  EXPECT_EQ(gradient_new(&l.list, 100, 200), 0);
  gradient& g = l.at(0);
  EXPECT_EQ(g.x1, 150.0f);
  EXPECT_EQ(g.z1, 200.0f);
  ASSERT_EQ(g.points.count, 2);
  EXPECT_EQ(point(g, 1).distance, 50.0f);
  EXPECT_EQ(type(g, 0), SEGMENT_LINE);
  set_profile(&g, {{{0, 0}, SEGMENT_CURVE}, {{20, 4}, SEGMENT_LINE}, {{50, 0}, SEGMENT_LINE}});

  // Copies shift 10 units to the right of the axis; the sixteenth growth of the list happens while copying.
  for (int i = 1; i < 20; ++i) ASSERT_EQ(gradient_copy(&l.list, i - 1), i);
  const gradient& c = l.at(1);
  EXPECT_EQ(c.x0, 100.0f);
  EXPECT_EQ(c.z0, 190.0f);
  EXPECT_EQ(c.x1, 150.0f);
  ASSERT_EQ(l.at(19).points.count, 3);
  EXPECT_EQ(point(l.at(19), 1).height, 4.0f);
  EXPECT_EQ(type(l.at(19), 0), SEGMENT_CURVE);
  EXPECT_EQ(l.at(19).z0, 10.0f);
  EXPECT_EQ(gradient_copy(&l.list, 20), -1);  // no gradient there

  // Two gradients sharing an end: the later one is picked.
  EXPECT_EQ(gradient_pick(&l.list, 150.0f, 190.0f, 0.5f), 1);
  EXPECT_EQ(gradient_pick(&l.list, 0.0f, 0.0f, 0.5f), -1);
}

TEST(EditorGradient, PlacementDragStretchesFlatRampsAndSwingsShapedOnes) {
  gradient g = gradient_create(0, 0, 50, 0);
  gradient_flatten(&g);
  gradient_placement_drag(&g, 2, 30.0f, 40.0f);  // flat: only the second end moves
  EXPECT_EQ(g.x0, 0.0f);
  EXPECT_EQ(g.x1, 30.0f);
  if (gradient_is_flat(&g)) gradient_flatten(&g);  // the release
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
  EXPECT_EQ(gradient_point_pick(&g, 15.0f, 7.0f, 0.5f, &t), 1);
  EXPECT_EQ(t, SEGMENT_LINE);
  ASSERT_EQ(g.points.count, 4);
  EXPECT_EQ(point(g, 1).distance, 5.0f);
  EXPECT_EQ(point(g, 1).height, 3.0f);
  // A click on a point picks it.
  EXPECT_EQ(gradient_point_pick(&g, 30.2f, 8.1f, 0.5f, &t), 2);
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
  gradient_set_from_terrain(&g, t.get(), t->heights);
  ASSERT_EQ(g.points.count, 2);
  EXPECT_EQ(point(g, 0).distance, 0.0f);
  EXPECT_EQ(point(g, 0).height, 2.5f);
  EXPECT_EQ(point(g, 1).distance, 13.0f);
  EXPECT_EQ(point(g, 1).height, 2.5f);
  EXPECT_EQ(type(g, 0), SEGMENT_LINE);

  // A bump: its sides stay Line segments, its top is kept as curve points.
  terrain_ptr bump = make_terrain(3, 1.0f, [](int x, int) { return x >= 6 && x <= 10 ? float(4 - std::abs(x - 8)) : 2.0f; });
  gradient b = gradient_create(0, 4, 16, 4);
  gradient_set_from_terrain(&b, bump.get(), bump->heights);
  EXPECT_LT(b.points.count, 17);
  EXPECT_EQ(gradient_profile_eval(&b, 8.0f), 4.0f);
  EXPECT_EQ(gradient_profile_eval(&b, 2.0f), 2.0f);
  gradient_free(&b);

  // No length: the one sample at the second end.
  gradient z = gradient_create(3, 3, 3, 3);
  gradient_set_from_terrain(&z, t.get(), t->heights);
  EXPECT_EQ(z.points.count, 1);
  gradient_free(&z);
  gradient_free(&g);
}

TEST(EditorGradient, EdinfoRoundTripAndMalformedLines) {
  std::string dir = scratch_dir("editor_edinfo");
  std::string path = dir + "/edinfo";
  {
    gradient_list l;
    gradient_new(&l.list, 1.5f, 2.25f);
    set_profile(&l.at(0), {{{0, 0}, SEGMENT_CURVE}, {{12.5f, 3.75f}, SEGMENT_LINE}, {{50, -1}, SEGMENT_LINE}});
    gradient_new(&l.list, -4.0f, 8.0f);
    l.at(1).points.count = l.at(1).types.count = 0;
    stream* s = file_open(path.c_str(), "wb");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(edinfo_write(s, &l.list), 1);
    ASSERT_EQ(file_close(s), 1);
  }
  gradient_list r;
  int32_t selected = -1;
  stream* s = file_open(path.c_str(), "rb");
  ASSERT_NE(s, nullptr);
  edinfo_read(s, &r.list, &selected);
  file_close(s);
  ASSERT_EQ(r.list.count, 2);
  EXPECT_EQ(selected, 1);
  EXPECT_EQ(r.at(0).x0, 1.5f);
  EXPECT_EQ(r.at(0).z1, 2.25f);
  ASSERT_EQ(r.at(0).points.count, 3);
  EXPECT_EQ(point(r.at(0), 1).distance, 12.5f);
  EXPECT_EQ(point(r.at(0), 2).height, -1.0f);
  EXPECT_EQ(type(r.at(0), 0), SEGMENT_CURVE);
  EXPECT_EQ(r.at(1).points.count, 0);

  // Lines that do not parse are skipped; points after a bad gradient line go to the gradient before it.
  std::FILE* f = std::fopen(path.c_str(), "wb");
  std::fputs("add_point 0 1 1\n"
             "  add_gradient 0 0 10 0\n"
             "add_point 2 1 1\n"
             "add_gradientX 1 2 3 4\n"
             "add_gradient 1 2 3\n"
             "add_gradient nan 0 1 1\n"
             "add_point 1 4 inf\n"
             "add_point 1 4 2\n",
             f);
  std::fclose(f);
  gradient_list m;
  selected = -1;
  s = file_open(path.c_str(), "rb");
  edinfo_read(s, &m.list, &selected);
  file_close(s);
  ASSERT_EQ(m.list.count, 1);
  ASSERT_EQ(m.at(0).points.count, 2);
  EXPECT_EQ(type(m.at(0), 0), SEGMENT_LINE);  // type 2 reads as Line
  EXPECT_EQ(type(m.at(0), 1), SEGMENT_CURVE);
  EXPECT_EQ(point(m.at(0), 1).height, 2.0f);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}
