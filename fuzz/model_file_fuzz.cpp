// libFuzzer target: the ".qm" model reader over arbitrary bytes.
#include "fuzz/model_file_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return fuzz_model_file(data, size); }
