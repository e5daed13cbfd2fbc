// libFuzzer target: ".info" side files of pictures.
#include "fuzz/info_file_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return fuzz_info_file(data, size); }
