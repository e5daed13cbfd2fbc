// The host's OpenGL contexts: the surface asked of new windows, context creation and deletion, swap, lookups.
#pragma once
#include <cstdint>

struct host_window;
struct host_gl_context;

// The surface the next windows get: double-buffered RGBA with at least these bits per part.
struct host_gl_request {
  int32_t red_bits, green_bits, blue_bits;
  int32_t alpha_bits;
  int32_t depth_bits;
  int32_t stencil_bits;
  int32_t accumulation_bits;  // all four accumulation parts together
};

void host_gl_set_request(const host_gl_request& request);  // before the window is made

// The number of the surface format the system gave the window (on X the visual id); 0 when none.
int32_t host_gl_pixel_format(host_window* window);

// A compatibility-profile context for the window, current on the calling thread; null on failure.
host_gl_context* host_gl_context_create(host_window* window);
void host_gl_context_delete(host_gl_context* context);  // makes no context current first; null does nothing

int host_gl_swap(host_window* window);  // 1 after the swap

using host_gl_proc = void (*)();
host_gl_proc host_gl_proc_address(const char* name);  // null when the system does not know the name
