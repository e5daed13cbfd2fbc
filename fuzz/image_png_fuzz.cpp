// libFuzzer target: the PNG readers over arbitrary bytes.
#include "fuzz/image_png_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return fuzz_image_png(data, size); }
