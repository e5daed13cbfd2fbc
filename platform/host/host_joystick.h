// The host's game controllers: the joysticks attached at start, opened by index and read by polling.
#pragma once
#include <cstdint>

struct host_joystick;

int host_joystick_init();                   // starts the controller system once per run; 1 when it is there
int32_t host_joystick_count();              // joysticks attached now
const char* host_joystick_product(int32_t index);  // the product name, or "" when unknown

host_joystick* host_joystick_open(int32_t index);  // null when it cannot be opened
void host_joystick_close(host_joystick* joystick);  // null does nothing
int32_t host_joystick_axis_count(host_joystick* joystick);
int32_t host_joystick_button_count(host_joystick* joystick);

void host_joystick_update();  // takes the controllers' new state from the system
int32_t host_joystick_axis(host_joystick* joystick, int32_t index);  // -32767..32767
int host_joystick_button(host_joystick* joystick, int32_t index);   // 1 held, 0 not

// A virtual controller of the system's own (for tests on a machine without one): attached with that many axes and
// buttons and opened; null when the system cannot make one. It shows up for devices enumerated after it, and is
// read even while the game has no focus.
host_joystick* host_joystick_attach_virtual(int32_t axes, int32_t buttons);
int host_joystick_set_virtual_axis(host_joystick* joystick, int32_t axis, int32_t value);  // -32768..32767; 1 done
int host_joystick_set_virtual_button(host_joystick* joystick, int32_t button, int held);   // 1 done
void host_joystick_detach_virtual(host_joystick* joystick);  // closes and detaches it; null does nothing
