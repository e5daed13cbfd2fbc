// Mip chains: one buffer holding a picture and every smaller level down to 1 x 1, and the halving step between levels.
#pragma once
#include <cstdint>

// A mip chain is one heap buffer (xmalloc, released with free): level 0 of width x height pixels, rows top to
// bottom, then each smaller level, each side halved (rounded down, never below 1), ending with the 1 x 1 level.
// A pixel is 3 bytes (RGB) or 4 (RGBA). The buffer holds one spare pixel behind the last level.

// Pictures larger than this are refused by every reader: each side at most IMAGE_MAX_SIDE, and at most
// IMAGE_MAX_PIXELS pixels in level 0.
constexpr int32_t IMAGE_MAX_SIDE = 16384;
constexpr int64_t IMAGE_MAX_PIXELS = int64_t{1} << 24;
// A terrain's own pictures (its shading, shadows and heights) are as large as its grid, 8193 x 8193 at the most:
// their readers take this many pixels instead.
constexpr int64_t IMAGE_GRID_MAX_PIXELS = int64_t{8193} * 8193;

constexpr int32_t MIP_MAX_ALPHA = 1;  // mip_halve flag: take the largest alpha instead of the mean (4 bytes per pixel)

// 1 when width and height are both 1..IMAGE_MAX_SIDE and their product is at most max_pixels.
int image_size_ok(int64_t width, int64_t height, int64_t max_pixels = IMAGE_MAX_PIXELS);

// The pixels of all levels of a chain with that level 0, the 1 x 1 level included.
int64_t mip_chain_pixels(int32_t width, int32_t height);

// A fresh, uninitialised chain buffer for that level 0 (sizes must pass image_size_ok).
uint8_t* mip_chain_alloc(int32_t width, int32_t height, int32_t bytes_per_pixel);

// The level below (width, height): each side halved, at least 1.
inline int32_t mip_next_side(int32_t side) { return side / 2 > 1 ? side / 2 : 1; }

// Writes the level after the width x height level at buffer directly behind it. flags: MIP_MAX_ALPHA.
void mip_halve(uint8_t* buffer, int32_t width, int32_t height, int32_t bytes_per_pixel, int32_t flags);

// Fills every smaller level of a chain whose level 0 is filled, by repeated halving.
void mip_chain_build(uint8_t* buffer, int32_t width, int32_t height, int32_t bytes_per_pixel, int32_t flags);
void mip_chain_rgb(uint8_t* buffer, int32_t width, int32_t height);   // 3 bytes per pixel, no flags
void mip_chain_rgba(uint8_t* buffer, int32_t width, int32_t height);  // 4 bytes per pixel, no flags
