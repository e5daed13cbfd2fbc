// libFuzzer target: the terrain's "terrain.hf", "tilemap" and "decals" readers over arbitrary bytes.
#include "fuzz/terrain_files_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return fuzz_terrain_files(data, size); }
