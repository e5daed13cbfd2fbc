// The editor state, the panel's widget records and their list, the view's conversions and the undo ring.
#include "editor/editor_state.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "shell/ui.h"
#include "terrain/terrain.h"
#include "terrain/terrain_shading.h"

namespace {

// Keeps the editor's panel widgets with their starting values, converts window pixels to map
// positions, and steps the terrain back through a ring of snapshots. The conversions and brush
// sizes derive from the map height visible in the window, so a change of the Zoom slider reaches
// them at once. Tools change the terrain and set the dirty mark; undo_commit then copies the
// terrain into the ring and into the working heights, and editor_undo commits pending edits before
// it restores the snapshot before the newest. The snapshot buffers must already be allocated,
// since the ring code here only copies into them.
const char* const SUBMODE_ITEMS[] = {"Assign", "Raise Only", "Lower Only"};
const char* const SEGMENT_ITEMS[] = {"Line", "Curve"};
const char* const ORIENTATION_ITEMS[] = {"Copy", "Random", "Flow", "Flow2", "Uphill"};
const char* const NO_YES_ITEMS[] = {"No", "Yes"};
const char* const LEVEL_ITEMS[] = {"Top", "Under Current", "Over Current", "Bottom"};

constexpr widget_rect NO_RECT = {0, 0, 0, 0};

// The step comes before the limits in the argument order, unlike the usual value, minimum,
// maximum.
constexpr slider_setting slider(const char* label, double value, double step, double minimum, double maximum) {
  return {label, value, step, minimum, maximum, NO_RECT, 0, 0};
}
constexpr choice_setting choice(const char* label, const char* const* items, int32_t count, int32_t index) {
  return {label, items, count, index, NO_RECT};
}
constexpr button_widget button(const char* label) { return {label, NO_RECT}; }

// One side is widened before the multiplication, so a large grid's cell count is computed in 64
// bits.
int64_t grid_cells(const terrain_record* t) { return int64_t(t->grid_side) * t->grid_side; }

}  // namespace

// Indexed by editor_tool_id. A new tool needs its name here, its button in editor_widgets and its
// rectangle in editor_panel, and PANEL_SUBMODE moves up by one.
const char* const editor_tool_names[EDITOR_TOOL_COUNT] = {
    "Raise", "Lower", "Smooth", "Smudge", "Snap", "Gradient Linear Paint", "Gradient Linear Add",
    "Gradient Radial Paint", "Gradient Radial Add", "Gradient Placement", "Gradient Edit", "Timing Gate",
    "Billboards", "Statues", "Tilemap Edit", "Decals"};

// Filled by position, so the order must follow editor_panel_record, and each choice's count must
// equal the length of its item array.
editor_panel_record editor_widgets = {
    {button("Raise"), button("Lower"), button("Smooth"), button("Smudge"), button("Snap"),
     button("Gradient Linear Paint"), button("Gradient Linear Add"), button("Gradient Radial Paint"),
     button("Gradient Radial Add"), button("Gradient Placement"), button("Gradient Edit"), button("Timing Gate"),
     button("Billboards"), button("Statues"), button("Tilemap Edit"), button("Decals")},
    choice("SubMode", SUBMODE_ITEMS, 3, 0),
    button("Save"),
    slider("Zoom", 1, 0.125, -3, 8),
    slider("Strength", 3, 0.25, -5, 5),
    slider("Focus", 0.5, 0.03125, 0, 1),
    slider("Radius", 64, 1, 1, 128),
    slider("Spacing", 1, 0.25, 0.25, 1000),
    slider("Height", 0, 0.25, -50, 50),
    button("New Gradient"),
    button("Copy Gradient"),
    choice("Segment Type", SEGMENT_ITEMS, 2, 0),
    slider("Granularity", 0, 0.0625, 0, 1),
    button("Set From Terrain"),
    button("Flatten"),
    button("Set AI Switch Point"),
    button("Clear AI Switch Point"),
    slider("Tile", 0, 1, 0, 255),
    slider("Spacing", 0.75, 0.0625, 0.25, 4),
    choice("Orientation", ORIENTATION_ITEMS, 5, 2),
    choice("Hide different", NO_YES_ITEMS, 2, 0),
    choice("Level", LEVEL_ITEMS, 4, 2),
    button("dummy"),
};

// Entry i must be the widget that editor_panel_index numbers i: the tools take 0 to 15, submode
// 16, dummy 37, and the null ends the list at 38.
widget_rect* const editor_panel[EDITOR_PANEL_WIDGETS + 1] = {
    &editor_widgets.tools[0].rect, &editor_widgets.tools[1].rect, &editor_widgets.tools[2].rect,
    &editor_widgets.tools[3].rect, &editor_widgets.tools[4].rect, &editor_widgets.tools[5].rect,
    &editor_widgets.tools[6].rect, &editor_widgets.tools[7].rect, &editor_widgets.tools[8].rect,
    &editor_widgets.tools[9].rect, &editor_widgets.tools[10].rect, &editor_widgets.tools[11].rect,
    &editor_widgets.tools[12].rect, &editor_widgets.tools[13].rect, &editor_widgets.tools[14].rect,
    &editor_widgets.tools[15].rect, &editor_widgets.submode.rect, &editor_widgets.save.rect,
    &editor_widgets.zoom.rect, &editor_widgets.strength.rect, &editor_widgets.focus.rect,
    &editor_widgets.radius.rect, &editor_widgets.billboard_spacing.rect, &editor_widgets.billboard_height.rect,
    &editor_widgets.new_gradient.rect, &editor_widgets.copy_gradient.rect, &editor_widgets.segment_type.rect,
    &editor_widgets.granularity.rect, &editor_widgets.set_from_terrain.rect, &editor_widgets.flatten.rect,
    &editor_widgets.set_switch.rect, &editor_widgets.clear_switch.rect, &editor_widgets.tile.rect,
    &editor_widgets.decal_spacing.rect, &editor_widgets.orientation.rect, &editor_widgets.hide_different.rect,
    &editor_widgets.level.rect, &editor_widgets.dummy.rect, nullptr};

// Starts zeroed: the null terrain makes undo_commit and editor_undo do nothing, but the selection
// indices hold 0, which is not their "none" value of -1.
editor_state_record editor_state = {};

namespace {

// Map units from the window's top to its bottom. Zoom 0 fits the terrain's whole side, the
// starting zoom 1 half of it, and zoom -3 eight times it. Without a terrain this is 0.
float visible_height() {
  const terrain_record* t = editor_state.terrain;
  float size = t ? t->terrain_size : 0.0f;
  return size / std::exp2(float(editor_widgets.zoom.value));
}

}  // namespace

// Both axes divide by the window height, so a pixel covers the same distance in x and z whatever
// the window's shape. With a height of 800 and 400 map units visible, 200 pixels right of the
// centre adds 100 to x. The height is kept at 1 or more to avoid dividing by zero.
void editor_screen_to_map(float wx, float wy, float* x, float* z) {
  const float w = float(window_size[0] / 2), h = float(window_size[1] > 0 ? window_size[1] : 1);
  const float half_h = float(window_size[1] / 2);
  const float span = visible_height();
  *x = editor_state.view_centre[0] + (wx - w) / h * span;
  *z = editor_state.view_centre[1] + (wy - half_h) / h * span;
}

float editor_map_per_pixel() { return visible_height() / float(window_size[1] > 0 ? window_size[1] : 1); }

float symbol_unit() { return std::max(1.0f, 0.01f * visible_height()); }

// The slider counts window pixels, so the same setting covers more ground when zoomed out: 64
// pixels at 0.5 map units each make a radius of 32.
float editor_brush_radius() { return float(editor_widgets.radius.value) * editor_map_per_pixel(); }

float editor_brush_inner_radius() {
  return float(editor_widgets.radius.value * editor_widgets.focus.value) * editor_map_per_pixel();
}

// The slider range -5..5 becomes a factor from 1/32 to 32; the starting value 3 gives 8.
float editor_actual_strength() { return std::exp2(float(editor_widgets.strength.value)); }

void undo_commit() {
  editor_state_record& e = editor_state;
  const terrain_record* t = e.terrain;
  // Repeated calls without an edit add no snapshot, so the ring holds distinct steps.
  if (!e.dirty || !t || !e.working_heights) return;
  e.dirty = 0;
  const int64_t n = grid_cells(t);
  // From here on the next stroke starts from the edited terrain instead of the heights before the
  // edit.
  std::memcpy(e.working_heights, t->heights, size_t(n) * sizeof(float));
  undo_snapshot& s = e.undo_ring[e.undo_next];
  std::memcpy(s.heights, t->heights, size_t(n) * sizeof(float));
  if (s.colour && t->shading) std::memcpy(s.colour, t->shading, size_t(n) * 3);
  if (s.second_colour && t->normal_map) std::memcpy(s.second_colour, t->normal_map, size_t(n) * 3);
  e.undo_next = (e.undo_next + 1) % EDITOR_UNDO_LEVELS;
  // Once eight snapshots exist the count stays there and the next commit overwrites the oldest
  // slot.
  e.undo_count = std::min(e.undo_count + 1, EDITOR_UNDO_LEVELS);
}

// With snapshots in slots 0, 1 and 2, undo_next is 3; one undo makes it 2 and restores slot 1. The
// next commit overwrites slot 2, so an undone step cannot be brought back.
int editor_undo() {
  editor_state_record& e = editor_state;
  // An edit not yet in the ring becomes the newest snapshot first; otherwise the step back would
  // lose it together with the edit before it.
  undo_commit();
  terrain_record* t = e.terrain;
  // The last remaining snapshot is the present state itself, so going back takes at least two.
  if (e.undo_count <= 1 || !t) return 0;
  e.undo_count -= 1;
  // Adding the ring size before subtracting keeps the remainder from going negative at slot 0.
  e.undo_next = (e.undo_next + EDITOR_UNDO_LEVELS - 1) % EDITOR_UNDO_LEVELS;
  const int32_t k = (e.undo_next + EDITOR_UNDO_LEVELS - 1) % EDITOR_UNDO_LEVELS;
  const undo_snapshot& s = e.undo_ring[k];
  const int64_t n = grid_cells(t);
  e.dirty = 0;
  std::memcpy(e.working_heights, s.heights, size_t(n) * sizeof(float));
  std::memcpy(t->heights, s.heights, size_t(n) * sizeof(float));
  if (t->shading && s.colour) std::memcpy(t->shading, s.colour, size_t(n) * 3);
  if (t->normal_map && s.second_colour) std::memcpy(t->normal_map, s.second_colour, size_t(n) * 3);
  t->heights_changed = 1;
  t->modification_counter += 1;
  terrain_shading_upload(t, 0, 0, t->grid_side - 1, t->grid_side - 1);
  return 1;
}
