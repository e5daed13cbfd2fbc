// The display modes: the list the system offers (desktop mode first) and the choice of a mode for fullscreen.
#pragma once
#include <cstdint>

struct quav_window;

struct quav_display_mode {
  int32_t width;   // pixels; the list ends with an entry whose three fields are 0
  int32_t height;  // pixels
  int32_t depth;   // bits per pixel: 8, 15, 16, 24 or 32
};

// The display modes, built on the first call and kept for the run: the desktop's mode first, then every other
// size and depth once, ended by a zero entry. Null when its storage cannot be had (the next call tries again).
const quav_display_mode* quav_display_modes();

// The fullscreen size for a request of width x height: among the modes at least that large the one with the
// smallest (width excess + height excess), the earlier one on a tie; none (or no list): the desktop size.
// A request of 0 in either side asks for the desktop size.
void quav_display_mode_choose(const quav_display_mode* modes, int32_t desktop_width, int32_t desktop_height,
                              int32_t width, int32_t height, int32_t* chosen_width, int32_t* chosen_height);

// Sets the window's fullscreen size for the request and the display mode it is shown in; 1 when the system
// accepted the mode.
int quav_set_fullscreen_mode(quav_window* window, int32_t width, int32_t height);
