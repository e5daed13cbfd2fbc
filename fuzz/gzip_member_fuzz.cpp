// libFuzzer target: the gzip member reader over arbitrary bytes.
#include "fuzz/gzip_member_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return fuzz_gzip_member(data, size); }
