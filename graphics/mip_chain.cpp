// Mip chains: sizing and allocating the one buffer of all levels, and halving a level into the next.
#include "graphics/mip_chain.h"

#include <cstddef>

#include "base/xmalloc.h"
#include "platform/quav_check.h"

// Packs an image and its successively halved copies into one buffer, each level directly behind
// the one before. The caller allocates from level 0's size and fills level 0; the build loop then
// has mip_halve read each level and write the next. The pixel count and the build loop both step
// with mip_next_side, so the levels written match the space counted. Nothing is remembered between
// calls, and level offsets are recomputed from the width and height.
int image_size_ok(int64_t width, int64_t height, int64_t max_pixels) {
  return width >= 1 && height >= 1 && width <= IMAGE_MAX_SIDE && height <= IMAGE_MAX_SIDE &&
         width * height <= max_pixels;
}

int64_t mip_chain_pixels(int32_t width, int32_t height) {
  int64_t total = 0;
  for (;;) {
    total += int64_t{width} * height;
    // Tested after adding, so the 1 x 1 level is counted once; sides never drop below 1, so the
    // loop needs this exit. For 5 x 3 the levels are 15, 2 (2 x 1) and 1 pixels, 18 in total.
    if (int64_t{width} * height <= 1) return total;
    width = mip_next_side(width);
    height = mip_next_side(height);
  }
}

uint8_t* mip_chain_alloc(int32_t width, int32_t height, int32_t bytes_per_pixel) {
  QUAV_CHECK(width > 0 && height > 0 && bytes_per_pixel > 0 && bytes_per_pixel <= 4);
  // The extra pixel gives mip_halve room for the copy it writes when called on the 1 x 1 level. A
  // 2 x 2 RGB picture thus takes 4 + 1 + 1 = 6 pixels, or 18 bytes.
  size_t pixels = static_cast<size_t>(mip_chain_pixels(width, height)) + 1;
  return static_cast<uint8_t*>(xmalloc(pixels * static_cast<size_t>(bytes_per_pixel)));
}

namespace {

uint8_t larger(uint8_t a, uint8_t b) { return a > b ? a : b; }

// One RGBA pixel from two: alpha-weighted colour unless both alphas are 0 or both 255.
void halve_rgba_pair(const uint8_t* p0, const uint8_t* p1, uint8_t* out, int32_t flags) {
  unsigned a0 = p0[3], a1 = p1[3], s = a0 + a1;
  for (int c = 0; c < 3; ++c) {
    // A sum of 0 would divide by zero below, and at 510 the weighted result equals the plain mean.
    // Otherwise a transparent pixel must not tint its neighbour: red 200 at alpha 255 with red 0
    // at alpha 0 gives 200, not 100.
    if (s == 0 || s == 510)
      out[c] = static_cast<uint8_t>((p0[c] + p1[c]) / 2);
    else
      out[c] = static_cast<uint8_t>((p0[c] * a0 + p1[c] * a1) / s);
  }
  out[3] = (flags & MIP_MAX_ALPHA) ? larger(p0[3], p1[3]) : static_cast<uint8_t>(s / 2);
}

// One RGBA pixel from a 2 x 2 block.
void halve_rgba_block(const uint8_t* const p[4], uint8_t* out, int32_t flags) {
  unsigned t = 0;
  for (int i = 0; i < 4; ++i) t += p[i][3];
  for (int c = 0; c < 3; ++c) {
    unsigned sum = 0;
    if (t == 0 || t == 1020) {
      for (int i = 0; i < 4; ++i) sum += p[i][c];
      out[c] = static_cast<uint8_t>(sum / 4);
    } else {
      for (int i = 0; i < 4; ++i) sum += unsigned{p[i][c]} * p[i][3];
      out[c] = static_cast<uint8_t>(sum / t);
    }
  }
  out[3] = (flags & MIP_MAX_ALPHA) ? larger(larger(p[0][3], p[1][3]), larger(p[2][3], p[3][3]))
                                   : static_cast<uint8_t>(t / 4);
}

}  // namespace

void mip_halve(uint8_t* buffer, int32_t width, int32_t height, int32_t bytes_per_pixel, int32_t flags) {
  const size_t k = static_cast<size_t>(bytes_per_pixel);
  const uint8_t* src = buffer;
  uint8_t* dst = buffer + static_cast<size_t>(width) * static_cast<size_t>(height) * k;
  if (int64_t{width} * height <= 1) {  // a 1 x 1 level has no smaller one; keep the pixel
    for (size_t c = 0; c < k; ++c) dst[c] = src[c];
    return;
  }
  // Halving a side of 1 gives 0, so the block loops further down would write nothing for a line.
  if (width == 1 || height == 1) {
    // A line: output pixel i from line pixels 2i and 2i + 1; an odd last pixel is dropped.
    size_t n = static_cast<size_t>(width == 1 ? height : width) / 2;
    for (size_t i = 0; i < n; ++i, dst += k) {
      const uint8_t* p0 = src + 2 * i * k;
      const uint8_t* p1 = p0 + k;
      if (k == 4) {
        halve_rgba_pair(p0, p1, dst, flags);
      } else {
        for (size_t c = 0; c < k; ++c) dst[c] = static_cast<uint8_t>((p0[c] + p1[c]) / 2);
      }
    }
    return;
  }
  // 2 x 2 blocks; an odd last row or column does not contribute.
  const size_t row = static_cast<size_t>(width) * k;
  const size_t out_w = static_cast<size_t>(width) / 2, out_h = static_cast<size_t>(height) / 2;
  for (size_t y = 0; y < out_h; ++y) {
    for (size_t x = 0; x < out_w; ++x, dst += k) {
      const uint8_t* top = src + 2 * y * row + 2 * x * k;
      const uint8_t* const p[4] = {top, top + k, top + row, top + row + k};
      if (k == 4) {
        halve_rgba_block(p, dst, flags);
      } else {
        for (size_t c = 0; c < k; ++c) dst[c] = static_cast<uint8_t>((p[0][c] + p[1][c] + p[2][c] + p[3][c]) / 4);
      }
    }
  }
}

void mip_chain_build(uint8_t* buffer, int32_t width, int32_t height, int32_t bytes_per_pixel, int32_t flags) {
  QUAV_CHECK(buffer != nullptr && width > 0 && height > 0 && bytes_per_pixel > 0 && bytes_per_pixel <= 4);
  while (int64_t{width} * height > 1) {
    mip_halve(buffer, width, height, bytes_per_pixel, flags);
    // Must come before the sides are halved: the step is the size of the level just read, which
    // lands on the level just written.
    buffer += static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(bytes_per_pixel);
    width = mip_next_side(width);
    height = mip_next_side(height);
  }
}

void mip_chain_rgb(uint8_t* buffer, int32_t width, int32_t height) { mip_chain_build(buffer, width, height, 3, 0); }
void mip_chain_rgba(uint8_t* buffer, int32_t width, int32_t height) { mip_chain_build(buffer, width, height, 4, 0); }
