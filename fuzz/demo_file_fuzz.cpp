// libFuzzer target: the demo reader (header and frames) over arbitrary ".zvdemo" bytes.
#include "fuzz/demo_file_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return fuzz_demo_file(data, size); }
