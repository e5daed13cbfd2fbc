// Axis handles: an axis of an input device opened by name ("cursor-x", "Joystick1.axis[0]", "Joystick1 axis 0").
#pragma once
#include <cstdint>

struct quav_window;
struct quav_input_device;

struct quav_axis {
  quav_input_device* device;  // the device the axis belongs to; it stays open while a handle is
  int32_t index;              // 0..axis count of the device - 1
};

// Opens the named axis (aliases resolved); the device is opened on its first handle. Null when no device or
// axis has that name, or the device cannot be opened.
quav_axis* quav_axis_open(quav_window* window, const char* name);

// The axis's value: -32767..32767 for a controller axis, motion since the last read for a relative one, pixels
// for the cursor. A null handle reads 0.
int32_t quav_axis_read(quav_axis* axis);

// Releases the handle (null does nothing); the last handle on a device closes it.
void quav_axis_close(quav_axis* axis);
