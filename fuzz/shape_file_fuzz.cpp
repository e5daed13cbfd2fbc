// libFuzzer target: the collision-shape reader over arbitrary ".shp" bytes.
#include "fuzz/shape_file_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return fuzz_shape_file(data, size); }
