// The input device record shared by the cursor and the game controllers, device ids and the window's device list.
#pragma once
#include <cstdint>

struct quav_window;

constexpr int32_t QUAV_MAX_DEVICE_BUTTONS = 500;  // buttons a device keeps; the rest are ignored

struct quav_input_device {
  quav_input_device* next;    // the next older device of the window, or null
  quav_window* window;
  const char* name;           // unique among the window's devices: "cursor", "Mouse", "Joystick1", "Joystick1#2"
  int32_t id;                 // a 15-bit number shifted left by 16, never 0, unique among the window's devices
  int32_t open_count;         // open axis handles on the device; >= 0
  int32_t buttons_in_use;     // set once one of its buttons is bound: from then on it is polled for button events
  int32_t button_count;       // 0..QUAV_MAX_DEVICE_BUTTONS; button n has the event code id + n
  int32_t axis_count;         // >= 0
  int (*enable_buttons)(quav_input_device* device);                // -> the new buttons_in_use value
  int (*open)(quav_input_device* device);                          // -> 1, or 0 when the device cannot be used
  void (*close)(quav_input_device* device);
  int32_t (*read_axis)(quav_input_device* device, int32_t index);  // index 0..axis_count-1
  void (*poll)(quav_input_device* device);                         // pushes its pending button events
  void (*destroy)(quav_input_device* device);                      // frees the record
};

// A new id for a device of that name (from the sums of its characters), or 0 when all 32767 are taken.
int32_t quav_device_id(quav_window* window, const char* name);

// The device of the window with exactly that name, or with that id; null when there is none.
quav_input_device* quav_device_find(quav_window* window, const char* name);
quav_input_device* quav_device_by_id(quav_window* window, int32_t id);

// Polls every device from first on whose buttons are in use.
void quav_devices_poll(quav_input_device* first);

// Closes and destroys every device of the window; the list becomes empty.
void quav_devices_close(quav_window* window);

// The window's interned absolute axis names ("Joystick1 axis 0", ...), null-terminated.
const char* const* quav_axis_names(quav_window* window);
