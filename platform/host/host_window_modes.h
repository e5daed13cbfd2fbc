// The host's display modes: the desktop's own mode, the modes the display offers and the mode for fullscreen.
#pragma once
#include <cstdint>

struct host_window;

struct host_display_mode {
  int32_t width;    // pixels
  int32_t height;   // pixels
  int32_t depth;    // bits per pixel
  int32_t refresh;  // Hz; 0 when unknown
};

// The desktop's mode of the first display; 0 when the system gives none.
int host_display_desktop_mode(host_display_mode* mode);

int32_t host_display_mode_count();                          // modes the first display offers; 0 without video
int host_display_mode_at(int32_t index, host_display_mode* mode);  // 0 once index is past the modes

// The size the window takes when it goes fullscreen (depth and refresh are left to the system); with
// desktop set, the desktop's own mode. 1 when the system accepts it.
int host_display_set_mode(host_window* window, int32_t width, int32_t height, int desktop);
