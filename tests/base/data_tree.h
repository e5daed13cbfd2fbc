// Test helpers for the data layer: scratch user and data folders, files, gzip members and ".saf" archives in memory.
#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "base/data_folders.h"
#include "base/file_index.h"
#include "support/child_process.h"
#include "support/scratch_data.h"

inline void write_file(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

struct gzip_options {
  const char* name = nullptr;     // stored file name
  const char* comment = nullptr;  // stored comment
  std::string extra;              // extra field bytes (stored only when not empty)
  bool header_crc = false;
};

// A whole gzip member (header, deflate data, trailer) holding data, written by zlib.
inline std::string gzip_bytes(const std::string& data, const gzip_options& options = {}) {
  z_stream z = {};
  EXPECT_EQ(deflateInit2(&z, 6, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY), Z_OK);
  gz_header header = {};
  std::string extra = options.extra;
  header.name = reinterpret_cast<Bytef*>(const_cast<char*>(options.name));
  header.comment = reinterpret_cast<Bytef*>(const_cast<char*>(options.comment));
  if (!extra.empty()) {
    header.extra = reinterpret_cast<Bytef*>(extra.data());
    header.extra_len = static_cast<uInt>(extra.size());
  }
  header.hcrc = options.header_crc;
  header.os = 3;
  deflateSetHeader(&z, &header);
  std::string out(deflateBound(&z, data.size()) + 512, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// A ".saf" archive of the members in order: the header lines, "-", then the bytes.
inline std::string saf_bytes(const std::vector<std::pair<std::string, std::string>>& members) {
  std::string header, body;
  for (const auto& [name, bytes] : members) {
    header += std::to_string(bytes.size()) + " " + name + "\n";
    body += bytes;
  }
  return header + "-\n" + body;
}

// Text of n bytes that does not repeat quickly, so it compresses into many deflate symbols.
inline std::string varied_text(size_t n) {
  std::string s;
  uint32_t x = 12345;
  while (s.size() < n) {
    x = x * 1103515245u + 12345u;
    s += "line " + std::to_string(x >> 8) + (x & 0x100 ? " mud\n" : " ruts and whoops\n");
  }
  s.resize(n);
  return s;
}

// Scratch user and data folders: XDG_DATA_HOME and ZV_HOME point into a fresh folder, and the search folders and
// the file index are rebuilt on their next use.
class data_tree_test : public ::testing::Test {
 protected:
  std::string root, user, data;

  void SetUp() override {
    scratch_data_enter(&root, &data);
    user = root + "/xdg/Tarvex/";
  }
  void TearDown() override {
    scratch_data_leave(root);
  }
  static void forget() {
    file_index_forget();
    search_dirs_forget();
  }
};
