// Mip chains: the halving rules for lines, blocks and alpha, the chain layout, and the picture size limits.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "graphics/mip_chain.h"

namespace {

using bytes = std::vector<uint8_t>;

// The level after the given one, by mip_halve on a buffer with room behind it.
bytes halve(const bytes& level, int32_t w, int32_t h, int32_t bpp, int32_t flags) {
  bytes buffer(level);
  size_t out = static_cast<size_t>(mip_next_side(w)) * mip_next_side(h) * bpp;
  buffer.resize(level.size() + out, 0xEE);
  mip_halve(buffer.data(), w, h, bpp, flags);
  return bytes(buffer.begin() + static_cast<std::ptrdiff_t>(level.size()), buffer.end());
}

TEST(MipChain, HalvingRules) {
  struct Case {
    const char* what;
    int32_t w, h, bpp, flags;
    bytes level, next;
  };
  const Case cases[] = {
      {"opaque red beside transparent green, mean alpha", 2, 1, 4, 0,
       {255, 0, 0, 255, 0, 255, 0, 0}, {255, 0, 0, 127}},
      {"the same with the largest alpha", 2, 1, 4, MIP_MAX_ALPHA,
       {255, 0, 0, 255, 0, 255, 0, 0}, {255, 0, 0, 255}},
      {"both transparent: plain mean", 2, 1, 4, 0, {200, 0, 10, 0, 100, 50, 0, 0}, {150, 25, 5, 0}},
      {"both opaque: plain mean", 1, 2, 4, 0, {201, 0, 10, 255, 100, 51, 0, 255}, {150, 25, 5, 255}},
      {"one pixel wide halves along its height only", 1, 4, 4, 0,
       {10, 20, 30, 255, 30, 40, 50, 255, 0, 0, 0, 0, 90, 90, 90, 0}, {20, 30, 40, 255, 45, 45, 45, 0}},
      {"odd last pixel of a line is dropped", 3, 1, 3, 0, {10, 20, 30, 20, 40, 60, 255, 255, 255}, {15, 30, 45}},
      {"3 x 3 uses only its top-left block", 3, 3, 3, 0,
       {4, 8, 12, 8, 8, 8, 99, 99, 99, 0, 0, 0, 4, 4, 4, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99},
       {4, 5, 6}},
      {"block weights colour by alpha", 2, 2, 4, 0,
       {255, 0, 0, 255, 0, 255, 0, 85, 0, 0, 255, 0, 0, 0, 0, 0}, {191, 63, 0, 85}},
      {"block of four opaque pixels: plain mean", 2, 2, 4, MIP_MAX_ALPHA,
       {1, 2, 3, 255, 5, 6, 7, 255, 9, 10, 11, 255, 13, 14, 16, 255}, {7, 8, 9, 255}},
      {"block with the largest alpha", 2, 2, 4, MIP_MAX_ALPHA,
       {100, 100, 100, 10, 100, 100, 100, 20, 100, 100, 100, 200, 100, 100, 100, 30}, {100, 100, 100, 200}},
  };
  for (const Case& c : cases) EXPECT_EQ(halve(c.level, c.w, c.h, c.bpp, c.flags), c.next) << c.what;
}

TEST(MipChain, ChainLayoutEndsAtOnePixel) {
  // 256 x 64: nine levels, the last three 4 x 1, 2 x 1 and 1 x 1.
  EXPECT_EQ(mip_chain_pixels(256, 64), 16384 + 4096 + 1024 + 256 + 64 + 16 + 4 + 2 + 1);
  EXPECT_EQ(mip_chain_pixels(1, 1), 1);
  EXPECT_EQ(mip_chain_pixels(3, 1), 3 + 1);

  // Each level of a grey ramp lands right behind the previous one and the spare pixel stays untouched.
  const int32_t w = 8, h = 2;
  uint8_t* chain = mip_chain_alloc(w, h, 3);
  const size_t total = static_cast<size_t>(mip_chain_pixels(w, h));
  for (size_t i = 0; i < 16; ++i) chain[3 * i] = chain[3 * i + 1] = chain[3 * i + 2] = static_cast<uint8_t>(i * 8);
  for (int c = 0; c < 3; ++c) chain[3 * total + c] = 0x5A;
  mip_chain_rgb(chain, w, h);
  const uint8_t expected[] = {36, 52, 68, 84, 44, 76, 60};  // 4 x 1, then 2 x 1, then 1 x 1
  for (size_t i = 0; i < sizeof expected; ++i) EXPECT_EQ(chain[3 * (16 + i)], expected[i]) << i;
  EXPECT_EQ(chain[3 * total], 0x5A);
  std::free(chain);
}

TEST(MipChain, SizeLimits) {
  struct Case {
    int64_t w, h;
    int ok;
  } cases[] = {
      {1, 1, 1},          {0, 5, 0},
      {5, 0, 0},          {-1, 5, 0},
      {IMAGE_MAX_SIDE, 1, 1}, {IMAGE_MAX_SIDE + 1, 1, 0},
      {4096, 4096, 1},    {8192, 4096, 0},  // more pixels than allowed although each side is in range
      {int64_t{1} << 32, int64_t{1} << 32, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(image_size_ok(c.w, c.h), c.ok) << c.w << " x " << c.h;
}

}  // namespace
