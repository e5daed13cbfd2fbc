// One fuzz input through the PNG readers: the bytes as a PNG file, read as a mip chain, as 16-bit grey and as RGBA.
#pragma once
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "graphics/image.h"

// The file the inputs are written to, in a scratch folder that is also the only data folder.
inline const std::string& fuzz_png_path() {
  static std::string path = [] {
    const char* base = std::getenv("TARVEX_TEST_TMP");
    if (!base || !*base) base = std::getenv("TMPDIR");
    static std::string dir = std::string(base && *base ? base : "/tmp") + "/tarvex-png-fuzz." + std::to_string(getpid());
    mkdir(dir.c_str(), 0700);
    setenv("ZV_HOME", dir.c_str(), 1);
    setenv("XDG_DATA_HOME", dir.c_str(), 1);
    std::atexit([] {
      std::remove((dir + "/in.png").c_str());
      rmdir(dir.c_str());
    });
    return dir + "/in.png";
  }();
  return path;
}

// Accepted pictures must have sizes within the limits and every byte readable. Always returns 0.
inline int fuzz_image_png(const uint8_t* data, size_t size) {
  const std::string& path = fuzz_png_path();
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);

  unsigned sum = 0;
  uint8_t* pixels = nullptr;
  char* info = nullptr;
  int32_t w = 0, h = 0, bpp = 0;
  if (image_read_png(path.c_str(), &pixels, &w, &h, &bpp, &info)) {
    if (!image_size_ok(w, h) || (bpp != 3 && bpp != 4)) std::abort();
    size_t n = static_cast<size_t>(mip_chain_pixels(w, h)) * static_cast<size_t>(bpp);
    for (size_t i = 0; i < n; ++i) sum += pixels[i];
    if (info) sum += static_cast<unsigned>(std::string(info).size());
    std::free(pixels);
    std::free(info);
  }
  uint16_t* samples = nullptr;
  if (png_read_grey16(path.c_str(), &samples, &w, &h)) {
    if (!image_size_ok(w, h)) std::abort();
    for (size_t i = 0; i < static_cast<size_t>(w) * static_cast<size_t>(h); ++i) sum += samples[i];
    std::free(samples);
  }
  if (rgba_image_load(path.c_str(), &pixels, &w, &h)) {
    if (!image_size_ok(w, h)) std::abort();
    size_t n = static_cast<size_t>(mip_chain_pixels(w, h)) * 4;
    for (size_t i = 0; i < n; ++i) sum += pixels[i];
    std::free(pixels);
  }
  if (sum == 0xFFFFFFFFu) std::abort();  // keeps the reads
  return 0;
}
