// The one GL window of a test or fuzz program: made with its context and probed on first use, a frame open from
// then on, and destroyed before the program exits.
#pragma once
#include <cstdlib>

#include "graphics/gl_probe.h"
#include "platform/quav_gl_window.h"
#include "platform/quav_window.h"
#include "tests/support/gl_library_keep.h"

// The first call makes the window with its title, size (pixels) and depth bits; later calls return the same
// window whatever they ask. Null when no window, context or frame could be had (the first call's answer stands).
// The window goes at exit: a context still alive then makes the sanitizer build's leak checker trip over the
// driver's thread storage.
inline quav_window* test_gl_window(const char* title, int width, int height, int depth_bits) {
  static quav_window* window = nullptr;
  static bool tried = false;
  if (tried) return window;
  tried = true;
  gl_library_keep();
  window = quav_gl_window_create(title, width, height, 24, 0, depth_bits, 0, 0);
  if (window && !quav_frame_begin(window)) {
    quav_gl_window_destroy(window);
    window = nullptr;
  }
  if (!window) return nullptr;
  gl_probe();
  std::atexit([] {
    quav_frame_end(window);
    quav_gl_window_destroy(window);
    window = nullptr;
  });
  return window;
}
