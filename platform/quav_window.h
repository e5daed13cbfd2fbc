// The platform window record, its creation flags, and its creation, closing and mode requests.
#pragma once
#include <cstdint>

#include "platform/growable_array.h"
#include "platform/quav_event_ring.h"

struct host_window;
struct quav_mutex;
struct quav_input_device;
struct quav_gl_record;

// Creation and mode-request flags: bits 0 to 7 the colour bits, and these.
constexpr int32_t QUAV_COLOUR_BITS = 0xff;
constexpr int32_t QUAV_FIXED_MODE = 0x100;  // the window may not switch display modes
constexpr int32_t QUAV_FULLSCREEN = 0x200;  // start fullscreen; in a mode request: go fullscreen, else windowed

// Mode flags of the record.
constexpr uint8_t QUAV_MODE_MAY_SWITCH = 1;  // set unless created with QUAV_FIXED_MODE
constexpr uint8_t QUAV_MODE_THREADED = 2;    // never set here: window messages always run on the game thread
constexpr uint8_t QUAV_MODE_FULLSCREEN = 4;  // the window is fullscreen now

// Private window messages, queued behind the window's other messages.
constexpr int32_t QUAV_MESSAGE_GO_FULLSCREEN = 0x8006;  // parameter: width * 65536 + height
constexpr int32_t QUAV_MESSAGE_GO_WINDOWED = 0x8007;    // parameter as for going fullscreen

// What a frame begin hands out: for an OpenGL window pixels and pitch are 0.
struct quav_frame_surface {
  void* pixels;
  int32_t width;   // pixels to draw at
  int32_t height;
  int32_t pitch;
};

// One window, allocated zeroed by creation (with its title behind it) and freed by closing.
struct quav_window {
  host_window* handle;               // the host's window; null before it is opened and after it is destroyed
  quav_frame_surface surface;        // handed out by frame begin
  int32_t client_width;              // the size asked for at creation, or the desktop's; follows every size change
  int32_t client_height;
  int32_t colour_bits;               // bits 0 to 7 of the creation flags
  int32_t fullscreen_width;          // the mode chosen by the last switch into fullscreen; 0 before
  int32_t fullscreen_height;
  const char* title;                 // the record's own copy, behind the record
  quav_mutex* window_lock;           // guards the client size and the suspend flag against the frame in progress
  quav_input_device* devices;        // the input devices, newest first; null when there are none
  growable_array axis_names_building;  // of const char*; used only during creation
  const char** axis_names;           // interned absolute axis names, null-terminated; owned by the record
  quav_mutex* event_lock;            // guards the event ring
  quav_event_ring events;
  int32_t closing;                   // set once the window is being closed; then messages are no longer handled
  int32_t suspended;                 // set during a display-mode switch or activation change: no frame is handed out
  uint8_t mode_flags;                // QUAV_MODE_*
  quav_gl_record* gl;                // the OpenGL record; null for a window without a context
};

// The part of window creation that every window shares: a record, the host window, its locks, its input
// devices and the cursor aliases. Width or height 0 asks for the desktop's size. Null on failure.
quav_window* quav_window_create_common(const char* title, int32_t width, int32_t height, int32_t flags);

// Ends the window and frees the record; null does nothing.
void quav_window_close(quav_window* window);

// Asks for fullscreen (flags hold QUAV_FULLSCREEN) or a window of that size (0 x 0: the desktop's size).
// The request is queued and carried out when the window's messages next run. 1 when queued.
int quav_window_set_mode(quav_window* window, int32_t width, int32_t height, int32_t flags);

// Runs the window's pending messages: input goes into the event ring only while it has room for it.
void quav_pump_messages(quav_window* window);
