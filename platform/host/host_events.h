// The host's event queue as window messages: keys in PC set-1 scan codes, typed characters, mouse buttons,
// close requests (the close button and SIGTERM), size and focus changes, and the window's private messages.
#pragma once
#include <cstdint>

enum host_event_kind : int32_t {
  HOST_EVENT_OTHER = 0,     // nothing for the window (pointer motion, joystick traffic, ...)
  HOST_EVENT_KEY,           // code, pressed, system, character
  HOST_EVENT_TEXT,          // text, text_length
  HOST_EVENT_MOUSE_BUTTON,  // code 0 left, 1 middle, 2 right; pressed
  HOST_EVENT_CLOSE,         // the user asked to close the window, or the process was asked to end
  HOST_EVENT_SIZE,          // width, height: the new client size
  HOST_EVENT_FOCUS,         // pressed 1 when the window gained the focus, 0 when it lost it
  HOST_EVENT_MESSAGE,       // code: a private message number; parameter
};

struct host_event {
  host_event_kind kind;
  uint32_t window_id;    // the window it is for; 0 when it is for whichever window takes it
  int32_t code;          // KEY: scan code 0..0x1ff (0x100 = extended key), -1 when the key has none
  int32_t pressed;       // KEY, MOUSE_BUTTON: 1 down, 0 up; FOCUS: 1 gained, 0 lost
  int32_t system;        // KEY, TEXT: 1 when the left Alt is part of it (that Alt itself, or any key or text while
                         // it is held); the right Alt (AltGr) is an ordinary key
  int32_t character;     // KEY press: the control character the key types (8, 9, 13, 27), else 0
  int32_t width;         // SIZE
  int32_t height;        // SIZE
  uint32_t parameter;    // MESSAGE
  int32_t text_length;   // TEXT: characters in text, 0..32
  uint8_t text[32];      // TEXT: typed characters in ISO 8859-1; characters outside it are left out
  uint32_t milliseconds; // when it happened on the host clock (host_milliseconds), not when it was taken
};

void host_events_init();  // once the video system runs: registers the private messages

// Fetches what the system has for the queue, then looks at its oldest event without taking it (1), or 0 when
// the queue is empty. host_events_drop takes that event away.
void host_events_pump();
int host_events_peek(host_event* event);
void host_events_drop();

// Queues a private message for the window with that number; 1 when queued.
int host_events_post(uint32_t window_id, int32_t message, uint32_t parameter);

// The PC set-1 scan code (0x100 for extended keys) of a host scan code; -1 when it has none.
int32_t host_scancode_to_key(int32_t host_scancode);

// The mouse as the events taken from the queue tell it: motion summed since the last take, and buttons held
// (bit 0 left, 1 right, 2 middle, 3 and 4 the side buttons).
void host_mouse_take_motion(int32_t* dx, int32_t* dy, int32_t* wheel);
uint32_t host_mouse_buttons();
