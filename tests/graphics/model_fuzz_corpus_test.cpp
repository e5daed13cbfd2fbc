// Every seed of the model-file fuzz corpus through the reader, so the normal and sanitizer test runs replay them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fuzz/model_file_harness.h"
#include "support/child_process.h"

namespace {

TEST(model_fuzz_corpus, every_seed_runs_through_the_reader) {
  std::filesystem::path dir = std::filesystem::path(TARVEX_SOURCE_DIR) / "fuzz" / "corpus" / "model_file";
  int seeds = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::string bytes = read_whole_file(entry.path().string());
    EXPECT_EQ(fuzz_model_file(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 0) << entry.path();
    ++seeds;
  }
  EXPECT_GT(seeds, 0) << "no seeds in " << dir;
}

}  // namespace
