// The loading screen: the title picture over the whole view, a status line and the build stamp.
#pragma once
#include <cstdint>

constexpr const char* BUILD_STAMP = "2013-12-29-1212 snapshot";

// The title picture's texture, twice as wide as high; 0 until start-up (or the first drawing) loads "!@title.png".
extern uint32_t title_texture;

// The title picture's rectangle (left, top, right, bottom) in a view of half extents x, y: kept at 2:1 and covering
// the view, by the width when the view is wider than 2:1, else by the height.
void loading_picture_rect(float x, float y, float out[4]);
// Fills the frame the caller began (after scene_set_projection) with the title picture, the message (logged and
// drawn on the first of 25 lines; nothing for an empty or null one) and the build stamp at the bottom right.
void loading_screen_show(const char* message);
