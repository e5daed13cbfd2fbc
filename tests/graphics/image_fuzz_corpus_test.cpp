// Every seed of the image fuzz corpora through its reader, so the normal and sanitizer test runs replay them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fuzz/image_png_harness.h"
#include "fuzz/image_pnm_harness.h"
#include "support/child_process.h"

namespace {

struct corpus_target {
  const char* corpus;                            // folder below fuzz/corpus/
  int (*run)(const uint8_t* data, size_t size);  // the target's harness; aborts on a broken invariant
};

const corpus_target targets[] = {
    {"image_pnm", fuzz_image_pnm},
    {"image_png", fuzz_image_png},
};

TEST(image_fuzz_corpus, every_seed_runs_through_its_reader) {
  for (const corpus_target& t : targets) {
    std::filesystem::path dir = std::filesystem::path(TARVEX_SOURCE_DIR) / "fuzz" / "corpus" / t.corpus;
    int seeds = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      std::string bytes = read_whole_file(entry.path().string());
      EXPECT_EQ(t.run(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 0) << entry.path();
      ++seeds;
    }
    EXPECT_GT(seeds, 0) << "no seeds in " << dir;
  }
}

}  // namespace
