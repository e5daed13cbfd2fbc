// The track editor's shared records: the one editor state, the tools, the panel's widgets, gradients and the undo ring.
#pragma once
#include <cstdint>

#include "platform/growable_array.h"
#include "shell/settings_records.h"

struct terrain_record;

constexpr int32_t EDITOR_UNDO_LEVELS = 8;
constexpr int32_t HELD_WIDGET_FLAG = 65536;    // held = widget index + this while the left button holds a widget
constexpr int32_t EDITOR_STATUS_BYTES = 112;

// The tools, numbered as their buttons stand at the top of the panel (the button label is the tool's name).
enum editor_tool_id : int32_t {
  TOOL_RAISE,
  TOOL_LOWER,
  TOOL_SMOOTH,
  TOOL_SMUDGE,
  TOOL_SNAP,
  TOOL_GRADIENT_LINEAR_PAINT,
  TOOL_GRADIENT_LINEAR_ADD,
  TOOL_GRADIENT_RADIAL_PAINT,
  TOOL_GRADIENT_RADIAL_ADD,
  TOOL_GRADIENT_PLACEMENT,
  TOOL_GRADIENT_EDIT,
  TOOL_TIMING_GATE,
  TOOL_BILLBOARDS,
  TOOL_STATUES,
  TOOL_TILEMAP_EDIT,
  TOOL_DECALS,
  EDITOR_TOOL_COUNT
};
extern const char* const editor_tool_names[EDITOR_TOOL_COUNT];

// Panel indices of the widgets after the tool buttons (editor_panel[i] is widget i).
enum editor_panel_index : int32_t {
  PANEL_SUBMODE = 16,
  PANEL_SAVE,
  PANEL_ZOOM,
  PANEL_STRENGTH,
  PANEL_FOCUS,
  PANEL_RADIUS,
  PANEL_BILLBOARD_SPACING,
  PANEL_BILLBOARD_HEIGHT,
  PANEL_NEW_GRADIENT,
  PANEL_COPY_GRADIENT,
  PANEL_SEGMENT_TYPE,
  PANEL_GRANULARITY,
  PANEL_SET_FROM_TERRAIN,
  PANEL_FLATTEN,
  PANEL_SET_SWITCH,
  PANEL_CLEAR_SWITCH,
  PANEL_TILE,
  PANEL_DECAL_SPACING,
  PANEL_ORIENTATION,
  PANEL_HIDE_DIFFERENT,
  PANEL_LEVEL,
  PANEL_DUMMY,
  EDITOR_PANEL_WIDGETS  // 38
};

// The "SubMode" items: how a terrain tool may move a height.
enum editor_submode : int32_t { SUBMODE_ASSIGN, SUBMODE_RAISE_ONLY, SUBMODE_LOWER_ONLY };

// The panel's widgets: static records that keep their values for the whole run (also between tracks).
struct editor_panel_record {
  button_widget tools[EDITOR_TOOL_COUNT];
  choice_setting submode;            // editor_submode
  button_widget save;
  slider_setting zoom;               // base-2 logarithm of the magnification; '=' may raise it past its maximum
  slider_setting strength;           // base-2 logarithm of the tool strength, -5..5
  slider_setting focus;              // share of the brush radius at full effect, 0..1
  slider_setting radius;             // brush radius in window pixels, 1..128
  slider_setting billboard_spacing;  // Billboards: trail spacing, in billboard sizes
  slider_setting billboard_height;   // Billboards: the selected billboard's height above the ground
  button_widget new_gradient;
  button_widget copy_gradient;
  choice_setting segment_type;       // 0 "Line", 1 "Curve"
  slider_setting granularity;        // Gradient Edit: 0..1
  button_widget set_from_terrain;
  button_widget flatten;
  button_widget set_switch;          // "Set AI Switch Point"
  button_widget clear_switch;        // "Clear AI Switch Point"
  slider_setting tile;               // Tilemap Edit: 0..the loaded track's last plain tile
  slider_setting decal_spacing;
  choice_setting orientation;        // "Copy", "Random", "Flow", "Flow2", "Uphill"
  choice_setting hide_different;     // "No", "Yes"
  choice_setting level;              // "Top", "Under Current", "Over Current", "Bottom"
  label_widget dummy;                // never drawn: its rectangle covers the whole panel strip
};
extern editor_panel_record editor_widgets;
// The rectangles of the 38 widgets in panel order, then null.
extern widget_rect* const editor_panel[EDITOR_PANEL_WIDGETS + 1];

// One point of a gradient's height profile.
struct profile_point {
  float distance;  // along the ramp from the first end
  float height;
};

// A straight ramp between two map points with a height profile along it.
struct gradient {
  float x0, z0;           // first end
  float x1, z1;           // second end
  growable_array points;  // of profile_point, ordered by increasing distance
  growable_array types;   // of uint8_t, as many as points: segment from point i to i + 1, 0 "Line", 1 "Curve"
};

// One undo step: the terrain as it was right after an edit.
struct undo_snapshot {
  uint8_t* colour;         // W*W*3 copy of the shading layer
  uint8_t* second_colour;  // W*W*3 copy of the normal-map layer, null when the terrain has none
  float* heights;          // W*W
};

// The one editor state, valid from editor_init to editor_shutdown (only in a run with "--editor").
struct editor_state_record {
  int32_t hovered_widget;            // panel index under the mouse, -1 none
  char status_buffer[EDITOR_STATUS_BYTES];
  int32_t last_mouse[2];             // mouse position at the last hover test
  terrain_record* terrain;           // the terrain being edited; null outside editor_init..editor_shutdown
  float* working_heights;            // W*W heights as of the last undo snapshot; the terrain tools start from them
  int32_t dirty;                     // 1 when heights, shading or normal map changed since the last snapshot
  float view_centre[2];              // map x, z shown at the window centre
  int32_t held;                      // 0 nothing, 1 a press on the map, widget + HELD_WIDGET_FLAG a panel widget
  int32_t right_held;                // 1 while the right button is down (dragging pans)
  int32_t stroke_ticks;              // pacing counter of a stroke: 0 at each left press, counted per tick
  float pan_anchor[2];               // window pixels where the right-button drag last stood
  float line_anchor[2];              // map x, z of a straight stroke's start; x < 0 none, (-1, -1) when cleared
  int32_t tool;                      // editor_tool_id
  int32_t selected_gate;             // timing gate index, -1 none
  int32_t drag_part;                 // 0 none or the body, 1 the first handle, 2 the second handle
  float smudge_anchor[2];            // map x, z of the trailing point of a Smudge stroke
  growable_array gradients;          // of gradient
  int32_t selected_point;            // profile point of the selected gradient, -1 none
  int32_t selected_gradient;         // index in gradients, -1 none
  int32_t selected_billboard;        // index in billboard_table (may be invalid: then nothing is selected)
  int32_t placed_billboard;          // the billboard placed last as a copy of the selected one, -1 none
  int32_t selected_statue;           // index in statue_table
  int32_t current_decal;             // index in the terrain's decal list
  growable_array decal_selection;    // of int32_t decal indices: the further selected decals
  undo_snapshot undo_ring[EDITOR_UNDO_LEVELS];
  int32_t undo_next;                 // slot the next snapshot goes to, 0..7
  int32_t undo_count;                // valid snapshots, 0..8; the newest at (undo_next - 1) mod 8
  const char* status;                // the status line: a constant message or status_buffer
};
extern editor_state_record editor_state;

// The view: map point (x, z) under window pixel (wx, wy), and the derived sizes.
void editor_screen_to_map(float wx, float wy, float* x, float* z);
float editor_map_per_pixel();     // k = terrain size / (2^Zoom x window height)
float symbol_unit();              // u = max(1, 0.01 x terrain size / 2^Zoom): symbol size and pick distance unit
float editor_brush_radius();      // R = Radius x k
float editor_brush_inner_radius();  // Ri = Radius x Focus x k
float editor_actual_strength();   // 2^Strength

// The undo ring. undo_commit: when dirty, the terrain becomes the newest snapshot and the working heights.
// editor_undo: steps back one snapshot; 0 (nothing changed) when no older one is left.
void undo_commit();
int editor_undo();
