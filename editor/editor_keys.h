// The editor's input: the frame loop's editor_key, the panel widget under the mouse, and the per-tick update.
#pragma once
#include <cstdint>

struct timing_gate;

// Every input event of the editor view, press (1) or release (0); 1 when the editor used it, 0 when the frame
// loop is to handle it as in the other views (Tab is never the editor's; nor are keys before editor_start).
int editor_key_event(int32_t code, int32_t pressed);
// Applies the event (a key, a click or UI_DRAG_CODE) to the panel widget hovered_widget; nothing for -1.
void editor_panel_action(int32_t code);
// When the mouse moved since the last test: hovered_widget becomes the panel widget under it.
void editor_hover_test();
// Once per tick in the editor view: the hover test, the right-button pan, a held widget's drag, and the current
// tool's work while the left button holds a press on the map.
void editor_tick();

// The tip of a gate's direction handle in map x, z: the centre plus the unit horizontal direction times the radius
// (the centre itself when the gate has no horizontal direction).
void editor_gate_tip(const timing_gate& g, float tip[2]);
