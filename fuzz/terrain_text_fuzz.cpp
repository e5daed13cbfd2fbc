// libFuzzer target: the terrain's tile definition, tile list and lighting readers over arbitrary bytes.
#include "fuzz/terrain_text_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return fuzz_terrain_text(data, size); }
