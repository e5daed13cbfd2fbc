// The editor's tool steps that the keys, the panel, the drawing and the per-tick update hand over to the tools'
// own code: function pointers that do nothing (or give 0) until the tools point them at themselves.
#pragma once
#include <cstdint>

#include "editor/editor_state.h"

struct decal;

// Per-tick work of each tool while the left button holds a press on the map (editor_state.held == 1), indexed by
// editor_tool_id. editor_update calls the paced tools (Raise..Smudge, the gradient paint and add tools, Tilemap
// Edit: every 32nd tick; Snap: every 16th) only on their acting ticks, counting stroke_ticks for them; the others
// every tick. Defaults do nothing.
extern void (*editor_tool_tick[EDITOR_TOOL_COUNT])();
// 32, 16 or 0 (every tick): the pacing of each tool.
extern const int32_t editor_tool_pace[EDITOR_TOOL_COUNT];

// Gradients (the panel's gradient commands, 'f', the picks of the press on the map). Each works on
// editor_state's selected gradient and point; the picks work at the cursor.
extern void (*gradient_new)();
extern void (*gradient_copy)();              // sets the status "No gradient selected" itself when none is
extern void (*gradient_set_from_terrain)();
extern void (*gradient_set_segment_type)();  // the selected point's segment takes the "Segment Type" choice
extern void (*gradient_flatten)();
extern void (*gradient_pick)(float x, float z);        // may select another gradient by its ends
extern void (*gradient_point_pick)(float x, float z);  // Gradient Edit's press
// Profile evaluation for the drawing: the height of segment i (i + 1 < point count) at fraction t of it, and
// the profile slope at point i. Defaults: straight between the points, slope 0.
extern float (*gradient_segment_eval)(const gradient* g, int32_t i, float t);
extern float (*gradient_point_slope)(const gradient* g, int32_t i);

// Statues (the Statues tool's press and keys).
extern void (*statue_pick)(float x, float z);
extern void (*statue_delete)();
extern void (*statue_duplicate)();
extern void (*statue_interpolate)();

// Decals (the Decals tool's press and keys). radius 0 means the decal nearest the cursor only.
extern void (*decal_pick)(float x, float z);
extern void (*decal_erase)(float radius);
extern void (*decal_stamp)(int32_t spaced);
extern void (*decal_select_area)(float radius);
extern void (*decal_transform_selection)(const decal* original, float scale);

// Restores every step above to its default (tests use it between cases).
void editor_tools_reset();
