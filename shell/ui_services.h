// What the lower floors use of the widget toolkit: the mouse and window size, and the drawing steps of overlays.
#pragma once
#include <cstdint>

extern int32_t mouse_position[2];  // the mouse in window pixels (x, y from the top-left), set by the frame loop
extern int32_t window_size[2];     // the window's client width and height in pixels, set by the frame loop

// Overlay drawing doors; ui_install (shell/ui.h) points them at the toolkit, until then they do nothing.
// ui_begin_lines: pushes the model-view matrix and lays out that many text lines per window height, line k (from
// 0) with its baseline at y = -k; ui_end pops it again (also after ui_begin_page). ui_fill_rect: one blended quad
// at z = 0 in the colour, texturing off.
extern void (*ui_begin_lines)(int32_t lines);
extern void (*ui_end)();
extern void (*ui_fill_rect)(float red, float green, float blue, float alpha, float x0, float y0, float x1, float y1);
