// The editor's input: every event of the editor view (tools chosen, strokes begun and ended, picks, panning and
// zooming, save, export, undo) and the panel widget under the mouse.
#include "editor/editor_keys.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/array.h"
#include "editor/editor_files.h"
#include "editor/editor_state.h"
#include "editor/editor_tools.h"
#include "graphics/texture_cache.h"
#include "shell/ui.h"
#include "terrain/decals.h"
#include "terrain/terrain.h"
#include "terrain/terrain_height.h"
#include "track/billboards.h"
#include "track/timing_gates.h"

namespace {

constexpr int32_t KEY_TAB = 9;
constexpr int32_t KEY_BACKSPACE = 8;
constexpr int32_t KEY_DELETE = 127;

// A key setting of 0 matches nothing, not even an event with code 0.
bool is(int32_t code, int32_t key) { return key != 0 && code == key; }

void cursor_map(float* x, float* z) { editor_screen_to_map(float(mouse_position[0]), float(mouse_position[1]), x, z); }

void choose_tool(int32_t tool) {
  // Choosing the current tool again leaves status and undo alone; a real change commits first, so
  // edits made with the old tool are not joined to those of the next.
  if (tool != editor_state.tool) {
    editor_state.status = "OK";
    undo_commit();
  }
  editor_state.tool = tool;
}

bool gradient_valid(int32_t i) { return i >= 0 && i < editor_state.gradients.count; }
// Shares its lower bound with billboard_near, so neither a selection nor a fresh copy can refer to
// an entry before first_editable_billboard.
bool billboard_valid(int32_t i) { return i >= std::max(first_editable_billboard, 0) && i < billboard_table.count; }

float squared(float x, float z) { return x * x + z * z; }

// The cyclic search of the track's billboards near the cursor, starting after the selection: the index, or -1.
// The dirt particles' billboards before first_editable_billboard are never picked: they are no track objects.
int32_t billboard_near(float x, float z) {
  const int32_t first = std::max(first_editable_billboard, 0), count = billboard_table.count - first;
  if (count <= 0) return -1;
  const float threshold = 0.5f * symbol_unit();
  // Without a selection the clamp gives 0.
  const int32_t s = std::clamp(editor_state.selected_billboard - first, 0, count - 1);
  // k runs up to count, so the selected billboard is tried last: repeated clicks on overlapping
  // ones go round them, and a lone one is found again. With 5 entries and s = 3 the order is 4, 0,
  // 1, 2, 3.
  for (int32_t k = 1; k <= count; ++k) {
    const int32_t i = first + (s + k) % count;
    const billboard& b = array_get<billboard>(&billboard_table, i);
    if (squared(b.x - x, b.z - z) < threshold * threshold) return i;
  }
  return -1;
}

const char* billboard_picture(const billboard& b) { return b.picture_name ? b.picture_name : texture_name(b.texture); }

// A click on a billboard selects it; a click on empty ground places a copy of the selected one
// there. The selection stays on the source, so further clicks place more copies of it.
void billboard_pick_or_copy(float x, float z) {
  editor_state_record& e = editor_state;
  const int32_t near = billboard_near(x, z);
  if (near >= 0) {
    e.selected_billboard = near;
    e.placed_billboard = -1;
    // The slider takes over the picked billboard's height, so the next slider key changes it from
    // its present value.
    editor_widgets.billboard_height.value = array_get<billboard>(&billboard_table, near).height_offset;
    return;
  }
  if (!billboard_valid(e.selected_billboard)) return;
  const billboard source = array_get<billboard>(&billboard_table, e.selected_billboard);  // the add may move the table
  const int32_t added = billboard_add(x, source.height_offset, z, source.size, source.aspect, billboard_picture(source));
  if (!billboard_valid(added)) return;
  billboard& b = array_get<billboard>(&billboard_table, added);
  // billboard_add takes no colour, so the three channels are carried over by hand.
  b.colour[0] = source.colour[0];
  b.colour[1] = source.colour[1];
  b.colour[2] = source.colour[2];
  e.placed_billboard = added;
}

void billboard_delete(float x, float z) {
  const int32_t near = billboard_near(x, z);
  if (near >= 0) array_remove(&billboard_table, near);
}

void gradient_end_pick(float x, float z) {
  editor_state_record& e = editor_state;
  if (!gradient_valid(e.selected_gradient)) return;
  const gradient& g = array_get<gradient>(&e.gradients, e.selected_gradient);
  // The handles respond within half a symbol's size; comparing squares avoids the root.
  const float t = 0.5f * symbol_unit(), t2 = t * t;
  if (squared(g.x0 - x, g.z0 - z) < t2) {
    // These are the part numbers gradient_placement_drag expects: 1 the first end, 2 the second.
    // The first end wins when both are in reach, and 0 means no end is being dragged.
    e.drag_part = 1;
  } else if (squared(g.x1 - x, g.z1 - z) < t2) {
    e.drag_part = 2;
  } else {
    e.drag_part = 0;
    gradient_pick(x, z);
  }
}

void gate_pick(float x, float z) {
  editor_state_record& e = editor_state;
  const float t = 0.5f * symbol_unit(), t2 = t * t;
  // The handles of all gates are tried before any gate's area, so a centre or tip lying inside
  // another gate's half disc can still be grabbed.
  for (int32_t k = 0; k < timing_gate_count; ++k) {
    float tip[2];
    editor_gate_tip(timing_gate_table[k], tip);
    const float* c = timing_gate_table[k].position;
    if (squared(c[0] - x, c[2] - z) < t2 || squared(tip[0] - x, tip[1] - z) < t2) {
      // The centre wins where both handles are in reach. Part 1 is the centre, part 2 the tip.
      e.drag_part = squared(c[0] - x, c[2] - z) < t2 ? 1 : 2;
      e.selected_gate = k;
      return;
    }
  }
  for (int32_t k = 0; k < timing_gate_count; ++k) {
    const timing_gate& g = timing_gate_table[k];
    const float cx = g.position[0] - x, cz = g.position[2] - z;
    // The second way to hit a gate is the half disc on the side it faces. cx and cz point from
    // cursor to centre, so a negative product means the cursor is in front. For a gate at (0, 0)
    // with radius 10 and direction +x, a click at (4, 0) gives -4 and hits, while (-4, 0) gives 4
    // and misses.
    if (squared(cx, cz) < g.radius * g.radius && cx * g.direction[0] + cz * g.direction[2] < 0) {
      e.selected_gate = k;
      e.drag_part = 0;
      return;
    }
  }
  // A click that hits nothing also clears the selection, which the switch point buttons then
  // ignore.
  e.selected_gate = -1;
  e.drag_part = 0;
}

void press_on_map() {
  editor_state_record& e = editor_state;
  float x, z;
  cursor_map(&x, &z);
  switch (e.tool) {
    case TOOL_SMUDGE:
      // Smudge needs its starting place before the first tick of the stroke; the rest is shared
      // with the other height tools.
      e.smudge_anchor[0] = x;
      e.smudge_anchor[1] = z;
      [[fallthrough]];
    case TOOL_RAISE:
    case TOOL_LOWER:
    case TOOL_SMOOTH:
    case TOOL_SNAP:
      e.status = "OK";
      // The commit here and the one on release enclose the stroke, keeping it apart from other
      // edits in the undo history.
      undo_commit();
      break;
    case TOOL_GRADIENT_PLACEMENT: gradient_end_pick(x, z); break;
    case TOOL_GRADIENT_EDIT: gradient_point_pick(x, z); break;
    case TOOL_TIMING_GATE: gate_pick(x, z); break;
    case TOOL_BILLBOARDS: billboard_pick_or_copy(x, z); break;
    case TOOL_STATUES: statue_pick(x, z); break;
    case TOOL_DECALS: decal_pick(x, z); break;
    default: break;  // the gradient paint tools and Tilemap Edit work while the button is held
  }
}

bool uses_line_anchor(int32_t tool) {
  // The range tests depend on the numeric order of the tool constants, so a tool added in between
  // joins these groups. Snap is excluded by the callers.
  return (tool >= TOOL_RAISE && tool <= TOOL_SMUDGE) ||
         (tool >= TOOL_GRADIENT_LINEAR_PAINT && tool <= TOOL_GRADIENT_EDIT) || tool == TOOL_TILEMAP_EDIT;
}

void release_on_map() {
  editor_state_record& e = editor_state;
  // The line anchor lasts for one stroke. -1 marks it as unset, and the 'l' key tests its x for a
  // negative value.
  if (uses_line_anchor(e.tool) && e.tool != TOOL_SNAP) e.line_anchor[0] = e.line_anchor[1] = -1.0f;
  if (e.tool >= TOOL_RAISE && e.tool <= TOOL_SNAP) {
    e.status = "OK";
    undo_commit();
  }
  // Dragging an end of a flat gradient moves it without touching its points. Flattening again fits
  // them to the new length: after stretching from 50 to 80 units the last point belongs at 80, not
  // 50.
  if (e.tool == TOOL_GRADIENT_PLACEMENT && e.drag_part != 0 && gradient_valid(e.selected_gradient)) {
    const gradient& g = array_get<gradient>(&e.gradients, e.selected_gradient);
    bool flat = g.points.count <= 2;
    for (int32_t i = 0; i < g.points.count && flat; ++i) flat = array_get<profile_point>(&g.points, i).height == 0;
    if (flat) gradient_flatten();
  }
}

// The lap lists: first-lap then normal-lap entries.
int32_t lap_entries() { return gate_sequence ? first_lap_steps + normal_lap_steps : 0; }

// A lap entry holds the plain gate index when the gate is a switch point and the index plus
// AI_SWITCH_OFFSET when it is not. The gate is changed wherever it occurs, in both laps.
void set_switch_point(int32_t gate) {
  if (gate < 0 || gate >= timing_gate_count) return;
  for (int32_t i = 0; i < lap_entries(); ++i)
    if (gate_sequence[i] == gate + AI_SWITCH_OFFSET) gate_sequence[i] = gate;
}

// Clearing is refused when it would leave a lap list with entries but no switch point: the robots' lines are cut
// at switch points, and a lap without one is not read back.
void clear_switch_point(int32_t gate) {
  if (gate < 0 || gate >= timing_gate_count) return;
  const int32_t starts[2] = {0, first_lap_steps}, counts[2] = {first_lap_steps, normal_lap_steps};
  for (int k = 0; k < 2 && gate_sequence; ++k) {
    if (counts[k] <= 0) continue;
    int32_t left = 0;
    // Counts the switch points this lap would keep. Both laps are checked before anything is
    // written, so a refusal leaves the two lists as they were.
    for (int32_t i = starts[k]; i < starts[k] + counts[k]; ++i)
      if (gate_sequence[i] < AI_SWITCH_OFFSET && gate_sequence[i] != gate) ++left;
    if (left == 0) {
      editor_state.status = "A lap needs a switch point!";
      return;
    }
  }
  for (int32_t i = 0; i < lap_entries(); ++i)
    if (gate_sequence[i] == gate) gate_sequence[i] = gate + AI_SWITCH_OFFSET;
}

bool current_decal_valid() {
  const terrain_record* t = editor_state.terrain;
  return t && t->decals.data && editor_state.current_decal >= 0 && editor_state.current_decal < t->decals.count;
}

void transform_decals(float scale) {
  if (!current_decal_valid()) return;
  // A copy is handed over, so the reference decal keeps its values while the decals in the table
  // are changed.
  const decal copy = array_get<decal>(&editor_state.terrain->decals, editor_state.current_decal);
  decal_transform_selection(&copy, scale);
}

// A character key away from the panel; 1 when it is one of the editor's.
int character_key(int32_t code) {
  editor_state_record& e = editor_state;
  const int32_t tool = e.tool;
  float x, z;
  cursor_map(&x, &z);
  slider_setting& zoom = editor_widgets.zoom;
  slider_setting& strength = editor_widgets.strength;
  switch (code) {
    case '=': zoom.value += 0.5; return 1;
    // Zoom has a lower limit here but no upper one; strength is kept within -5 to 5.
    case '-': zoom.value = std::max(-3.0f, float(zoom.value - 0.5)); return 1;
    case ']': strength.value = std::min(5.0f, float(strength.value + 0.25)); return 1;
    case '[': strength.value = std::max(-5.0f, float(strength.value - 0.25)); return 1;
    case 'i':
      // The key counts as handled with other tools too, though it does nothing there.
      if (tool == TOOL_STATUES) statue_interpolate();
      return 1;
    case 'l':
      if (uses_line_anchor(tool) && tool != TOOL_SNAP) {
        // The key toggles: the first press fixes the anchor at the cursor, the second releases it.
        if (e.line_anchor[0] < 0) {
          e.line_anchor[0] = x;
          e.line_anchor[1] = z;
        } else {
          e.line_anchor[0] = e.line_anchor[1] = -1.0f;
        }
      }
      return 1;
    case 's': editor_save(); return 1;
    case 'p': e.status = pov_export() ? "Pov!" : "Pov failed!"; return 1;
    case 'u':
      undo_commit();
      e.status = "OK";
      return 1;
    case KEY_BACKSPACE:
      e.status = "OK";
      e.status = editor_undo() ? "Undo!" : "No more undo levels!";
      return 1;
    case 'f': gradient_flatten(); return 1;
    default: break;
  }
  // Digits work whatever tool is active and are indexed by position: '1' gives Smooth, '9' Timing
  // Gate. Going through choose_tool keeps the undo commit.
  if (code >= '1' && code <= '9') {
    static const int32_t digit_tools[9] = {TOOL_SMOOTH, TOOL_SNAP, TOOL_GRADIENT_LINEAR_PAINT,
                                           TOOL_GRADIENT_LINEAR_ADD, TOOL_GRADIENT_RADIAL_PAINT,
                                           TOOL_GRADIENT_RADIAL_ADD, TOOL_GRADIENT_PLACEMENT, TOOL_GRADIENT_EDIT,
                                           TOOL_TIMING_GATE};
    choose_tool(digit_tools[code - '1']);
    return 1;
  }
  // Upper-case 'X' is left out because it has a meaning of its own with the decal tool.
  const bool erase = code == 'x' || code == KEY_DELETE;
  if (tool == TOOL_BILLBOARDS && erase) {
    billboard_delete(x, z);
    return 1;
  }
  if (tool == TOOL_STATUES && (erase || code == 'd')) {
    if (erase) statue_delete();
    else statue_duplicate();
    return 1;
  }
  if (tool == TOOL_DECALS) {
    // Lower-case erase and select pass a radius of 0, upper-case ones the brush radius.
    switch (code) {
      case 'x':
      case KEY_DELETE: decal_erase(0.0f); return 1;
      case 'X': decal_erase(editor_brush_radius()); return 1;
      case 'd': decal_stamp(1); return 1;
      case 'm': decal_select_area(0.0f); return 1;
      case 'M': decal_select_area(editor_brush_radius()); return 1;
      // 0.9375 is 15/16, the reciprocal of the factor below, so '{' followed by '}' restores the
      // scale up to rounding.
      case '{': transform_decals(0.9375f); return 1;
      case '}': transform_decals(16.0f / 15.0f); return 1;
      default: break;
    }
  }
  return 0;
}

void hover_test() {
  editor_state_record& e = editor_state;
  // The panel is searched again after the mouse has moved; otherwise the stored widget stands.
  if (mouse_position[0] == e.last_mouse[0] && mouse_position[1] == e.last_mouse[1]) return;
  e.last_mouse[0] = mouse_position[0];
  e.last_mouse[1] = mouse_position[1];
  e.hovered_widget = ui_hit_test(editor_panel);
}

}  // namespace

void editor_gate_tip(const timing_gate& g, float tip[2]) {
  const float dx = g.direction[0], dz = g.direction[2];
  const float length = std::sqrt(dx * dx + dz * dz);
  // The direction is scaled to unit length in the ground plane, ignoring its y part, so the tip
  // lies at the radius whatever the vector's length. Position (10, 20) in x and z, direction (0,
  // 2) and radius 5 give the tip (10, 25).
  if (length > 0 && std::isfinite(length)) {
    tip[0] = g.position[0] + dx / length * g.radius;
    tip[1] = g.position[2] + dz / length * g.radius;
  } else {  // no direction: the tip stands on the centre
    tip[0] = g.position[0];
    tip[1] = g.position[2];
  }
}

void editor_hover_test() { hover_test(); }

void editor_panel_action(int32_t code) {
  editor_state_record& e = editor_state;
  editor_panel_record& w = editor_widgets;
  const int32_t i = e.hovered_widget;
  // The tool buttons come first among the widgets, so their index is also the tool number. A
  // hovered widget of -1 falls through to the default case and does nothing.
  if (i >= 0 && i < EDITOR_TOOL_COUNT) {
    if (ui_button_pressed(&w.tools[i], code)) choose_tool(i);
    return;
  }
  switch (i) {
    case PANEL_SUBMODE: ui_choice_key(&w.submode, code); break;
    case PANEL_SAVE:
      if (ui_button_pressed(&w.save, code)) editor_save();
      break;
    case PANEL_ZOOM: ui_slider_key(&w.zoom, code); break;
    case PANEL_STRENGTH: ui_slider_key(&w.strength, code); break;
    case PANEL_FOCUS: ui_slider_key(&w.focus, code); break;
    case PANEL_RADIUS: ui_slider_key(&w.radius, code); break;
    case PANEL_BILLBOARD_SPACING: ui_slider_key(&w.billboard_spacing, code); break;
    case PANEL_BILLBOARD_HEIGHT:
      ui_slider_key(&w.billboard_height, code);
      // The slider is applied at once to the selected billboard. y is derived from the ground
      // height plus the offset, so both must change together.
      if (billboard_valid(e.selected_billboard) && e.terrain) {
        billboard& b = array_get<billboard>(&billboard_table, e.selected_billboard);
        b.height_offset = float(w.billboard_height.value);
        b.y = terrain_height_at(e.terrain, b.x, b.z) + b.height_offset;
      }
      break;
    case PANEL_NEW_GRADIENT:
      if (ui_button_pressed(&w.new_gradient, code)) gradient_new();
      break;
    case PANEL_COPY_GRADIENT:
      if (ui_button_pressed(&w.copy_gradient, code)) gradient_copy();
      break;
    case PANEL_SEGMENT_TYPE:
      // The choice has to take the key first, since the call after it applies the new value.
      ui_choice_key(&w.segment_type, code);
      gradient_set_segment_type();
      break;
    case PANEL_GRANULARITY: ui_slider_key(&w.granularity, code); break;
    case PANEL_SET_FROM_TERRAIN:
      if (ui_button_pressed(&w.set_from_terrain, code)) gradient_set_from_terrain();
      break;
    case PANEL_FLATTEN:
      if (ui_button_pressed(&w.flatten, code)) gradient_flatten();
      break;
    case PANEL_SET_SWITCH:
      // The selected gate may be -1; set_switch_point and clear_switch_point refuse an index
      // outside the table.
      if (ui_button_pressed(&w.set_switch, code)) set_switch_point(e.selected_gate);
      break;
    case PANEL_CLEAR_SWITCH:
      if (ui_button_pressed(&w.clear_switch, code)) clear_switch_point(e.selected_gate);
      break;
    case PANEL_TILE: ui_slider_key(&w.tile, code); break;
    case PANEL_DECAL_SPACING: ui_slider_key(&w.decal_spacing, code); break;
    case PANEL_ORIENTATION: ui_choice_key(&w.orientation, code); break;
    case PANEL_HIDE_DIFFERENT: ui_choice_key(&w.hide_different, code); break;
    case PANEL_LEVEL: ui_choice_key(&w.level, code); break;
    default: break;
  }
}

int editor_key_event(int32_t code, int32_t pressed) {
  editor_state_record& e = editor_state;
  // Tab is passed back unhandled, as is everything while no terrain is loaded.
  if (code == KEY_TAB) return 0;
  if (!e.terrain) return 0;
  if (pressed && code >= 0 && code < 256) {
    // Printable characters are shown as such, others by number alone. This status is set before
    // the key is handled, so a message from the action itself replaces it.
    if (code >= 32 && code <= 126)
      std::snprintf(e.status_buffer, sizeof e.status_buffer, "Pressed 0x%02x ('%c')", unsigned(code), char(code));
    else
      std::snprintf(e.status_buffer, sizeof e.status_buffer, "Pressed 0x%02x", unsigned(code));
    e.status = e.status_buffer;
  }
  // Must come before the dispatch below, which decides between panel and map by the hovered
  // widget.
  hover_test();
  if (is(code, menu_keys.cursor_left)) {
    if (pressed) {
      e.stroke_ticks = 0;
      if (e.hovered_widget >= 0) {
        // The flag keeps a press on the panel distinct from the value 1 of a press on the map, so
        // its release does not end a map stroke.
        e.held = e.hovered_widget + HELD_WIDGET_FLAG;
        editor_panel_action(code);
        return 0;
      }
      e.held = 1;
      press_on_map();
      return 1;
    }
    // A stroke begun on the map is finished even when the button is released over the panel.
    if (e.held == 1) release_on_map();
    e.held = 0;
    return 1;
  }
  if (is(code, menu_keys.cursor_right)) {
    e.right_held = pressed ? 1 : 0;
    if (pressed) {
      // Panning is measured from the place where the right button went down.
      e.pan_anchor[0] = float(mouse_position[0]);
      e.pan_anchor[1] = float(mouse_position[1]);
    }
    return 1;
  }
  // Over the panel the remaining keys go to the widget, so a digit or letter typed there does not
  // reach the map shortcuts. Releases are swallowed as well.
  if (e.hovered_widget >= 0) {
    if (pressed) editor_panel_action(code);
    return 1;
  }
  const bool arrow = is(code, menu_keys.left) || is(code, menu_keys.right) || is(code, menu_keys.up) ||
                     is(code, menu_keys.down);
  if (arrow) {
    if (pressed) {
      // One press moves the view by a quarter of the window's height in map units: 800 pixels at
      // 0.5 units each give 100. A height of 0 counts as 1.
      const float d = editor_map_per_pixel() * float(window_size[1] > 0 ? window_size[1] : 1) * 0.25f;
      if (is(code, menu_keys.left)) e.view_centre[0] -= d;
      if (is(code, menu_keys.right)) e.view_centre[0] += d;
      if (is(code, menu_keys.up)) e.view_centre[1] -= d;
      if (is(code, menu_keys.down)) e.view_centre[1] += d;
    }
    return 1;
  }
  // Character keys act on the press; their releases and codes outside 0 to 255 are reported as
  // unhandled.
  if (!pressed || code < 0 || code >= 256) return 0;
  return character_key(code);
}
