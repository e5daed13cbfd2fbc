// The editor view of "rabbithill" drawn under Xvfb: the top view, the panel with the tool's rows and the status
// line, and the markers of the timing gates and statues; its pictures are kept in test-outputs.
#include <vector>

#include "editor/editor_files.h"
#include "editor_fixture.h"
#include "track/statues.h"
#include "track/timing_gates.h"

namespace {

using EditorView = EditorTest;

// The pixel at window (x, y) with y from the top.
const uint8_t* pixel(const std::vector<uint8_t>& p, int x, int y) {
  return &p[(size_t(EDITOR_TEST_HEIGHT - 1 - y) * EDITOR_TEST_WIDTH + size_t(x)) * 3];
}

// Frames of the view until the ground blocks around the cursor are composed.
void settle() {
  for (int i = 0; i < 24; ++i) editor_draw();
}

TEST_F(EditorView, TimingGatesWithThePanel) {
  type('9');
  editor_state.selected_gate = 0;
  editor_state.view_centre[0] = timing_gate_table[0].position[0] + 30;  // the start, its gates and statues
  editor_state.view_centre[1] = timing_gate_table[0].position[2] - 40;
  editor_widgets.zoom.value = 2.5;
  mouse_at(700, 450);
  settle();
  const std::vector<uint8_t> p = save_picture("editor_view_gates");
  // The panel darkens the left strip; the map beyond it is not black.
  const uint8_t* panel = pixel(p, 100, EDITOR_TEST_HEIGHT - 40);
  const uint8_t* map = pixel(p, 800, EDITOR_TEST_HEIGHT - 40);
  EXPECT_LT(int(panel[0]) + panel[1] + panel[2], int(map[0]) + map[1] + map[2]);
  EXPECT_GT(int(map[0]) + map[1] + map[2], 60);
  // The selected button and the drawn rows have their rectangles; the gate rows are shown for this tool.
  EXPECT_GT(editor_panel[TOOL_TIMING_GATE]->x1, 0);
  EXPECT_GT(editor_panel[PANEL_CLEAR_SWITCH]->x1, 0);
  EXPECT_EQ(editor_panel[PANEL_TILE]->x0, -1);
}

TEST_F(EditorView, EveryToolDrawsItsOverlay) {
  editor_gradient_add(300, 300, 500, 420);
  gradient& g = array_get<gradient>(&editor_state.gradients, 0);
  const profile_point points[3] = {{0, 0}, {80, 20}, {150, 0}};
  const uint8_t types[3] = {1, 0, 0};
  for (int k = 0; k < 3; ++k) {
    array_append(&g.points, &points[k]);
    array_append(&g.types, &types[k]);
  }
  editor_state.selected_point = 1;
  mouse_at(650, 420);
  for (int32_t tool = 0; tool < EDITOR_TOOL_COUNT; ++tool) {
    editor_state.tool = tool;
    if (tool == TOOL_RAISE) {  // a straight stroke from here to where the mouse goes: capsules
      type('l');
      mouse_at(820, 300);
    }
    if (tool == TOOL_STATUES) {  // the hay bales of the first bend, close up
      editor_state.view_centre[0] = 200;
      editor_state.view_centre[1] = 160;
      editor_widgets.zoom.value = 4;
      editor_state.selected_statue = first_editable_statue;
      settle();
    }
    draw();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << editor_tool_names[tool];
    if (tool == TOOL_RAISE) {
      save_picture("editor_view_brush");
      type('l');
      mouse_at(650, 420);
    }
    if (tool == TOOL_GRADIENT_EDIT) save_picture("editor_view_gradient");
    if (tool == TOOL_STATUES) save_picture("editor_view_statues");
  }
}

}  // namespace
