// libFuzzer target: the enciphered-file reader over arbitrary ".scram" bytes.
#include "fuzz/scram_file_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return fuzz_scram_file(data, size); }
