// libFuzzer target: the ".saf" archive header reader over arbitrary bytes.
#include "fuzz/saf_archive_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return fuzz_saf_archive(data, size); }
