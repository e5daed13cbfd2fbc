// The tools on the editor state: the cursor, the stroke segment and the panel values handed to the brush, snap,
// gradient, gate, billboard, statue, decal and tile-map code, and the dirty mark the terrain tools leave.
#include "editor/editor_tool_work.h"

#include <cmath>
#include <initializer_list>

#include "base/array.h"
#include "editor/editor_brush.h"
#include "editor/editor_decal.h"
#include "editor/editor_gradient.h"
#include "editor/editor_state.h"
#include "editor/editor_statue.h"
#include "editor/editor_tilemap.h"
#include "editor/editor_tools.h"
#include "shell/ui_services.h"
#include "terrain/terrain.h"

namespace {

// Links the editor state and panel to the tool code through function pointers, which
// editor_tool_work_install fills with one tick per tool and the actions for keys and buttons. A
// tick turns the mouse position into a map point and passes it on with the current panel values.
// Picks leave a selected index and, for draggable things, a drag part in the state, and later
// ticks read them, so a pick has to come before its drag. The brush and snap ticks also mark the
// terrain dirty, which lets undo_commit take a snapshot.
editor_state_record& state() { return editor_state; }

void cursor(float* x, float* z) { editor_screen_to_map(float(mouse_position[0]), float(mouse_position[1]), x, z); }

gradient* selected_gradient() { return gradient_at(&editor_state.gradients, editor_state.selected_gradient); }

// The start of the stroke segment ending at q: the line anchor when set, else q; the anchor then moves to q.
void stroke_segment(float qx, float qz, float* p0x, float* p0z) {
  editor_state_record& e = state();
  // The sign of x alone tells whether an anchor is set. Ticks at x = 10, 14 and 20 after a cleared
  // anchor give the segments 10-10, 10-14 and 14-20, so a fast stroke leaves no gaps.
  if (e.line_anchor[0] >= 0.0f) {
    *p0x = e.line_anchor[0];
    *p0z = e.line_anchor[1];
  } else {
    *p0x = qx;
    *p0z = qz;
  }
  e.line_anchor[0] = qx;
  e.line_anchor[1] = qz;
}

// The dirty mark is what undo_commit tests; without it the change would get no undo step of its
// own.
void terrain_touched() {
  state().dirty = 1;
  state().status = "Update needed!";
}

void brush_tick() {
  editor_state_record& e = state();
  if (!e.terrain || !e.working_heights) return;
  float qx, qz;
  cursor(&qx, &qz);
  brush_stroke s = {};
  s.tool = e.tool;
  if (e.tool == TOOL_SMUDGE) {
    // When the trail reports nothing to do, the tick ends before stroke_segment, so the line
    // anchor stays where it was and the next segment still starts there.
    if (!smudge_trail(&e.smudge_anchor[0], &e.smudge_anchor[1], qx, qz)) return;
    s.smudge_x = e.smudge_anchor[0] - qx;  // one unit long after the trail
    s.smudge_z = e.smudge_anchor[1] - qz;
  }
  // Moves the line anchor as well as reading it, so it may run only once per tick.
  stroke_segment(qx, qz, &s.p0x, &s.p0z);
  s.qx = qx;
  s.qz = qz;
  s.amount = editor_actual_strength();
  s.outer_radius = editor_brush_radius();
  s.inner_radius = editor_brush_inner_radius();
  s.sub_mode = editor_widgets.submode.index;
  // Passed for the other brush tools too, and may be null when no gradient is selected.
  s.shape = selected_gradient();
  // The working heights go in beside the terrain because they still hold the state of the last
  // snapshot, while the terrain already carries this stroke's earlier ticks.
  brush_apply(e.terrain, e.working_heights, s);
  terrain_touched();
}

void snap_tick() {
  editor_state_record& e = state();
  if (!e.terrain || !e.working_heights) return;
  float qx, qz;
  cursor(&qx, &qz);
  snap_apply(e.terrain, e.working_heights, editor_actual_strength(), qx, qz);
  terrain_touched();
}

// Moves the gradient's ends, not the ground, so the terrain is not marked dirty.
void placement_tick() {
  float qx, qz;
  cursor(&qx, &qz);
  gradient_placement_drag(selected_gradient(), state().drag_part, qx, qz);
}

void profile_edit_tick() {
  editor_state_record& e = state();
  gradient* g = selected_gradient();
  // pick_profile_point sets the part to 1 on a hit, so a press that missed the points drags
  // nothing.
  if (!g || e.drag_part != 1) return;
  float qx, qz;
  cursor(&qx, &qz);
  int32_t p = gradient_edit_drag(g, e.selected_point, qx, qz, float(editor_widgets.granularity.value));
  // A negative result ends the drag: with the part cleared, later ticks return early until another
  // point is picked.
  if (p < 0) {
    e.drag_part = 0;
    e.selected_point = -1;
  }
}

void gate_tick() {
  if (!state().terrain) return;
  float qx, qz;
  cursor(&qx, &qz);
  gate_drag(state().terrain, state().selected_gate, state().drag_part, qx, qz);
}

void billboard_tick() {
  float qx, qz;
  cursor(&qx, &qz);
  int32_t b = billboard_trail(state().selected_billboard, state().placed_billboard,
                              float(editor_widgets.billboard_spacing.value), qx, qz);
  // The billboard placed last is handed back in on the next tick; a negative result keeps the
  // former one.
  if (b >= 0) state().placed_billboard = b;
}

void statue_tick() {
  if (!state().terrain) return;
  float qx, qz;
  cursor(&qx, &qz);
  statue_drag(state().terrain, state().selected_statue, state().drag_part, qx, qz);
}

void tilemap_tick() {
  if (!state().terrain) return;
  float qx, qz, p0x, p0z;
  cursor(&qx, &qz);
  stroke_segment(qx, qz, &p0x, &p0z);
  // The slider holds a double, so it is rounded down and limited to 0..255 before the conversion:
  // 3.9 paints tile 3.
  double tile = std::floor(editor_widgets.tile.value);
  tilemap_paint(state().terrain, int32_t(tile < 0.0 ? 0.0 : tile > 255.0 ? 255.0 : tile), p0x, p0z, qx, qz,
                editor_brush_radius());
}

// Built anew for each call, so panel changes apply at the next tick. The settings are copied, but
// current and selection point into the editor state, so what the decal code writes through them
// lasts beyond the call.
decal_tools decals() {
  editor_state_record& e = state();
  decal_tools k;
  k.terrain = e.terrain;
  k.spacing = float(editor_widgets.decal_spacing.value);
  k.orientation = editor_widgets.orientation.index;
  k.hide_different = editor_widgets.hide_different.index;
  k.level = editor_widgets.level.index;
  k.unit = symbol_unit();
  k.current = &e.current_decal;
  k.selection = &e.decal_selection;
  return k;
}

// A selection list without storage counts as not ready, since the decal code receives a pointer to
// it.
bool decals_ready() { return state().terrain && state().decal_selection.data; }

void decal_tick() {
  if (!decals_ready()) return;
  float qx, qz;
  cursor(&qx, &qz);
  decal_drag(decals(), state().drag_part, qx, qz);
}

// The steps of editor/editor_tools.h.

void new_gradient() {
  float x, z;
  // The window's middle pixel maps exactly to view_centre, so the new gradient appears in the
  // middle of the view.
  editor_screen_to_map(float(window_size[0] / 2), float(window_size[1] / 2), &x, &z);
  int32_t i = gradient_append(&state().gradients, x, z);
  // A negative index means none was added, and the former selection stays.
  if (i >= 0) state().selected_gradient = i;
}

void copy_gradient() {
  if (!selected_gradient()) {
    state().status = "No gradient selected";
    return;
  }
  int32_t i = gradient_append_copy(&state().gradients, state().selected_gradient);
  if (i >= 0) state().selected_gradient = i;
}

void gradient_from_ground() {
  gradient* g = selected_gradient();
  if (!g || !state().terrain || !state().working_heights) return;
  gradient_profile_from_ground(g, state().terrain, state().working_heights);
  // The old index may not name the same point in the new profile, so the selection is dropped.
  state().selected_point = -1;
}

void segment_type_follows_choice() {
  gradient* g = selected_gradient();
  int32_t p = state().selected_point;
  // The choice can change with no gradient or point selected, and the index is checked against the
  // types array that is written.
  if (!g || p < 0 || p >= g->types.count) return;
  array_get<uint8_t>(&g->types, p) = editor_widgets.segment_type.index == 1 ? SEGMENT_CURVE : SEGMENT_LINE;
}

void flatten_gradient() {
  gradient* g = selected_gradient();
  if (!g) return;
  gradient_flatten_profile(g);
  state().selected_point = -1;
}

void pick_gradient(float x, float z) {
  int32_t i = gradient_end_pick(&state().gradients, x, z, 0.5f * symbol_unit());
  // A miss keeps the selected gradient, unlike pick_statue, which stores -1.
  if (i < 0) return;
  state().selected_gradient = i;
  state().selected_point = -1;
}

void pick_profile_point(float x, float z) {
  gradient* g = selected_gradient();
  if (!g) return;
  uint8_t type = SEGMENT_LINE;
  int32_t p = profile_point_pick(g, x, z, 0.5f * symbol_unit(), &type);
  // A miss clears the drag part but keeps the selected point, so the segment type can still be
  // changed for it.
  state().drag_part = p >= 0 ? 1 : 0;
  if (p < 0) return;
  state().selected_point = p;
  // The panel takes over the picked point's segment type, so the choice shows what is stored
  // before the user changes it.
  editor_widgets.segment_type.index = type == SEGMENT_CURVE ? 1 : 0;
}

void pick_statue(float x, float z) {
  int32_t part = 0;
  state().selected_statue = statue_pick_at(x, z, symbol_unit(), &part);
  state().drag_part = part;
}

void delete_statue() {
  if (!state().terrain) return;
  float x, z;
  cursor(&x, &z);
  statue_delete_at(state().terrain, x, z, 0.5f * symbol_unit());
}

void duplicate_statue() {
  if (!state().terrain) return;
  float x, z;
  cursor(&x, &z);
  statue_duplicate_at(state().terrain, state().selected_statue, x, z);
}

void interpolate_statues() {
  if (!state().terrain) return;
  // Only a negative result is reported; 0, with nothing between the two ends, leaves the status
  // line alone.
  if (statue_interpolate_from(state().terrain, state().selected_statue) < 0) state().status = "Bad match for interpolate!";
}

void pick_decal(float x, float z) {
  if (!decals_ready()) return;
  state().drag_part = decal_pick_at(decals(), x, z);
}

void erase_decals(float radius) {
  if (!decals_ready()) return;
  float x, z;
  cursor(&x, &z);
  decal_erase_at(decals(), radius, x, z);
}

void stamp_decal(int32_t spaced) {
  if (!decals_ready()) return;
  float x, z;
  cursor(&x, &z);
  decal_stamp_copy(decals(), spaced, x, z);
}

void select_decals(float radius) {
  if (!decals_ready()) return;
  float x, z;
  cursor(&x, &z);
  // A radius of exactly zero also sets the flag argument, so decal_select_near can tell that call
  // from one with an area.
  decal_select_near(decals(), radius, radius == 0.0f, x, z);
}

void scale_decal_group(const decal* original, float scale) {
  if (!decals_ready() || !original) return;
  // The same decal is given for both states, so the scale is the only difference passed on.
  decal_move_group(decals(), *original, *original, scale);
}

}  // namespace

// The hooks take effect once this has run. A further tool needs its tick entered here under its
// own id.
void editor_tool_work_install() {
  // These eight tools share one tick; brush_tick copies the tool number into the stroke so that
  // brush_apply can tell them apart.
  for (int32_t tool : {TOOL_RAISE, TOOL_LOWER, TOOL_SMOOTH, TOOL_SMUDGE, TOOL_GRADIENT_LINEAR_PAINT,
                       TOOL_GRADIENT_LINEAR_ADD, TOOL_GRADIENT_RADIAL_PAINT, TOOL_GRADIENT_RADIAL_ADD})
    editor_tool_tick[tool] = brush_tick;
  editor_tool_tick[TOOL_SNAP] = snap_tick;
  editor_tool_tick[TOOL_GRADIENT_PLACEMENT] = placement_tick;
  editor_tool_tick[TOOL_GRADIENT_EDIT] = profile_edit_tick;
  editor_tool_tick[TOOL_TIMING_GATE] = gate_tick;
  editor_tool_tick[TOOL_BILLBOARDS] = billboard_tick;
  editor_tool_tick[TOOL_STATUES] = statue_tick;
  editor_tool_tick[TOOL_TILEMAP_EDIT] = tilemap_tick;
  editor_tool_tick[TOOL_DECALS] = decal_tick;

  gradient_new = new_gradient;
  gradient_copy = copy_gradient;
  gradient_set_from_terrain = gradient_from_ground;
  gradient_set_segment_type = segment_type_follows_choice;
  gradient_flatten = flatten_gradient;
  gradient_pick = pick_gradient;
  gradient_point_pick = pick_profile_point;
  // The two profile functions are installed directly, without a wrapper that reads the editor
  // state.
  gradient_segment_eval = profile_segment_height;
  gradient_point_slope = profile_slope;

  statue_pick = pick_statue;
  statue_delete = delete_statue;
  statue_duplicate = duplicate_statue;
  statue_interpolate = interpolate_statues;

  decal_pick = pick_decal;
  decal_erase = erase_decals;
  decal_stamp = stamp_decal;
  decal_select_area = select_decals;
  decal_transform_selection = scale_decal_group;
}
