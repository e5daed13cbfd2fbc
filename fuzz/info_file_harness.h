// One fuzz input as the ".info" side file of a small PNG picture, read with the picture by the PNG reader.
#pragma once
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "graphics/image.h"
#include "graphics/image_info.h"
#include "graphics/mip_chain.h"

constexpr int32_t FUZZ_INFO_WIDTH = 4, FUZZ_INFO_HEIGHT = 6;  // a height a custom mip layout accepts

// The picture the side files go with, written once into a scratch folder that is also the only data folder.
inline const std::string& fuzz_info_picture() {
  static std::string path = [] {
    const char* base = std::getenv("TARVEX_TEST_TMP");
    if (!base || !*base) base = std::getenv("TMPDIR");
    static std::string dir = std::string(base && *base ? base : "/tmp") + "/tarvex-info-fuzz." + std::to_string(getpid());
    mkdir(dir.c_str(), 0700);
    std::string picture = dir + "/in.png";
    uint8_t pixels[FUZZ_INFO_WIDTH * FUZZ_INFO_HEIGHT * 3];
    for (size_t i = 0; i < sizeof pixels; ++i) pixels[i] = static_cast<uint8_t>(i * 37);
    if (!png_write_rgb(picture.c_str(), pixels, FUZZ_INFO_WIDTH, FUZZ_INFO_HEIGHT)) std::abort();
    std::atexit([] {
      std::remove((dir + "/in.png").c_str());
      std::remove((dir + "/in.png.info").c_str());
      rmdir(dir.c_str());
    });
    return picture;
  }();
  return path;
}

// Bytes of the picture's own information string (its text chunks), read once without a side file.
inline size_t fuzz_info_chunk_text() {
  static size_t length = [] {
    const std::string& picture = fuzz_info_picture();
    std::remove((picture + ".info").c_str());
    uint8_t* pixels = nullptr;
    char* info = nullptr;
    int32_t w = 0, h = 0, bpp = 0;
    if (!image_read_png(picture.c_str(), &pixels, &w, &h, &bpp, &info)) std::abort();
    size_t n = info ? std::strlen(info) : 0;
    std::free(pixels);
    std::free(info);
    return n;
  }();
  return length;
}

// The picture always reads, with a chain of the size its information string asks for, and the string is at most
// INFO_STRING_MAX bytes and holds no more than the side file gave. Always returns 0.
inline int fuzz_info_file(const uint8_t* data, size_t size) {
  const std::string& picture = fuzz_info_picture();
  fuzz_info_chunk_text();
  FILE* f = std::fopen((picture + ".info").c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);

  uint8_t* pixels = nullptr;
  char* info = nullptr;
  int32_t w = 0, h = 0, bpp = 0;
  if (!image_read_png(picture.c_str(), &pixels, &w, &h, &bpp, &info)) std::abort();
  size_t length = info ? std::strlen(info) : 0;
  if (length > INFO_STRING_MAX || length > size + fuzz_info_chunk_text()) std::abort();
  bool custom = info_has(info, "[mip_custom]");
  if (w != FUZZ_INFO_WIDTH || h != (custom ? FUZZ_INFO_HEIGHT * 2 / 3 : FUZZ_INFO_HEIGHT) || bpp != 3) std::abort();
  unsigned sum = 0;
  for (int64_t i = 0; i < mip_chain_pixels(w, h) * bpp; ++i) sum += pixels[i];
  if (sum == 0xFFFFFFFFu) std::abort();  // keeps the reads
  for (const char* key : {"[mip_max_alpha]", "[compress]", "[numberbackground:"}) sum += info_has(info, key);
  std::free(pixels);
  std::free(info);
  return 0;
}
