// The OpenGL window: creation with a context, the frame bracket, destruction, and GL entry-point lookup.
#pragma once
#include <cstdint>

#include "platform/quav_window.h"

struct host_gl_context;

// The surface asked of the system: double-buffered RGBA drawn to a window.
struct quav_pixel_format_request {
  int32_t colour_bits;        // 16 (5/6/5), or 24 (8/8/8); creation flags of 32 ask for 24
  int32_t alpha_bits;
  int32_t accumulation_bits;
  int32_t depth_bits;
  int32_t stencil_bits;
};

// The OpenGL record of a window.
struct quav_gl_record {
  host_gl_context* context;           // the rendering context, or null
  quav_pixel_format_request request;
  int32_t pixel_format;               // the number of the surface format the system chose; 0 before
};

// A window with an OpenGL context current on the calling thread, which is then the one that must draw.
// Flags as for quav_window_create_common. Null on failure (logged).
quav_window* quav_gl_window_create(const char* title, int32_t width, int32_t height, int32_t flags, int32_t alpha_bits,
                                   int32_t depth_bits, int32_t stencil_bits, int32_t accumulation_bits);

// Deletes the context and closes the window; null does nothing.
void quav_gl_window_destroy(quav_window* window);

// Runs the window's messages, then: null when nothing can be drawn now (not an OpenGL window, minimised or
// hidden, or a mode switch in progress); else the surface with the drawable's size, and the window lock is
// held until quav_frame_end.
quav_frame_surface* quav_frame_begin(quav_window* window);

// Swaps the buffers and releases the window lock; only after a non-null frame begin. The swap's result
// (non-zero on success); 0 for a window without OpenGL.
int quav_frame_end(quav_window* window);

// The address of a GL function by name, for the current context; null when the system has none.
using quav_gl_proc = void (*)();
quav_gl_proc quav_gl_proc_address(const char* name);
