// Statue tools: picking by centre before handle, moving and turning by heading class, deleting, duplicating while
// the table grows, and even spacing with its match rule; start-gate statues stay out of reach.
#include <gtest/gtest.h>

#include <cmath>

#include "base/array.h"
#include "base/math_constants.h"
#include "editor/editor_statue.h"
#include "terrain/terrain_fixture.h"
#include "track/statue_grid.h"
#include "track/statues.h"

namespace {

class EditorStatue : public ::testing::Test {
 protected:
  terrain_ptr ground = make_terrain(3, 4.0f, [](int x, int) { return 0.25f * float(x); });  // 64 feet a side
  void SetUp() override {
    current_terrain = ground.get();
    statues_create();
    statue_grid_create();
  }
  void TearDown() override {
    statue_grid_free();
    statues_free();
    current_terrain = nullptr;
  }
  static statue& at(int32_t i) { return array_get<statue>(&statue_table, i); }
  // A start-gate statue at index 0, then editable statues at the given x (z = 20).
  static void lay(std::initializer_list<float> xs) {
    statue_add(2.0f, 0.0f, 2.0f, 0.0f, nullptr, nullptr, nullptr);
    first_editable_statue = 1;
    for (float x : xs) statue_add(x, 1.0f, 20.0f, 0.5f, nullptr, nullptr, nullptr);
  }
};

}  // namespace

TEST_F(EditorStatue, PickTakesTheCentreFirstThenTheHandle) {
  lay({10.0f, 10.2f, 30.0f});
  int32_t part = -1;
  EXPECT_EQ(statue_pick_at(10.1f, 20.0f, 1.0f, &part), 1);  // two in reach: the lower index
  EXPECT_EQ(part, STATUE_DRAG_MOVE);
  // Statue 3's handle stands 4 units behind it along its heading.
  float hx = 30.0f - 4.0f * std::sin(0.5f), hz = 20.0f - 4.0f * std::cos(0.5f);
  EXPECT_EQ(statue_pick_at(hx, hz, 1.0f, &part), 3);
  EXPECT_EQ(part, STATUE_DRAG_ROTATE);
  EXPECT_EQ(statue_pick_at(2.0f, 2.0f, 1.0f, &part), -1);  // the start-gate statue is its gate's
  EXPECT_EQ(part, STATUE_DRAG_NONE);
}

TEST_F(EditorStatue, DragMovesOntoTheGroundAndTurnsByHeadingClass) {
  lay({10.0f});
  statue_drag(ground.get(), 1, STATUE_DRAG_MOVE, 40.0f, 12.0f);
  EXPECT_EQ(at(1).x, 40.0f);
  EXPECT_EQ(at(1).y, 0.25f * 10.0f + 1.0f);  // ground at x = 40 is vertex 10, plus the offset
  EXPECT_EQ(ground->heights_changed, 1);

  struct turn_case {
    float heading, expected;
  } cases[] = {
      {0.5f, std::atan2(0.0f, -5.0f)},                  // slope-turned: the handle angle
      {-7.0f, std::atan2(0.0f, -5.0f) - 4.0f * PI_F},   // upright stays upright
      {3.25f, 3.25f},                                   // fixed orientation: not turned
      {5.0f, 5.0f},
  };
  for (const turn_case& c : cases) {
    at(1).heading = c.heading;
    statue_drag(ground.get(), 1, STATUE_DRAG_ROTATE, 40.0f, 17.0f);
    EXPECT_EQ(at(1).heading, c.expected) << c.heading;
  }
  at(1).heading = 1.0f;
  statue_drag(ground.get(), 1, STATUE_DRAG_ROTATE, 40.0f, 12.0f);  // cursor on the centre: heading stays
  EXPECT_EQ(at(1).heading, 1.0f);
  statue_drag(ground.get(), 0, STATUE_DRAG_MOVE, 50.0f, 50.0f);    // start-gate statue: untouched
  EXPECT_EQ(at(0).x, 2.0f);
  ground->frozen = 1;
  statue_drag(ground.get(), 1, STATUE_DRAG_MOVE, 1.0f, 1.0f);
  EXPECT_EQ(at(1).x, 40.0f);
}

TEST_F(EditorStatue, DeleteAndDuplicate) {
  lay({10.0f, 30.0f});
  EXPECT_EQ(statue_delete_at(ground.get(), 2.0f, 2.0f, 0.5f), 0);  // 'x' over a start-gate statue
  EXPECT_EQ(statue_delete_at(ground.get(), 10.0f, 20.0f, 0.5f), 1);
  ASSERT_EQ(statue_table.count, 2);
  EXPECT_EQ(at(1).x, 30.0f);

  // Copies of statue 1 while the table grows past its first storage: each a faithful copy at the cursor.
  at(1).height_offset = 2.5f;
  at(1).heading = -1.25f;
  for (int k = 0; k < 20; ++k) ASSERT_EQ(statue_duplicate_at(ground.get(), 1, float(k), 40.0f), 2 + k);
  EXPECT_EQ(at(21).x, 19.0f);
  EXPECT_EQ(at(21).height_offset, 2.5f);
  EXPECT_EQ(at(21).heading, -1.25f);
  EXPECT_EQ(statue_duplicate_at(ground.get(), 0, 5.0f, 5.0f), -1);  // start-gate statues are not copied
  ground->frozen = 1;
  EXPECT_EQ(statue_duplicate_at(ground.get(), 1, 5.0f, 5.0f), -1);
  EXPECT_EQ(statue_delete_at(ground.get(), 30.0f, 20.0f, 0.5f), 0);
}

TEST_F(EditorStatue, InterpolateSpacesTheRunEvenly) {
  lay({0.0f, 7.0f, 50.0f, 40.0f});
  at(4).z = 40.0f;
  EXPECT_EQ(statue_interpolate_from(ground.get(), 3), 0);  // second to last: nothing between
  EXPECT_EQ(statue_interpolate_from(ground.get(), 1), 1);
  EXPECT_EQ(at(1).x, 0.0f);
  EXPECT_FLOAT_EQ(at(2).x, 40.0f / 3.0f);
  EXPECT_FLOAT_EQ(at(3).x, 80.0f / 3.0f);
  EXPECT_FLOAT_EQ(at(3).z, 20.0f + 2.0f * 20.0f / 3.0f);
  EXPECT_EQ(at(4).x, 40.0f);  // the ends stay
  EXPECT_EQ(at(2).heading, 0.5f);

  // Exactly one between: the midpoint. A statue of another picture in the run: nothing moves.
  EXPECT_EQ(statue_interpolate_from(ground.get(), 2), 1);
  EXPECT_FLOAT_EQ(at(3).x, (40.0f / 3.0f + 40.0f) / 2.0f);
  at(3).texture = 7;
  float before = at(2).x;
  EXPECT_EQ(statue_interpolate_from(ground.get(), 1), -1);
  EXPECT_EQ(at(2).x, before);
}
