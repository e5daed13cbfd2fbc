// The game controllers as input devices: every joystick the host finds ("Joystick1", ...), and with
// "dinputsticksonly" off also the system mouse ("Mouse", relative axes); their default aliases.
#pragma once

struct quav_window;

// Adds the window's controller devices unless the option "dinput" is off; 1 when the controller system was
// used, 0 when it is off or missing.
int quav_dinput_init(quav_window* window);
