// Test helpers for pictures: a scratch data folder, files written into it, PNG files made with libpng, and streams
// over bytes in memory.
#pragma once
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/data_folders.h"
#include "base/file_index.h"
#include "base/stream.h"
#include "support/child_process.h"
#include "support/gzip_member.h"
#include "support/scratch_data.h"

using byte_vector = std::vector<uint8_t>;

inline void write_bytes(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string as_text(const byte_vector& bytes) { return std::string(bytes.begin(), bytes.end()); }

// A stream over bytes in memory (freed with memory_stream_close).
struct memory_stream {
  std::string bytes;
  stream* s = nullptr;
  explicit memory_stream(std::string data) : bytes(std::move(data)) {
    FILE* f = fmemopen(bytes.data(), bytes.size(), "rb");
    s = static_cast<stream*>(std::malloc(sizeof(stream)));
    if (!f || !stream_attach(s, f, 0, STREAM_WHOLE_FILE, 0, 0)) {
      std::free(s);
      s = nullptr;
    }
  }
  ~memory_stream() {
    if (s) {
      stream_close(s);
      std::free(s);
    }
  }
  memory_stream(const memory_stream&) = delete;
  memory_stream& operator=(const memory_stream&) = delete;
};

// A ".saf" archive of one member.
inline std::string saf_of(const std::string& name, const std::string& bytes) {
  return std::to_string(bytes.size()) + " " + name + "\n-\n" + bytes;
}

// What a PNG file holds; rows are packed as libpng writes them (16-bit samples big-endian).
struct png_spec {
  int width = 1, height = 1, bit_depth = 8, colour_type = PNG_COLOR_TYPE_RGB;
  byte_vector rows;
  std::vector<png_color> palette;
  byte_vector palette_alpha;        // tRNS of a palette picture
  bool colour_key = false;          // tRNS of a grey or RGB picture: key_value
  png_color_16 key_value{};
  std::vector<std::string> texts_before, texts_after;  // text chunks before and after the picture data
  bool interlaced = false;
};

inline void png_spec_write_cb(png_structp png, png_bytep data, size_t n) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), n);
}

inline void png_spec_texts(png_structp png, png_infop info, const std::vector<std::string>& texts) {
  if (texts.empty()) return;
  std::vector<png_text> chunks(texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    chunks[i] = {};
    chunks[i].compression = i % 2 ? PNG_TEXT_COMPRESSION_zTXt : PNG_TEXT_COMPRESSION_NONE;
    chunks[i].key = const_cast<char*>("Comment");
    chunks[i].text = const_cast<char*>(texts[i].c_str());
  }
  png_set_text(png, info, chunks.data(), static_cast<int>(chunks.size()));
}

// The bytes of a PNG file made by libpng from the spec.
inline std::string png_bytes(const png_spec& spec) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, png_spec_write_cb, nullptr);
  png_set_IHDR(png, info, spec.width, spec.height, spec.bit_depth, spec.colour_type,
               spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (!spec.palette.empty())
    png_set_PLTE(png, info, spec.palette.data(), static_cast<int>(spec.palette.size()));
  if (!spec.palette_alpha.empty())
    png_set_tRNS(png, info, spec.palette_alpha.data(), static_cast<int>(spec.palette_alpha.size()), nullptr);
  if (spec.colour_key) {
    png_color_16 key = spec.key_value;
    png_set_tRNS(png, info, nullptr, 0, &key);
  }
  png_spec_texts(png, info, spec.texts_before);
  png_write_info(png, info);
  const size_t row_bytes = spec.rows.size() / static_cast<size_t>(spec.height);
  std::vector<png_bytep> rows(static_cast<size_t>(spec.height));
  for (int y = 0; y < spec.height; ++y) rows[static_cast<size_t>(y)] = const_cast<png_bytep>(&spec.rows[y * row_bytes]);
  png_write_image(png, rows.data());
  png_infop end = png_create_info_struct(png);
  png_spec_texts(png, end, spec.texts_after);
  png_write_end(png, end);
  png_destroy_info_struct(png, &end);
  png_destroy_write_struct(&png, &info);
  return out;
}

// An 8-bit RGBA PNG of the given pixels.
inline std::string rgba_png(int width, int height, const byte_vector& pixels) {
  png_spec spec;
  spec.width = width;
  spec.height = height;
  spec.colour_type = PNG_COLOR_TYPE_RGBA;
  spec.rows = pixels;
  return png_bytes(spec);
}

// An 8-bit RGB PNG of the given pixels.
inline std::string rgb_png(int width, int height, const byte_vector& pixels) {
  png_spec spec;
  spec.width = width;
  spec.height = height;
  spec.rows = pixels;
  return png_bytes(spec);
}

// Scratch user and data folders (XDG_DATA_HOME and ZV_HOME point into a fresh folder); "@" names of the test
// are files below data. The search folders and the file index are rebuilt on their next use.
class data_folder_test : public ::testing::Test {
 protected:
  std::string root, data;

  void SetUp() override {
    scratch_data_enter(&root, &data);
    std::filesystem::create_directories(root + "/xdg");
  }
  void TearDown() override {
    scratch_data_leave(root);
  }
  static void forget() {
    file_index_forget();
    search_dirs_forget();
  }
  // Writes a file below the data folder; name is the "@" name without its "@".
  void put(const std::string& name, const std::string& bytes) const { write_bytes(data + name, bytes); }
  // A file path below the scratch folder.
  std::string path(const std::string& name) const { return root + "/" + name; }
};
