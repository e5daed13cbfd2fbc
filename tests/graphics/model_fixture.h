// Test helpers for models: a scratch data folder the "@" names resolve into, files written there, the message ring.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/data_folders.h"
#include "base/file_index.h"
#include "base/message_line.h"
#include "graphics/model_cache.h"
#include "support/child_process.h"
#include "support/gzip_member.h"
#include "support/message_watch.h"
#include "support/scratch_data.h"

inline void write_bytes(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Frees every cached model, whatever its generation.
inline void empty_model_cache() {
  for (int32_t i = 0; i < model_cache.count; ++i) model_free(static_cast<model_record**>(model_cache.data)[i]);
  model_cache.count = 0;
}

// A fresh data folder (ZV_HOME) and user folder, an empty message ring and model cache for each test.
class ModelFilesTest : public ::testing::Test {
 protected:
  std::string root, data;

  void SetUp() override {
    scratch_data_enter(&root, &data);
    std::memset(&console_ring, 0, sizeof console_ring);
    empty_model_cache();
    model_generation = 0;
  }
  void TearDown() override {
    empty_model_cache();
    scratch_data_leave(root);
  }
  // Writes a data file; name is relative to the data folder (the text after "@").
  void put(const std::string& name, const std::string& bytes) { write_bytes(data + name, bytes); }
};
