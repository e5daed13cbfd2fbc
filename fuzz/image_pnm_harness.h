// One fuzz input through the PPM, PGM and Q6/Q7 readers: the first byte picks the reader, the rest is the file.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/stream.h"
#include "base/stream_scanf.h"
#include "graphics/image.h"

// Every byte of an accepted picture must be readable and its size within the limits. Always returns 0.
inline int fuzz_image_pnm(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t pick = data[0];
  std::vector<uint8_t> bytes(data + 1, data + size);
  FILE* f = fmemopen(bytes.empty() ? nullptr : bytes.data(), bytes.size(), "rb");
  if (!f) return 0;
  stream* s = static_cast<stream*>(std::malloc(sizeof(stream)));
  if (!stream_attach(s, f, 0, STREAM_WHOLE_FILE, 0, 0)) {
    std::free(s);
    return 0;
  }
  uint8_t* pixels = nullptr;
  int32_t w = 0, h = 0, bpp = 3;
  int ok = 0, chain = 1;
  char token[16];
  switch (pick & 3) {
    case 0:
      ok = rgb_image_read(s, &pixels, &w, &h);
      break;
    case 1:
      ok = pgm_read(s, &pixels, &w, &h);
      chain = 0;
      bpp = 1;
      break;
    case 2:
      bpp = pick & 4 ? 4 : 3;
      if (stream_scanf(s, "%15s", token) == 1) ok = delta_image_read(token, s, bpp, &pixels, &w, &h);
      break;
    default:
      if (stream_scanf(s, "%15s", token) == 1) ok = ppm_read(token, s, &pixels, &w, &h);
      break;
  }
  if (ok) {
    if (!pixels || !image_size_ok(w, h)) std::abort();
    size_t n = static_cast<size_t>(chain ? mip_chain_pixels(w, h) : int64_t{w} * h) * static_cast<size_t>(bpp);
    unsigned sum = 0;
    for (size_t i = 0; i < n; ++i) sum += pixels[i];
    if (sum == 0xFFFFFFFFu) std::abort();  // keeps the reads
    std::free(pixels);
  } else if (pixels) {
    std::abort();  // a refusal hands out nothing
  }
  stream_close(s);
  std::free(s);
  return 0;
}
