// The editor's keys and panel through the frame loop's doors: tools chosen by keys and buttons, the status line,
// the panel taking keys away from the map, panning and zooming.
#include <cmath>
#include <string>

#include "editor_fixture.h"
#include "terrain/terrain_height.h"
#include "track/billboards.h"
#include "track/statues.h"
#include "track/timing_gates.h"

namespace {

using EditorKeys = EditorTest;

TEST_F(EditorKeys, StartsOnRaiseWithOneSnapshotAndTheViewCentred) {
  const editor_state_record& e = editor_state;
  EXPECT_EQ(e.terrain, &terrain_instance);
  EXPECT_EQ(e.tool, TOOL_RAISE);
  EXPECT_EQ(e.undo_count, 1);
  EXPECT_EQ(e.dirty, 0);
  EXPECT_STREQ(e.status, "OK");
  EXPECT_FLOAT_EQ(e.view_centre[0], terrain_instance.terrain_size / 2);
  EXPECT_FLOAT_EQ(e.view_centre[1], terrain_instance.terrain_size / 2);
  EXPECT_EQ(e.selected_gate, -1);
  EXPECT_EQ(e.selected_billboard, first_editable_billboard);  // never a dirt particle's billboard
  EXPECT_EQ(e.selected_statue, first_editable_statue);        // nor a start gate
  EXPECT_LT(e.line_anchor[0], 0);
}

TEST_F(EditorKeys, NumberKeysChooseTheirTools) {
  const int32_t expected[9] = {TOOL_SMOOTH, TOOL_SNAP, TOOL_GRADIENT_LINEAR_PAINT, TOOL_GRADIENT_LINEAR_ADD,
                               TOOL_GRADIENT_RADIAL_PAINT, TOOL_GRADIENT_RADIAL_ADD, TOOL_GRADIENT_PLACEMENT,
                               TOOL_GRADIENT_EDIT, TOOL_TIMING_GATE};
  for (int k = 0; k < 9; ++k) {
    EXPECT_EQ(type('1' + k), 1);
    EXPECT_EQ(editor_state.tool, expected[k]) << "key " << char('1' + k);
    EXPECT_STREQ(editor_state.status, "OK");
  }
  // The same tool again leaves the key's own status.
  EXPECT_EQ(type('9'), 1);
  EXPECT_STREQ(editor_state.status, "Pressed 0x39 ('9')");
}

TEST_F(EditorKeys, StatusShowsTypedCodesUntilAnActionReplacesIt) {
  EXPECT_EQ(type('q'), 0);  // no key of the editor: the frame loop gets it
  EXPECT_STREQ(editor_state.status, "Pressed 0x71 ('q')");
  EXPECT_EQ(type(1), 0);
  EXPECT_STREQ(editor_state.status, "Pressed 0x01");
  EXPECT_EQ(editor_key(5000, 1), 0);  // a named key's code leaves the status alone
  EXPECT_STREQ(editor_state.status, "Pressed 0x01");
  EXPECT_EQ(editor_key(9, 1), 0);  // Tab is never the editor's
}

TEST_F(EditorKeys, PanelButtonsChooseToolsAndTakeKeysFromTheMap) {
  draw();
  mouse_on_widget(TOOL_BILLBOARDS);
  EXPECT_EQ(tap(menu_keys.cursor_left), 0);  // a press on a widget reaches the frame loop too
  EXPECT_EQ(editor_state.tool, TOOL_BILLBOARDS);
  EXPECT_EQ(editor_state.held, 0);
  // Over the panel the number keys, Backspace and 'p' go to the hovered widget only.
  for (int32_t code : {int32_t('2'), int32_t(8), int32_t('p'), int32_t('=')}) EXPECT_EQ(type(code), 1);
  EXPECT_EQ(editor_state.tool, TOOL_BILLBOARDS);
  EXPECT_FLOAT_EQ(float(editor_widgets.zoom.value), 1.0f);
  EXPECT_FALSE(std::filesystem::exists(track_folder + "track.pov"));
  // The panel's background is the invisible "dummy": a click there neither edits nor acts.
  mouse_at(5, EDITOR_TEST_HEIGHT - 5);
  editor_tool_tick[TOOL_BILLBOARDS] = test_raise_tick;
  EXPECT_EQ(tap(menu_keys.cursor_left), 0);
  EXPECT_EQ(editor_state.hovered_widget, PANEL_DUMMY);
  EXPECT_EQ(editor_state.dirty, 0);
}

TEST_F(EditorKeys, ButtonsOfOtherToolsAreHiddenFromTheMouse) {
  draw();
  EXPECT_EQ(editor_panel[PANEL_SET_SWITCH]->x0, -1);  // hidden while the tool is Raise
  type('9');
  draw();
  mouse_on_widget(PANEL_SET_SWITCH);
  const int32_t x = mouse_position[0], y = mouse_position[1];
  editor_hover_test();
  EXPECT_EQ(editor_state.hovered_widget, PANEL_SET_SWITCH);
  mouse_at(700, 400);  // keys over a widget are the widget's: the map's number key needs the mouse on the map
  type('1');
  EXPECT_EQ(editor_state.tool, TOOL_SMOOTH);
  draw();
  mouse_at(x, y);
  editor_hover_test();
  EXPECT_NE(editor_state.hovered_widget, PANEL_SET_SWITCH);
}

TEST_F(EditorKeys, ZoomAndStrengthKeysKeepTheirLimits) {
  for (int i = 0; i < 20; ++i) type('=');
  EXPECT_DOUBLE_EQ(editor_widgets.zoom.value, 11.0);  // past the slider's maximum of 8
  for (int i = 0; i < 40; ++i) type('-');
  EXPECT_DOUBLE_EQ(editor_widgets.zoom.value, -3.0);
  for (int i = 0; i < 20; ++i) type(']');
  EXPECT_DOUBLE_EQ(editor_widgets.strength.value, 5.0);
  for (int i = 0; i < 60; ++i) type('[');
  EXPECT_DOUBLE_EQ(editor_widgets.strength.value, -5.0);
}

TEST_F(EditorKeys, ArrowsPanAQuarterOfTheViewAndTheRightButtonDrags) {
  const float size = terrain_instance.terrain_size;
  editor_widgets.zoom.value = 2;
  const float d = size / 4 * 0.25f;
  const float x0 = editor_state.view_centre[0], z0 = editor_state.view_centre[1];
  struct step {
    int32_t code;
    float dx, dz;
  };
  for (const step& s : {step{menu_keys.left, -d, 0}, step{menu_keys.down, 0, d}, step{menu_keys.right, d, 0},
                        step{menu_keys.up, 0, -d}}) {
    const float x = editor_state.view_centre[0], z = editor_state.view_centre[1];
    EXPECT_EQ(tap(s.code), 1);
    EXPECT_FLOAT_EQ(editor_state.view_centre[0], x + s.dx);
    EXPECT_FLOAT_EQ(editor_state.view_centre[1], z + s.dz);
  }
  EXPECT_FLOAT_EQ(editor_state.view_centre[0], x0);
  EXPECT_FLOAT_EQ(editor_state.view_centre[1], z0);

  // Dragging with the right button moves the map with the mouse: the point under it stays under it.
  mouse_at(600, 400);
  float gx, gz;
  editor_screen_to_map(600, 400, &gx, &gz);
  EXPECT_EQ(editor_key(menu_keys.cursor_right, 1), 1);
  mouse_at(700, 350);
  ticks(1);
  float hx, hz;
  editor_screen_to_map(700, 350, &hx, &hz);
  EXPECT_NEAR(hx, gx, 1e-3);
  EXPECT_NEAR(hz, gz, 1e-3);
  EXPECT_EQ(editor_key(menu_keys.cursor_right, 0), 1);
  mouse_at(300, 300);
  ticks(1);
  editor_screen_to_map(700, 350, &hx, &hz);
  EXPECT_NEAR(hx, gx, 1e-3);  // released: no more panning
}

TEST_F(EditorKeys, ScreenToMapFollowsTheZoom) {
  const float size = terrain_instance.terrain_size;
  float x, z;
  for (double zoom : {-3.0, 0.0, 1.0, 8.0}) {
    editor_widgets.zoom.value = zoom;
    editor_screen_to_map(EDITOR_TEST_WIDTH / 2, 0, &x, &z);
    EXPECT_FLOAT_EQ(z, size / 2 - size / std::exp2(float(zoom)) / 2) << zoom;  // the window height shows size/2^Zoom
    EXPECT_FLOAT_EQ(x, size / 2);
    EXPECT_GE(symbol_unit(), 1.0f);
  }
}

TEST_F(EditorKeys, PacedToolsActOnTheFirstTickAndThenEvery32nd) {
  static int calls = 0;
  editor_tool_tick[TOOL_RAISE] = [] { ++calls; };
  editor_tool_tick[TOOL_SNAP] = [] { ++calls; };
  editor_tool_tick[TOOL_TIMING_GATE] = [] { ++calls; };
  struct pace {
    int32_t tool;
    int expected;  // calls in 65 ticks
  };
  for (const pace& p : {pace{TOOL_RAISE, 3}, pace{TOOL_SNAP, 5}, pace{TOOL_TIMING_GATE, 65}}) {
    calls = 0;
    editor_state.tool = p.tool;
    editor_key(menu_keys.cursor_left, 1);
    ticks(65);
    editor_key(menu_keys.cursor_left, 0);
    ticks(40);  // released: nothing more
    EXPECT_EQ(calls, p.expected) << editor_tool_names[p.tool];
  }
}

TEST_F(EditorKeys, LineAnchorTogglesAndAStrokeReleaseClearsIt) {
  mouse_at(600, 300);
  EXPECT_EQ(type('l'), 1);
  float x, z;
  editor_screen_to_map(600, 300, &x, &z);
  EXPECT_FLOAT_EQ(editor_state.line_anchor[0], x);
  EXPECT_FLOAT_EQ(editor_state.line_anchor[1], z);
  type('l');
  EXPECT_FLOAT_EQ(editor_state.line_anchor[0], -1);
  type('l');
  tap(menu_keys.cursor_left);  // a press and release on the map with Raise
  EXPECT_FLOAT_EQ(editor_state.line_anchor[0], -1);
  EXPECT_FLOAT_EQ(editor_state.line_anchor[1], -1);
  editor_state.tool = TOOL_TIMING_GATE;  // tools without straight strokes leave it alone
  EXPECT_EQ(type('l'), 1);
  EXPECT_FLOAT_EQ(editor_state.line_anchor[0], -1);
}

TEST_F(EditorKeys, GatePickCatchesCentreTipAndHalfDisc) {
  ASSERT_GT(timing_gate_count, 1);
  editor_state.tool = TOOL_TIMING_GATE;
  editor_widgets.zoom.value = 4;
  const timing_gate& g = timing_gate_table[1];
  editor_state.view_centre[0] = g.position[0];
  editor_state.view_centre[1] = g.position[2];
  const float len = std::hypot(g.direction[0], g.direction[2]);
  const float ux = g.direction[0] / len, uz = g.direction[2] / len;
  struct pick {
    float x, z;
    int32_t gate, part;
  };
  const float r = g.radius;
  for (const pick& p : {pick{g.position[0], g.position[2], 1, 1},
                        pick{g.position[0] + ux * r, g.position[2] + uz * r, 1, 2},
                        pick{g.position[0] + ux * r * 0.5f, g.position[2] + uz * r * 0.5f, 1, 0},
                        pick{g.position[0] - ux * r * 0.5f, g.position[2] - uz * r * 0.5f, -1, 0}}) {
    mouse_at_map(p.x, p.z);
    tap(menu_keys.cursor_left);
    EXPECT_EQ(editor_state.selected_gate, p.gate) << p.x << " " << p.z;
    EXPECT_EQ(editor_state.drag_part, p.part);
  }
}

}  // namespace

namespace {

using EditorBillboards = EditorTest;

TEST_F(EditorBillboards, ClicksCycleThroughNearOnesCopyElsewhereAndDeleteOnlyEditableOnes) {
  ASSERT_GT(billboard_table.count, first_editable_billboard + 1);
  editor_state.tool = TOOL_BILLBOARDS;
  editor_widgets.zoom.value = 4;
  // Two billboards on one spot: clicks there alternate between them.
  const int32_t a = first_editable_billboard;
  billboard& first = array_get<billboard>(&billboard_table, a);
  first.height_offset = 2.5f;
  const int32_t b = billboard_add(first.x, 1.0f, first.z, 10, 0.5f, "@trees/pine.png");
  ASSERT_GT(b, a);
  const billboard spot = array_get<billboard>(&billboard_table, a);
  editor_state.view_centre[0] = spot.x;
  editor_state.view_centre[1] = spot.z;
  editor_state.selected_billboard = a;
  mouse_at_map(spot.x, spot.z);
  tap(menu_keys.cursor_left);
  EXPECT_EQ(editor_state.selected_billboard, b);
  EXPECT_DOUBLE_EQ(editor_widgets.billboard_height.value, 1.0);
  tap(menu_keys.cursor_left);
  EXPECT_EQ(editor_state.selected_billboard, a);
  EXPECT_DOUBLE_EQ(editor_widgets.billboard_height.value, 2.5);
  EXPECT_EQ(editor_state.placed_billboard, -1);

  // Away from every billboard a click copies the selected one there, colour and all.
  const int32_t count = billboard_table.count;
  mouse_at_map(spot.x + 30, spot.z + 20);
  tap(menu_keys.cursor_left);
  ASSERT_EQ(billboard_table.count, count + 1);
  EXPECT_EQ(editor_state.placed_billboard, count);
  EXPECT_EQ(editor_state.selected_billboard, a);
  const billboard& copy = array_get<billboard>(&billboard_table, count);
  EXPECT_NEAR(copy.x, spot.x + 30, 0.5f);
  EXPECT_EQ(copy.size, spot.size);
  EXPECT_EQ(copy.height_offset, spot.height_offset);
  EXPECT_EQ(std::memcmp(copy.colour, spot.colour, 3), 0);

  // 'x' removes the one under the cursor; a dirt particle's billboard is never picked, copied or removed.
  EXPECT_EQ(type('x'), 1);
  EXPECT_EQ(billboard_table.count, count);
  billboard& particle = array_get<billboard>(&billboard_table, 0);
  particle.x = spot.x + 60;
  particle.z = spot.z;
  editor_state.selected_billboard = 0;
  mouse_at_map(particle.x, particle.z);
  tap(menu_keys.cursor_left);
  EXPECT_EQ(editor_state.selected_billboard, 0);
  EXPECT_EQ(billboard_table.count, count);  // no copy of a particle's billboard either
  type('x');
  type(127);
  EXPECT_EQ(billboard_table.count, count);
}

TEST_F(EditorBillboards, HeightSliderLiftsTheSelectedBillboard) {
  editor_state.tool = TOOL_BILLBOARDS;
  editor_state.selected_billboard = first_editable_billboard;
  draw();
  mouse_on_widget(PANEL_BILLBOARD_HEIGHT);
  editor_hover_test();
  ASSERT_EQ(editor_state.hovered_widget, PANEL_BILLBOARD_HEIGHT);
  tap(menu_keys.right);
  const billboard& b = array_get<billboard>(&billboard_table, first_editable_billboard);
  EXPECT_FLOAT_EQ(b.height_offset, float(editor_widgets.billboard_height.value));
  EXPECT_GT(b.height_offset, 0);
  EXPECT_FLOAT_EQ(b.y, terrain_height_at(&terrain_instance, b.x, b.z) + b.height_offset);
}

}  // namespace
