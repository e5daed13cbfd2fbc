// libFuzzer target: the editor's "edinfo" reader over arbitrary bytes.
#include "fuzz/edinfo_file_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return fuzz_edinfo_file(data, size); }
