// libFuzzer target: the points series readers over arbitrary ".series" and "_standings" bytes.
#include "fuzz/series_file_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return fuzz_series_file(data, size); }
