// libFuzzer target: the platform options string.
#include "fuzz/options_string_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return fuzz_options_string(data, size); }
