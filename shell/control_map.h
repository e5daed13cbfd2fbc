// The control map at run time: binding the controls, key events, axis reads and the nine channel sums.
#pragma once
#include <cstdint>

#include "shell/settings_records.h"

struct quav_window;

// Resolves one binding: its key code from the key name (0 when the name is unknown), or else its axis handle from
// the axis name (null when none opens). An axis it held before is closed first.
void control_binding_bind(quav_window* window, control_binding* binding);

// Binds every control map row in table order and sets the row values to 0, then the eight command bindings in the
// order Pause, Step, Rewind, Skip, Next Bike, Previous Bike, Chat, Screenshot.
void control_map_bind(quav_window* window);

// A key or button event: every row whose binding's key code is code takes 1 when pressed, 0 when released.
void control_map_key(int32_t code, int pressed);

// An axis binding's input for a raw reading: (raw / 32768 - axis_min) / (axis_max - axis_min) clamped to 0..1;
// 0 when the range is empty.
float control_axis_input(const control_binding* binding, int32_t raw);

// Each tick: the rows whose binding has an open axis read it into their value; then each channel is the sum of
// scale x value over its rows.
void control_map_sum(float channels[CONTROL_CHANNEL_COUNT]);
