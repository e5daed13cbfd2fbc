// Every seed of the track readers' fuzz corpus through its reader, so the normal and sanitizer runs replay them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/track_files_harness.h"
#include "track_test_fixture.h"

namespace {

class TrackFuzzCorpus : public track_test {};

TEST_F(TrackFuzzCorpus, EverySeedRunsThroughItsReader) {
  std::filesystem::path dir = std::filesystem::path(TARVEX_SOURCE_DIR) / "fuzz" / "corpus" / "track_files";
  int seeds = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(fuzz_track_files(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 0) << entry.path();
    ++seeds;
  }
  EXPECT_GT(seeds, 0);
}

}  // namespace
