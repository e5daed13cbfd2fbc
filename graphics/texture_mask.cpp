// The number-plate texture: digits rendered in software, coloured from a mask, framed and uploaded.
#include <cstdlib>
#include <cstring>

#include "graphics/font.h"
#include "graphics/gl_probe.h"
#include "graphics/mip_chain.h"
#include "graphics/texture_upload.h"

uint32_t texture_from_mask(const char* text, int32_t width, int32_t height, const uint8_t background[3],
                           const uint8_t foreground[3]) {
  if (!image_size_ok(width, height)) return 0;
  if (gl_headless) return texture_headless_name(width, height, 4, 0);  // a plate nothing will draw
  uint8_t* chain = mip_chain_alloc(width, height, 4);
  const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
  for (size_t i = 0; i < n; ++i) chain[4 * i] = chain[4 * i + 1] = chain[4 * i + 2] = 255, chain[4 * i + 3] = 0;
  text_render_pixels(chain, width, height, 1.0f, 1.0f, 1.0f, 1.0f, text);
  // White becomes the background and dark ink the foreground.
  for (size_t i = 0; i < n; ++i)
    for (int c = 0; c < 3; ++c) {
      const float fg = foreground[c], bg = background[c], v = chain[4 * i + c];
      chain[4 * i + c] = static_cast<uint8_t>(fg + (bg - fg) * v / 255.0f);
    }
  mip_chain_rgba(chain, width, height);

  // A transparent frame on every level keeps the plate's edge from bleeding.
  uint8_t* level = chain;
  for (int32_t w = width, h = height;;) {
    auto clear = [&](int32_t x, int32_t y) {
      uint8_t* p = level + (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4;
      p[0] = p[1] = p[2] = 255, p[3] = 0;
    };
    for (int32_t x = 0; x < w; ++x) clear(x, 0), clear(x, h - 1);
    for (int32_t y = 0; y < h; ++y) clear(0, y), clear(w - 1, y);
    if (int64_t{w} * h <= 1) break;
    level += static_cast<size_t>(w) * static_cast<size_t>(h) * 4;
    w = mip_next_side(w);
    h = mip_next_side(h);
  }
  uint32_t name = texture_upload(chain, width, height, 4, 0);
  std::free(chain);
  return name;
}
