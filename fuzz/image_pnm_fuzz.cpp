// libFuzzer target: the PPM, PGM and Q6/Q7 readers over arbitrary bytes.
#include "fuzz/image_pnm_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return fuzz_image_pnm(data, size); }
