// The undo ring: strokes become snapshots when they end, Backspace steps back through at most seven of them, and
// a commit after an undo takes the slot the undo gave up.
#include <cstring>
#include <vector>

#include "editor/editor_tool_work.h"
#include "editor_fixture.h"

namespace {

class EditorUndo : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    editor_tool_tick[TOOL_RAISE] = test_raise_tick;
  }
  static std::vector<float> heights() {
    const terrain_record& t = terrain_instance;
    return std::vector<float>(t.heights, t.heights + size_t(t.grid_side) * t.grid_side);
  }
  // One stroke of the stand-in brush at window pixel (x, y): press, one acting tick, release.
  static void stroke(int32_t x, int32_t y) {
    mouse_at(x, y);
    editor_key(menu_keys.cursor_left, 1);
    ticks(1);
    editor_key(menu_keys.cursor_left, 0);
  }
};

TEST_F(EditorUndo, NothingToUndoRightAfterLoading) {
  const std::vector<float> loaded = heights();
  EXPECT_EQ(type(8), 1);
  EXPECT_STREQ(editor_state.status, "No more undo levels!");
  EXPECT_EQ(heights(), loaded);
}

TEST_F(EditorUndo, OneStrokeUndoesToTheLoadedTerrain) {
  const std::vector<float> loaded = heights();
  stroke(600, 400);
  const std::vector<float> raised = heights();
  ASSERT_NE(raised, loaded);
  EXPECT_EQ(editor_state.undo_count, 2);
  EXPECT_EQ(std::memcmp(editor_state.working_heights, raised.data(), raised.size() * sizeof(float)), 0);
  const int32_t stamp = terrain_instance.modification_counter;
  EXPECT_EQ(type(8), 1);
  EXPECT_STREQ(editor_state.status, "Undo!");
  EXPECT_EQ(heights(), loaded);
  EXPECT_EQ(std::memcmp(editor_state.working_heights, loaded.data(), loaded.size() * sizeof(float)), 0);
  EXPECT_EQ(terrain_instance.modification_counter, stamp + 1);
  type(8);
  EXPECT_STREQ(editor_state.status, "No more undo levels!");
}

TEST_F(EditorUndo, NineStrokesLeaveSevenUndosAndTheOldestIsLost) {
  std::vector<std::vector<float>> states = {heights()};
  for (int i = 0; i < 9; ++i) {
    stroke(300 + 60 * i, 300 + 20 * i);
    states.push_back(heights());
  }
  EXPECT_EQ(editor_state.undo_count, EDITOR_UNDO_LEVELS);
  for (int k = 1; k <= 7; ++k) {
    type(8);
    EXPECT_STREQ(editor_state.status, "Undo!") << k;
    EXPECT_EQ(heights(), states[size_t(9 - k)]) << "after undo " << k;
  }
  type(8);
  EXPECT_STREQ(editor_state.status, "No more undo levels!");
  EXPECT_EQ(heights(), states[2]);  // the loaded terrain and the first stroke's are gone
}

TEST_F(EditorUndo, EditsBetweenUndosBecomeSnapshotsInThePlaceOfTheUndoneOnes) {
  const std::vector<float> loaded = heights();
  stroke(400, 400);
  stroke(500, 400);
  type(8);  // back to the first stroke
  const std::vector<float> first = heights();
  stroke(700, 500);  // a new branch
  const std::vector<float> branch = heights();
  // A change not yet committed (an edit whose stroke has not ended) is committed by the undo before it steps back.
  test_raise_tick();
  type(8);
  EXPECT_EQ(heights(), branch);
  type(8);
  EXPECT_EQ(heights(), first);
  type(8);
  EXPECT_EQ(heights(), loaded);
  type(8);
  EXPECT_STREQ(editor_state.status, "No more undo levels!");
}

TEST_F(EditorUndo, ToolChangesAndTheUKeyCommitPendingChanges) {
  test_raise_tick();
  EXPECT_EQ(editor_state.dirty, 1);
  type('u');
  EXPECT_EQ(editor_state.dirty, 0);
  EXPECT_EQ(editor_state.undo_count, 2);
  EXPECT_STREQ(editor_state.status, "OK");
  test_raise_tick();
  type('3');  // another tool
  EXPECT_EQ(editor_state.undo_count, 3);
  type('3');  // the same tool: nothing pending, nothing taken
  EXPECT_EQ(editor_state.undo_count, 3);
}

}  // namespace

namespace {

using EditorUndoRealTools = EditorTest;

// Strokes of the real brushes, one after another, each undone in turn back to the loaded terrain.
TEST_F(EditorUndoRealTools, BrushStrokesUndoOneByOne) {
  editor_tool_work_install();
  const terrain_record& t = terrain_instance;
  auto heights = [&] { return std::vector<float>(t.heights, t.heights + size_t(t.grid_side) * t.grid_side); };
  struct edit {
    int32_t tool;
    int32_t x, y;
  };
  std::vector<std::vector<float>> states = {heights()};
  for (const edit& s : {edit{TOOL_RAISE, 600, 400}, edit{TOOL_LOWER, 650, 420}, edit{TOOL_SMOOTH, 620, 380},
                        edit{TOOL_SNAP, 700, 300}, edit{TOOL_SMUDGE, 500, 500}}) {
    editor_state.tool = s.tool;
    mouse_at(s.x, s.y);
    editor_key(menu_keys.cursor_left, 1);
    for (int i = 0; i < 40; ++i) {
      if (s.tool == TOOL_SMUDGE) mouse_at(s.x + i, s.y);
      editor_update();
    }
    editor_key(menu_keys.cursor_left, 0);
    EXPECT_NE(heights(), states.back()) << editor_tool_names[s.tool];
    states.push_back(heights());
  }
  for (size_t k = states.size() - 1; k > 0; --k) {
    type(8);
    EXPECT_STREQ(editor_state.status, "Undo!");
    EXPECT_EQ(heights(), states[k - 1]) << "undo to state " << k - 1;
  }
  type(8);
  EXPECT_STREQ(editor_state.status, "No more undo levels!");
}

}  // namespace
