// Replaying every seed of a fuzz corpus folder through its harness, so the normal and sanitizer test runs use them.
#pragma once
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "support/child_process.h"

// A harness entry point: 0 for every input; aborts on a broken invariant.
using fuzz_harness = int (*)(const uint8_t* data, size_t size);

// Runs each file of fuzz/corpus/<corpus> through run, expecting 0 from each and at least one seed in the folder.
inline void replay_fuzz_corpus(const char* corpus, fuzz_harness run) {
  std::filesystem::path dir = std::filesystem::path(TARVEX_SOURCE_DIR) / "fuzz" / "corpus" / corpus;
  int seeds = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::string bytes = read_whole_file(entry.path().string());
    EXPECT_EQ(run(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 0) << entry.path();
    ++seeds;
  }
  EXPECT_GT(seeds, 0) << "no seeds in " << dir;
}
