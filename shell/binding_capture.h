// Capturing a control binding from the next key, button or moved axis (the controls menu starts a capture).
#pragma once
#include <cstdint>

#include "platform/growable_array.h"

struct control_binding;
struct quav_window;

extern control_binding* binding_capture;  // the binding being captured; null when none
extern growable_array capture_axes;       // of quav_axis*: every axis watched during the capture (may hold nulls)
extern growable_array capture_axis_names;  // of const char*: their names, in the same order

// A press during a capture: Esc ends it unchanged; a code with a display name becomes the binding's key. 1 when
// the event was used by the capture.
int binding_capture_event(quav_window* window, int32_t code, int32_t pressed, int32_t esc_code);

// Once a tick: the watched axis moved furthest past half way becomes the binding's axis range.
void binding_capture_check_axes();

// Ends the capture: closes the watched axes and frees the lists.
void binding_capture_end();
