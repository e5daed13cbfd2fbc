// Preparing images for textures: dropping the largest levels (texture reduction) and resampling to powers of two.
#include <cstdlib>
#include <cstring>

#include "base/xmalloc.h"
#include "graphics/mip_chain.h"
#include "graphics/texture_upload.h"
#include "platform/quav_check.h"

namespace {

// Makes pictures fit for upload by giving them power-of-two sides and leaving out the largest mip
// levels. image_prepare_levels takes over a buffer and returns the one to use instead, while
// texture_create only borrows its pixels and ends in an upload. Both skip levels by moving a
// pointer along the mip chain, so the chain must be complete and tightly packed.
bool power_of_two(int32_t n) { return n > 0 && (n & (n - 1)) == 0; }

// Rounds up and leaves exact powers alone: 5 gives 8 and 8 gives 8.
int32_t next_power_of_two(int32_t n) {
  int32_t p = 1;
  while (p < n) p *= 2;
  return p;
}

// Moves past up to reduction levels while both sides are above the floor; the number of levels skipped.
int32_t skip_levels(const uint8_t** level, int32_t* width, int32_t* height, int32_t depth, int32_t reduction) {
  // Only the caller's pointer and sizes move; afterwards the pointer may lie inside the allocation
  // and must not be freed.
  int32_t skipped = 0;
  while (skipped < reduction && *width > TEXTURE_REDUCTION_FLOOR && *height > TEXTURE_REDUCTION_FLOOR) {
    *level += static_cast<size_t>(*width) * static_cast<size_t>(*height) * static_cast<size_t>(depth);
    *width = mip_next_side(*width);
    *height = mip_next_side(*height);
    ++skipped;
  }
  return skipped;
}

}  // namespace

uint8_t* image_resample_pow2(const uint8_t* pixels, int32_t width, int32_t height, int32_t depth, int32_t* new_width,
                             int32_t* new_height) {
  const int32_t w = next_power_of_two(width), h = next_power_of_two(height);
  uint8_t* chain = mip_chain_alloc(w, h, depth);
  const size_t k = static_cast<size_t>(depth);
  uint8_t* out = chain;
  for (int32_t y = 0; y < h; ++y) {
    // Picks the nearest source row at or before the position: 3 rows stretched to 4 are read as 0,
    // 0, 1, 2. The result stays below height, and the 64-bit product cannot overflow.
    const size_t sy = static_cast<size_t>(int64_t{y} * height / h);
    for (int32_t x = 0; x < w; ++x, out += k) {
      const size_t sx = static_cast<size_t>(int64_t{x} * width / w);
      std::memcpy(out, pixels + (sy * static_cast<size_t>(width) + sx) * k, k);
    }
  }
  // The smaller levels derive from level 0, so it must be filled first.
  mip_chain_build(chain, w, h, depth, 0);
  *new_width = w;
  *new_height = h;
  return chain;
}

uint8_t* image_prepare_levels(uint8_t* pixels, int32_t* width, int32_t* height, int32_t depth, int32_t reduction) {
  QUAV_CHECK(pixels != nullptr && *width > 0 && *height > 0 && (depth == 3 || depth == 4));
  const uint8_t* level = pixels;
  int32_t w = *width, h = *height;
  int32_t skipped = skip_levels(&level, &w, &h, depth, reduction);
  if (!power_of_two(w) || !power_of_two(h)) {
    uint8_t* resampled = image_resample_pow2(level, w, h, depth, width, height);
    // Freed only now, because level points into this buffer while resampling reads it.
    std::free(pixels);
    return resampled;
  }
  if (skipped == 0) return pixels;
  // The remaining levels are copied to a block of their own, since a pointer into the middle of
  // the old one could not be freed later. The block has one pixel more than the chain, which is
  // zeroed and not copied.
  const size_t bytes = (static_cast<size_t>(mip_chain_pixels(w, h)) + 1) * static_cast<size_t>(depth);
  auto* rest = static_cast<uint8_t*>(xmalloc(bytes));
  std::memcpy(rest, level, bytes - static_cast<size_t>(depth));
  std::memset(rest + bytes - static_cast<size_t>(depth), 0, static_cast<size_t>(depth));
  std::free(pixels);
  *width = w;
  *height = h;
  return rest;
}

uint32_t texture_create(const uint8_t* pixels, int32_t width, int32_t height, int32_t depth, int32_t reduction,
                        int32_t flags) {
  if (power_of_two(width) && power_of_two(height)) {
    skip_levels(&pixels, &width, &height, depth, reduction);
    return texture_upload(pixels, width, height, depth, flags);
  }
  int32_t w, h;
  uint8_t* resampled = image_resample_pow2(pixels, width, height, depth, &w, &h);
  // Recurses just once, as both sides are now powers of two: 300 x 200 comes back as 512 x 256.
  // Reduction thus applies after resampling here, but before it in image_prepare_levels.
  uint32_t name = texture_create(resampled, w, h, depth, reduction, flags);
  std::free(resampled);
  return name;
}
