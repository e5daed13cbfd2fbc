// libFuzzer target: the game's scanf over arbitrary formats and bytes.
#include "fuzz/stream_scanf_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return fuzz_stream_scanf(data, size); }
