// Decal tools: stamping and trails with their orientations, the level rule, the group that follows the current
// decal, area selection, erasing, and the decal grid and selection indices kept naming the same decals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "base/array.h"
#include "base/math_constants.h"
#include "editor/editor_decal.h"
#include "terrain/decals.h"
#include "terrain/terrain_fixture.h"

namespace {

class EditorDecal : public ::testing::Test {
 protected:
  terrain_ptr ground = make_terrain(3, 8.0f);  // 256 feet a side: buckets of 32 feet
  growable_array selection = array_create(sizeof(int32_t));
  int32_t current = 0;
  decal_tools k = {};

  void SetUp() override {
    decal_list_create(ground.get());
    k.terrain = ground.get();
    k.spacing = 1.0f;
    k.orientation = DECAL_COPY;
    k.level = DECAL_OVER_CURRENT;
    k.unit = 2.0f;
    k.current = &current;
    k.selection = &selection;
  }
  void TearDown() override {
    decal_list_free(ground.get());
    array_free(&selection);
  }
  // A decal of kind `kind` (its texture) at (x, z), 4 long along its heading.
  void add(float x, float z, texture_id kind, float angle = 0.0f) {
    decal d = {};
    d.texture = kind;
    d.x = x, d.z = z, d.size = 4.0f, d.aspect = 0.5f;
    d.angle = angle, d.sine = std::sin(angle), d.cosine = std::cos(angle);
    array_append(&ground->decals, &d);
    decal_grid_add(ground.get(), ground->decals.count - 1);
  }
  decal& at(int32_t i) { return array_get<decal>(&ground->decals, i); }
  int32_t count() const { return ground->decals.count; }
  std::vector<int32_t> selected() const {
    return std::vector<int32_t>(static_cast<int32_t*>(selection.data), static_cast<int32_t*>(selection.data) + selection.count);
  }
  void select(std::initializer_list<int32_t> v) {
    selection.count = 0;
    for (int32_t i : v) array_append(&selection, &i);
  }
  // The grid as kept holds exactly what a rebuild from the list gives.
  void expect_grid_in_step() {
    std::vector<std::vector<int32_t>> kept;
    for (auto& row : ground->decal_grid)
      for (auto& b : row) kept.emplace_back(static_cast<int32_t*>(b.data), static_cast<int32_t*>(b.data) + b.count);
    decal_grid_rebuild(ground.get());
    size_t n = 0;
    for (auto& row : ground->decal_grid)
      for (auto& b : row)
        EXPECT_EQ(kept[n++], std::vector<int32_t>(static_cast<int32_t*>(b.data), static_cast<int32_t*>(b.data) + b.count));
  }
};

}  // namespace

TEST_F(EditorDecal, PressOnEmptyGroundStampsAndTheDragLaysASpacedTrail) {
  add(100.0f, 100.0f, 1);
  k.orientation = DECAL_FLOW;
  EXPECT_EQ(decal_pick_at(k, 120.0f, 100.0f), DECAL_DRAG_STAMP);
  ASSERT_EQ(count(), 2);
  EXPECT_EQ(current, 1);
  EXPECT_EQ(at(1).x, 120.0f);
  EXPECT_FLOAT_EQ(at(1).angle, std::atan2(-20.0f, 0.0f));  // heading from the cursor back to the source
  EXPECT_FLOAT_EQ(at(1).sine, std::sin(at(1).angle));

  // Spacing 1 x length 4: a copy each time the cursor is more than 4 from the last one.
  for (float x = 121.0f; x <= 133.0f; x += 1.0f) decal_drag(k, DECAL_DRAG_STAMP, x, 100.0f);
  ASSERT_EQ(count(), 4);
  EXPECT_EQ(at(2).x, 125.0f);
  EXPECT_EQ(at(3).x, 130.0f);
  EXPECT_EQ(current, 3);
  expect_grid_in_step();

  // A press on a decal picks it for moving; on its handle (4 units behind) for turning.
  EXPECT_EQ(decal_pick_at(k, 125.2f, 100.0f), DECAL_DRAG_MOVE);
  EXPECT_EQ(current, 2);
  EXPECT_EQ(decal_pick_at(k, 125.0f + 8.0f, 100.0f), DECAL_DRAG_ROTATE);  // decal 2's handle, angle -pi/2
  EXPECT_EQ(current, 2);
}

TEST_F(EditorDecal, Flow2ChainsCopiesEndToEnd) {
  add(50.0f, 50.0f, 1);
  k.orientation = DECAL_FLOW2;
  for (int i = 0; i < 5; ++i) ASSERT_EQ(decal_stamp_copy(k, 1, 50.0f, 120.0f), 1);
  ASSERT_EQ(count(), 6);
  for (int32_t i = 1; i < 6; ++i) {
    const decal &prev = at(i - 1), &d = at(i);
    float half = 0.5f * k.spacing * d.size;
    float front_x = d.x + half * d.sine, front_z = d.z + half * d.cosine;
    EXPECT_NEAR(front_x, prev.x - half * prev.sine, 1e-4f) << i;
    EXPECT_NEAR(front_z, prev.z - half * prev.cosine, 1e-4f) << i;
  }
  EXPECT_GT(at(5).z, 60.0f);  // the chain runs towards the cursor
}

TEST_F(EditorDecal, LevelRulesPlaceTheCopyAndShiftEveryIndex) {
  struct level_case {
    int32_t level, expected_index;
  } cases[] = {{DECAL_UNDER_CURRENT, 2}, {DECAL_OVER_CURRENT, 5}, {DECAL_TOP, 5}, {DECAL_BOTTOM, 0}};
  for (const level_case& c : cases) {
    decal_list_free(ground.get());
    decal_list_create(ground.get());
    add(10, 10, 1), add(40, 10, 1), add(70, 10, 2), add(100, 10, 2), add(130, 10, 2);
    current = 4;
    k.level = c.level;
    select({});
    EXPECT_EQ(decal_insert_index(k, 4), c.expected_index) << c.level;
    ASSERT_EQ(decal_stamp_copy(k, 0, 200.0f, 200.0f), 1);
    EXPECT_EQ(current, c.expected_index) << c.level;
    EXPECT_EQ(at(current).x, 200.0f);
    bool below = c.level == DECAL_UNDER_CURRENT || c.level == DECAL_BOTTOM;
    EXPECT_EQ(at(below ? 3 : 2).x, 70.0f);  // the old decal 2, moved up when the copy went below it
    // With decal 0 in the group it is copied too; the selection moves to the copy, which stands where decal 0
    // stands relative to the primary, and the primary's index follows the insertion.
    int32_t first = c.level == DECAL_BOTTOM ? 1 : 0;  // the decal at x = 10
    EXPECT_EQ(at(first).x, 10.0f);
    select({first});
    int32_t primary = current;
    ASSERT_EQ(decal_stamp_copy(k, 0, 300.0f, 200.0f), 1);
    ASSERT_EQ(selection.count, 1);
    int32_t copy = selected()[0];
    EXPECT_EQ(at(copy).texture, 1);
    EXPECT_EQ(at(copy).x, 300.0f + (10.0f - 200.0f)) << c.level;
    EXPECT_EQ(at(copy).z, 200.0f + (10.0f - 200.0f)) << c.level;
    EXPECT_EQ(at(current).x, 300.0f);
    EXPECT_NE(current, primary);
    EXPECT_EQ(count(), 8);
    expect_grid_in_step();
  }
}

TEST_F(EditorDecal, EraseKeepsTheIndicesAndPassesCurrentToItsKind) {
  add(10, 10, 1), add(40, 10, 2), add(70, 10, 1), add(100, 10, 1), add(130, 10, 2);
  current = 2;
  select({0, 3, 4});
  decal_erase_at(k, 0.0f, 40.0f, 10.0f);  // decal 1: the later ones move down
  ASSERT_EQ(count(), 4);
  EXPECT_EQ(current, 1);
  EXPECT_EQ(selected(), (std::vector<int32_t>{0, 2, 3}));
  expect_grid_in_step();

  decal_erase_at(k, 0.0f, 70.0f, 10.0f);  // 'x' over the current decal
  EXPECT_EQ(current, 1);               // the highest remaining decal of its kind (at x = 100, now index 1)
  EXPECT_EQ(at(1).x, 100.0f);
  EXPECT_EQ(selection.count, 0);

  // "Hide different": 'X' over all of them takes only the current decal's kind.
  k.hide_different = 1;
  decal_erase_at(k, 500.0f, 70.0f, 10.0f);
  ASSERT_EQ(count(), 1);
  EXPECT_EQ(at(0).texture, 2);
  EXPECT_EQ(current, -1);
  expect_grid_in_step();
}

TEST_F(EditorDecal, AreaSelectionAndTheGroupScaleKeys) {
  add(100, 100, 1), add(110, 100, 1), add(100, 130, 1), add(200, 200, 2);
  current = 0;
  decal_select_near(k, 40.0f, 0, 100.0f, 100.0f);  // 'M': gathers, never the current decal
  EXPECT_EQ(selected(), (std::vector<int32_t>{1, 2}));
  decal_select_near(k, 0.0f, 1, 110.0f, 100.0f);   // 'm': flips the one under the cursor
  EXPECT_EQ(selected(), (std::vector<int32_t>{2}));
  decal_select_near(k, 0.0f, 1, 110.0f, 100.0f);
  EXPECT_EQ(selected(), (std::vector<int32_t>{2, 1}));

  for (int i = 0; i < 11; ++i) decal_scale_selection(k, 0.9375f);
  EXPECT_NEAR(at(1).x - 100.0f, 10.0f * std::pow(0.9375f, 11.0f), 1e-3f);
  EXPECT_NEAR(at(2).z - 100.0f, 30.0f * std::pow(0.9375f, 11.0f), 1e-3f);
  for (int i = 0; i < 11; ++i) decal_scale_selection(k, 16.0f / 15.0f);
  EXPECT_NEAR(at(1).x, 110.0f, 1e-3f);
  EXPECT_NEAR(at(2).z, 130.0f, 1e-3f);
  EXPECT_EQ(at(0).x, 100.0f);  // the current decal stays
  EXPECT_EQ(at(1).angle, 0.0f);
  expect_grid_in_step();
}

TEST_F(EditorDecal, MovingAndTurningCarryTheGroupAndWrapItsAngles) {
  add(100, 100, 1, 3.0f), add(100, 110, 1, 3.0f);
  current = 0;
  select({1});
  decal_drag(k, DECAL_DRAG_MOVE, 120.0f, 90.0f);
  EXPECT_EQ(at(0).x, 120.0f);
  EXPECT_EQ(at(1).x, 120.0f);
  EXPECT_EQ(at(1).z, 100.0f);
  // The handle follows the cursor: a cursor at -z of the decal turns it to angle 0, and across pi from 3.
  decal_drag(k, DECAL_DRAG_ROTATE, 120.0f + 8.0f * std::sin(-3.0f), 90.0f + 8.0f * std::cos(-3.0f));
  EXPECT_NEAR(at(0).angle, -3.0f + PI_F, 1e-5f);
  EXPECT_GE(at(1).angle, -PI_F);
  EXPECT_LE(at(1).angle, PI_F);
  EXPECT_NEAR(at(1).angle, at(0).angle, 1e-5f);
  EXPECT_FLOAT_EQ(at(1).cosine, std::cos(at(1).angle));
  float x = at(0).x;
  decal_drag(k, DECAL_DRAG_MOVE, x + 0.0005f, at(0).z);  // below the threshold: nothing moves
  EXPECT_EQ(at(0).x, x);
  decal_drag(k, DECAL_DRAG_ROTATE, at(0).x, at(0).z);    // no direction: the angle stays
  EXPECT_FALSE(std::isnan(at(0).angle));
  expect_grid_in_step();
}

TEST_F(EditorDecal, RandomAnglesAndAMissingList) {
  add(100, 100, 1);
  k.orientation = DECAL_RANDOM;
  std::srand(7);
  for (int i = 0; i < 50; ++i) ASSERT_EQ(decal_stamp_copy(k, 0, 100.0f, 100.0f), 1);
  for (int32_t i = 0; i < count(); ++i) {
    EXPECT_GE(at(i).angle, -PI_F);
    EXPECT_LE(at(i).angle, PI_F);
  }
  // A spaced stamp with the cursor on the decal steps the way the last one went, never NaN.
  k.orientation = DECAL_FLOW;
  ASSERT_EQ(decal_stamp_copy(k, 1, at(current).x, at(current).z), 1);
  EXPECT_FALSE(std::isnan(at(current).x));
  EXPECT_FALSE(std::isnan(at(current).angle));

  decal_list_free(ground.get());
  current = 0;
  EXPECT_EQ(decal_pick_at(k, 1.0f, 1.0f), DECAL_DRAG_STAMP);
  EXPECT_EQ(decal_stamp_copy(k, 0, 1.0f, 1.0f), 0);
  decal_erase_at(k, 10.0f, 1.0f, 1.0f);
  decal_select_near(k, 10.0f, 0, 1.0f, 1.0f);
  EXPECT_EQ(selection.count, 0);
}
