// libFuzzer target: texture files ("LINK", "ANIM1" and the pictures they name) through the texture cache, in a
// small GL window of its own (run it on an X display, e.g. under xvfb-run).
#include <cstdio>
#include <cstdlib>

#include "fuzz/texture_file_harness.h"
#include "graphics/gl_probe.h"
#include "platform/quav_gl_window.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("QUAV_OPTIONS", "[messagebox:no]", 0);
  quav_window* window = quav_gl_window_create("Tarvex texture fuzz", 64, 64, 24, 0, 16, 0, 0);
  if (!window || !quav_frame_begin(window)) {
    std::fprintf(stderr, "fuzz_texture_file needs an X display with OpenGL\n");
    std::exit(1);
  }
  gl_probe();
  static quav_window* kept = window;
  std::atexit([] {
    quav_frame_end(kept);
    quav_gl_window_destroy(kept);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return fuzz_texture_file(data, size); }
