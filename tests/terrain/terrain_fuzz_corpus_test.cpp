// Every seed of the terrain text readers' fuzz corpus through its reader, so the normal and sanitizer runs replay them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/terrain_text_harness.h"

TEST(TerrainFuzzCorpus, EverySeedRunsThroughItsReader) {
  std::filesystem::path dir = std::filesystem::path(TARVEX_SOURCE_DIR) / "fuzz" / "corpus" / "terrain_text";
  int seeds = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(fuzz_terrain_text(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 0) << entry.path();
    ++seeds;
  }
  EXPECT_GT(seeds, 0);
}
