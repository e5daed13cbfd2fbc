// Input events: the event codes and the getters that take events from the window's ring in stamp order.
#pragma once
#include <cstdint>

struct quav_window;

// Event codes. 0x00..0xff are typed characters (presses only).
constexpr int32_t QUAV_KEY_BASE = 0x1000;     // + scan code 0..0x1ff; 0x100 of the scan code marks an extended key
constexpr int32_t QUAV_KEY_LAST = 0x11ff;
constexpr int32_t QUAV_MOUSE_LEFT = 0x2000;   // then 0x2001 middle, 0x2002 right
constexpr int32_t QUAV_MOUSE_MIDDLE = 0x2001;
constexpr int32_t QUAV_MOUSE_RIGHT = 0x2002;
constexpr int32_t QUAV_EVENT_CLOSE = 0xDEAD;  // the user asked to close the window
// A device button is the device's id (a 15-bit number shifted left by 16) + the button's index.

struct quav_event {
  int32_t code;          // as above; inside the ring a release carries bit 31
  int32_t seconds;       // stamp on quav_time's clock
  int32_t microseconds;
};

// Queues an event into the window's ring under its event lock.
void quav_window_push_event(quav_window* window, int32_t code, int pressed, int32_t seconds, int32_t microseconds);

// Places free in the window's ring, read under its event lock.
int32_t quav_window_event_room(quav_window* window);

// Takes the oldest event stamped at or before the limit; runs the window's messages first, and polls the
// devices whose buttons are bound when nothing was due. 1 with the code and pressed flag, else 0.
int quav_event_next_before(quav_window* window, int32_t* code, int* pressed, int32_t limit_seconds,
                           int32_t limit_microseconds);

// Takes the oldest event whatever its stamp, in the same way.
int quav_event_next_timed(quav_window* window, int32_t* code, int* pressed, int32_t* seconds, int32_t* microseconds);
int quav_event_next(quav_window* window, int32_t* code, int* pressed);
