// Control names: any key, mouse button or device button by name (aliases included), and codes back to names.
#pragma once
#include <cstdint>

struct quav_window;

// The event code of a named control: a key name (quav_key_lookup), or a device button written as
// "<device>.key[<n>]" or "<device> button <n>" with n below the device's button count (at most 500, so every
// name quav_control_name gives reads back). A found device
// button starts the device's button events. 1 with the code, else 0.
int quav_control_lookup(quav_window* window, int32_t* code, const char* name);

// The interned display name of a code: keys, mouse buttons, the close request, and "<device> button <n>" for
// device buttons; null for typed characters and buttons of unknown devices.
const char* quav_control_name(quav_window* window, int32_t code);
