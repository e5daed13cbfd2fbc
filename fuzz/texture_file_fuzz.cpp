// libFuzzer target: texture files ("LINK", "ANIM1" and the pictures they name) through the texture cache, in a
// small GL window of its own (run it on an X display, e.g. under xvfb-run).
#include <cstdio>
#include <cstdlib>

#include "fuzz/texture_file_harness.h"
#include "tests/support/test_gl_window.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("QUAV_OPTIONS", "[messagebox:no]", 0);
  if (!test_gl_window("Tarvex texture fuzz", 64, 64, 16)) {
    std::fprintf(stderr, "fuzz_texture_file needs an X display with OpenGL\n");
    std::exit(1);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return fuzz_texture_file(data, size); }
