// Every seed of the terrain text readers' fuzz corpus through its reader, so the normal and sanitizer runs replay them.
#include <gtest/gtest.h>

#include "fuzz/terrain_files_harness.h"
#include "fuzz/terrain_text_harness.h"
#include "support/fuzz_corpus.h"

TEST(TerrainFuzzCorpus, EverySeedRunsThroughItsReader) {
  replay_fuzz_corpus("terrain_text", fuzz_terrain_text);
}

TEST(TerrainFuzzCorpus, EveryTerrainFileSeedRunsThroughItsReader) {
  replay_fuzz_corpus("terrain_files", fuzz_terrain_files);
}
