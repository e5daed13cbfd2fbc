// The three fonts: finding glyph cells from key-colour pixels, loading the fonts, and measuring text.
#include "graphics/font.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "graphics/image.h"
#include "graphics/texture_upload.h"

font_record font_main;
font_record font_numbers;
font_record font_numbers_condensed;

namespace {

constexpr uint8_t TRANSPARENT_WHITE[4] = {255, 255, 255, 0};

struct key_picture {
  uint8_t* pixels;
  int32_t width, height;
  uint8_t key[4];

  bool is_key(int32_t x, int32_t y) const {
    return std::memcmp(pixels + (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4,
                       key, 4) == 0;
  }
  // The first x from `from` on in row y with the key colour, width when none.
  int32_t next_x(int32_t y, int32_t from) const {
    for (int32_t x = from; x < width; ++x)
      if (is_key(x, y)) return x;
    return width;
  }
  // The first y from `from` on in column 0 with the key colour, height when none.
  int32_t next_y(int32_t from) const {
    for (int32_t y = from; y < height; ++y)
      if (is_key(0, y)) return y;
    return height;
  }
  void clear(int32_t x, int32_t y) {
    std::memcpy(pixels + (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4,
                TRANSPARENT_WHITE, 4);
  }
};

}  // namespace

void font_build(font_record* font, const char* name, const char* characters) {
  font->texture = 0;
  font->pixels = nullptr;
  font->width = font->height = 0;
  for (int i = 0; i < 256; ++i) {
    for (float& v : font->rects[i]) v = 0.0f;
    font->advances[i] = 2.0f / 3.0f;
  }
  key_picture p;
  if (!rgba_image_load(name, &p.pixels, &p.width, &p.height)) return;
  std::memcpy(p.key, p.pixels, 4);
  const float fw = static_cast<float>(p.width), fh = static_cast<float>(p.height);

  int32_t x0 = 0, y0 = 0, x1 = p.next_x(0, 1), y1 = p.next_y(1);
  for (const char* c = characters; *c; ++c) {
    if (x1 == p.width) {  // this row of cells is used up
      y0 = y1 == p.height ? 0 : y1;
      x0 = 0;
      x1 = p.next_x(y0, 1);
      y1 = p.next_y(y0 + 1);
    }
    const auto byte = static_cast<unsigned char>(*c);
    font->rects[byte][0] = static_cast<float>(x0) / fw;
    font->rects[byte][1] = static_cast<float>(y0) / fh;
    font->rects[byte][2] = static_cast<float>(x1) / fw;
    font->rects[byte][3] = static_cast<float>(y1) / fh;
    font->advances[byte] = static_cast<float>(x1 - x0) / static_cast<float>(y1 - y0);
    x0 = x1;
    x1 = p.next_x(y0, x0 + 1);
  }
  font->advances[static_cast<unsigned char>(' ')] = font->advances[static_cast<unsigned char>('-')];

  // The key pixels would show at the cell corners: make them transparent, (0, 0) last.
  for (int32_t y = 0; y < p.height; y = p.next_y(y + 1)) {
    for (int32_t x = 0; x < p.width; x = p.next_x(y, x + 1))
      if (x != 0 || y != 0) p.clear(x, y);
  }
  p.clear(0, 0);

  mip_chain_rgba(p.pixels, p.width, p.height);
  font->pixels = p.pixels;
  font->width = p.width;
  font->height = p.height;
}

void fonts_load() {
  static char printable[95];
  for (int i = 0; i < 94; ++i) printable[i] = static_cast<char>('!' + i);
  printable[94] = 0;
  // A second load (a reload, or the next test) lets go of the pictures the last one kept.
  for (font_record* kept : {&font_numbers, &font_numbers_condensed}) {
    std::free(kept->pixels);
    kept->pixels = nullptr;
  }
  font_build(&font_main, "@font.png", printable);
  if (font_main.pixels) {
    font_main.texture = texture_upload_plain(font_main.pixels, font_main.width, font_main.height, 4);
    std::free(font_main.pixels);
    font_main.pixels = nullptr;
  }
  font_build(&font_numbers, "@numbers.png", "0123456789");
  font_build(&font_numbers_condensed, "@numbers-condensed.png", "0123456789");
}

const char* text_skip_escape(const char* text) {
  const char* p = text + 1;
  if (*p == '[') ++p;
  for (; *p; ++p)
    if (*p >= '@' && *p <= '~') return p + 1;
  return p;
}

float text_width(const char* text) {
  const float space = font_main.advances[static_cast<unsigned char>(' ')];
  float pen = 0.0f;
  for (const char* p = text; *p;) {
    if (*p == '\033') {  // a sequence has no width; the byte after it is always text
      p = text_skip_escape(p);
      if (!*p) break;
    }
    const auto byte = static_cast<unsigned char>(*p++);
    if (byte == '\t')
      pen = 8.0f * space * (std::floor(pen / (8.0f * space)) + 1.0f);
    else if (byte == '\r' || byte == '\n')
      pen = 0.0f;
    else
      pen += font_main.advances[byte];
  }
  return pen;
}
