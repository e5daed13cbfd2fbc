// libFuzzer target: the robot lines reader over arbitrary "lines_*" bytes.
#include "fuzz/line_file_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return fuzz_line_file(data, size); }
