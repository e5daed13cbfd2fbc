// The tools at work on "rabbithill" through the editor's keys and ticks: a brush stroke, a new ramp shaped in the
// profile graph and painted into the ground, grass painted over the dirt; each undone where undo reaches, saved and
// read back; pictures of each in test-outputs.
#include <cmath>
#include <vector>

#include "editor/editor_gradient.h"
#include "editor/editor_tool_work.h"
#include "editor_fixture.h"
#include "terrain/decals.h"
#include "terrain/ground_synth.h"
#include "track/statues.h"

namespace {

class EditorToolWork : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    editor_tool_work_install();
  }
  static std::vector<float> heights() {
    const terrain_record& t = terrain_instance;
    return std::vector<float>(t.heights, t.heights + size_t(t.grid_side) * t.grid_side);
  }
  static float vertex(int64_t x, int64_t z) { return terrain_instance.heights[z * terrain_instance.grid_side + x]; }
  static void choose_tool(int32_t tool) {
    undo_commit();
    editor_state.tool = tool;
  }
  // Press at map point (x, z), n ticks held, release.
  static void stroke_at(float x, float z, int n = 1) {
    mouse_at_map(x, z);
    editor_key(menu_keys.cursor_left, 1);
    ticks(n);
    editor_key(menu_keys.cursor_left, 0);
  }
  // Frames as the frame loop runs them: the terrain's upkeep after the ticks, then the view.
  static void draw_frames(int n) {
    for (int i = 0; i < n; ++i) {
      terrain_upkeep(&terrain_instance);
      draw();
    }
  }
};

}  // namespace

TEST_F(EditorToolWork, BrushStrokeUndoneSavedAndReadBack) {
  terrain_record& t = terrain_instance;
  const std::vector<float> loaded = heights();
  const float cs = t.cell_size;
  const float cx = 0.5f * t.terrain_size + 20.0f * cs, cz = 0.5f * t.terrain_size - 10.0f * cs;
  const int64_t vx = std::lround(cx / cs), vz = std::lround(cz / cs);
  choose_tool(TOOL_RAISE);
  stroke_at(cx, cz, 65);  // three acting ticks on one spot: no vertex moves beyond one application
  const float a = editor_actual_strength();
  ASSERT_EQ(a, 8.0f);
  EXPECT_EQ(vertex(vx, vz), loaded[size_t(vz * t.grid_side + vx)] + a);
  const int64_t far = std::lround(editor_brush_radius() / cs) + 2;
  EXPECT_EQ(vertex(vx + far, vz), loaded[size_t(vz * t.grid_side + vx + far)]);
  EXPECT_STREQ(editor_state.status, "OK");
  EXPECT_EQ(editor_state.undo_count, 2);
  draw_frames(20);
  save_picture("editor_tools_brush_stroke");

  type(8);  // Backspace
  EXPECT_STREQ(editor_state.status, "Undo!");
  EXPECT_EQ(heights(), loaded);

  stroke_at(cx, cz);
  const float raised = vertex(vx, vz);
  type('s');
  EXPECT_STREQ(editor_state.status, "Saved!");
  ASSERT_EQ(reload(), 1);
  EXPECT_NEAR(vertex(vx, vz), raised, 1e-3f);
  EXPECT_NEAR(vertex(vx, vz), loaded[size_t(vz * t.grid_side + vx)] + a, 1e-3f);
}

TEST_F(EditorToolWork, NewRampShapedAndPaintedIntoTheGround) {
  terrain_record& t = terrain_instance;
  // "New Gradient" lays 50 units from the view centre along +x.
  type('7');
  draw();
  mouse_on_widget(PANEL_NEW_GRADIENT);
  tap(menu_keys.cursor_left);
  ASSERT_EQ(editor_state.gradients.count, 1);
  const gradient& g = array_get<gradient>(&editor_state.gradients, 0);
  const float x0 = g.x0, z0 = g.z0;
  EXPECT_EQ(g.x1, x0 + 50.0f);

  // In the profile graph a press between the two points adds one, dragged up to 6 feet at 25. (Keys reach the
  // tools only with the mouse off the panel.)
  mouse_at_map(x0, z0);
  type('8');
  mouse_at_map(x0 + 25.0f, z0 - 3.0f);
  editor_key(menu_keys.cursor_left, 1);
  mouse_at_map(x0 + 25.0f, z0 - 6.0f);
  ticks(1);
  editor_key(menu_keys.cursor_left, 0);
  const gradient& shaped = array_get<gradient>(&editor_state.gradients, 0);
  ASSERT_EQ(shaped.points.count, 3);
  const profile_point top = array_get<profile_point>(&shaped.points, 1);
  EXPECT_NEAR(top.distance, 25.0f, 1.0f);
  EXPECT_NEAR(top.height, 6.0f, 1.0f);
  draw_frames(1);
  save_picture("editor_tools_ramp_profile");

  // Added with Strength 3 the ramp stands on the ground at once near the stroke.
  type('4');
  const std::vector<float> before = heights();
  stroke_at(x0 + 25.0f, z0);
  const float cs = t.cell_size;
  const int64_t vz = std::lround(z0 / cs);
  for (int64_t k = -4; k <= 4; ++k) {
    const int64_t vx = std::lround((x0 + 25.0f) / cs) + k;
    const float want = before[size_t(vz * t.grid_side + vx)] + gradient_linear_height(&shaped, float(vx) * cs, float(vz) * cs);
    EXPECT_NEAR(vertex(vx, vz), want, 1e-4f) << k;
  }
  const int64_t px = std::lround((x0 + top.distance) / cs);
  const float peak = vertex(px, vz);
  EXPECT_GT(peak, before[size_t(vz * t.grid_side + px)] + 5.0f);
  draw_frames(20);
  save_picture("editor_tools_new_ramp");

  type('s');
  ASSERT_EQ(reload(), 1);
  ASSERT_EQ(editor_state.gradients.count, 1);
  EXPECT_EQ(array_get<gradient>(&editor_state.gradients, 0).points.count, 3);
  EXPECT_NEAR(vertex(px, vz), peak, 1e-3f);
}

TEST_F(EditorToolWork, DirtPaintedOverTheGrassWithItsRim) {
  terrain_record& t = terrain_instance;
  const int64_t n = terrain_map_side(&t);
  // A square of grass (tile 1) whose 9 x 9 neighbourhood is grass too, with the track a few squares away.
  auto all = [&](int64_t x, int64_t z, int64_t r, int tile) {
    for (int64_t j = -r; j <= r; ++j)
      for (int64_t i = -r; i <= r; ++i)
        if (t.tile_map[(z + j) * n + x + i] != tile) return false;
    return true;
  };
  int64_t sx = -1, sz = -1;
  for (int64_t z = n / 4; z < 3 * n / 4 && sx < 0; ++z)
    for (int64_t x = n / 4; x < 3 * n / 4 && sx < 0; ++x)
      if (all(x, z, 4, 1) && !all(x, z, 10, 1)) sx = x, sz = z;
  ASSERT_GE(sx, 0);
  const float cs = t.cell_size;
  const float cx = float(2 * sx + 1) * cs, cz = float(2 * sz + 1) * cs;
  editor_state.view_centre[0] = cx;
  editor_state.view_centre[1] = cz;
  editor_widgets.zoom.value = 3;
  choose_tool(TOOL_TILEMAP_EDIT);
  editor_widgets.tile.value = 0;  // dirt
  stroke_at(cx, cz);

  EXPECT_EQ(t.tile_map[sz * n + sx], 0);
  // Along the row through the middle: dirt inside, then the dirt-grass transition with dirt at its low-x corners
  // (grass, the second class, at the high-x corners 4 and 1), then grass.
  int64_t edge = sx;
  while (t.tile_map[sz * n + edge + 1] == 0) ++edge;
  EXPECT_GE(edge, sx + 1);
  EXPECT_EQ(t.tile_codes[t.tile_map[sz * n + edge + 1]], (0 << 16) | (1 << 8) | 5);
  EXPECT_EQ(t.tile_map[sz * n + edge + 2], 1);
  // Above the middle: the transition with dirt at its high-z corners.
  int64_t top = sz;
  while (t.tile_map[(top - 1) * n + sx] == 0) --top;
  EXPECT_EQ(t.tile_codes[t.tile_map[(top - 1) * n + sx]], (0 << 16) | (1 << 8) | 12);
  EXPECT_EQ(t.heights_changed, 1);
  draw_frames(20);
  save_picture("editor_tools_painted_tiles");

  const std::vector<uint8_t> painted(t.tile_map, t.tile_map + n * n);
  type('s');
  ASSERT_EQ(reload(), 1);
  EXPECT_EQ(std::vector<uint8_t>(terrain_instance.tile_map, terrain_instance.tile_map + n * n), painted);
}

TEST_F(EditorToolWork, StatueAndDecalEditsKeptBySave) {
  ASSERT_GT(statue_table.count, first_editable_statue);
  const int32_t statues = statue_table.count;
  const statue first = array_get<statue>(&statue_table, first_editable_statue);
  editor_state.view_centre[0] = first.x;
  editor_state.view_centre[1] = first.z;
  choose_tool(TOOL_STATUES);
  // Press on the statue, drag it 12 feet along +x, release; then 'd' copies it to the cursor further on.
  mouse_at_map(first.x, first.z);
  editor_key(menu_keys.cursor_left, 1);
  EXPECT_EQ(editor_state.selected_statue, first_editable_statue);
  EXPECT_EQ(editor_state.drag_part, 1);
  mouse_at_map(first.x + 12.0f, first.z);
  ticks(2);
  editor_key(menu_keys.cursor_left, 0);
  const statue moved = array_get<statue>(&statue_table, first_editable_statue);
  EXPECT_NEAR(moved.x, first.x + 12.0f, 1.0f);
  mouse_at_map(first.x + 30.0f, first.z + 5.0f);
  type('d');
  ASSERT_EQ(statue_table.count, statues + 1);
  const statue copy = array_get<statue>(&statue_table, statues);
  EXPECT_EQ(copy.model_name, first.model_name);

  // A press on empty ground with the Decals tool stamps a copy of the current decal there.
  ASSERT_GT(terrain_instance.decals.count, 0);
  const int32_t decals = terrain_instance.decals.count;
  choose_tool(TOOL_DECALS);
  editor_state.current_decal = 0;
  mouse_at_map(first.x - 30.0f, first.z - 20.0f);
  editor_key(menu_keys.cursor_left, 1);
  editor_key(menu_keys.cursor_left, 0);
  ASSERT_EQ(terrain_instance.decals.count, decals + 1);
  const decal stamped = array_get<decal>(&terrain_instance.decals, editor_state.current_decal);

  type('s');
  ASSERT_EQ(reload(), 1);
  ASSERT_EQ(statue_table.count, statues + 1);
  EXPECT_NEAR(array_get<statue>(&statue_table, first_editable_statue).x, moved.x, 1e-3f);
  EXPECT_NEAR(array_get<statue>(&statue_table, statues).z, copy.z, 1e-3f);
  ASSERT_EQ(terrain_instance.decals.count, decals + 1);
  bool found = false;
  for (int32_t i = 0; i < terrain_instance.decals.count; ++i) {
    const decal& d = array_get<decal>(&terrain_instance.decals, i);
    found |= std::fabs(d.x - stamped.x) < 1e-3f && std::fabs(d.z - stamped.z) < 1e-3f;
  }
  EXPECT_TRUE(found);
}
