// Software text: the race number drawn in the digit fonts into an RGBA buffer, for the number-plate texture.
#include <cmath>
#include <cstddef>

#include "graphics/font.h"

namespace {

// Draws a string centred into an RGBA buffer by copying glyph rectangles out of a digit font. The
// text is measured first, since its size decides both the choice of font and the starting corner.
// Each glyph pixel is then tinted and blended over what the buffer already holds, so the caller
// must fill the buffer beforehand.
struct glyph_pixels {
  int32_t x0, y0, x1, y1;  // the glyph's rectangle in font pixels, rounded to the nearest pixel
};

glyph_pixels glyph_of(const font_record& font, unsigned char byte) {
  // The table holds edges as fractions of the font picture: 0.25 with a width of 256 gives pixel
  // 64.
  const float* r = font.rects[byte];
  const float w = static_cast<float>(font.width), h = static_cast<float>(font.height);
  return {static_cast<int32_t>(std::lround(r[0] * w)), static_cast<int32_t>(std::lround(r[1] * h)),
          static_cast<int32_t>(std::lround(r[2] * w)), static_cast<int32_t>(std::lround(r[3] * h))};
}

// The width (sum of glyph widths) and height (tallest glyph) of text, escape sequences skipped.
void measure(const font_record& font, const char* text, int32_t* width, int32_t* height) {
  *width = *height = 0;
  for (const char* p = text; *p;) {
    if (*p == '\033') {
      p = text_skip_escape(p);
      // An escape may end the string; without this test the increment below would step past the
      // terminator.
      if (!*p) break;
    }
    glyph_pixels g = glyph_of(font, static_cast<unsigned char>(*p++));
    *width += g.x1 - g.x0;
    if (g.y1 - g.y0 > *height) *height = g.y1 - g.y0;
  }
}

// Clamped first because converting an out-of-range float to a byte is undefined; the fraction is
// dropped, so 63.75 gives 63.
uint8_t to_byte(float v) { return static_cast<uint8_t>(v <= 0.0f ? 0.0f : v >= 255.0f ? 255.0f : v); }

}  // namespace

void text_render_pixels(uint8_t* buffer, int32_t width, int32_t height, float red, float green, float blue, float alpha,
                        const char* text) {
  const font_record* font = &font_numbers;
  if (!font->pixels) return;
  int32_t text_w, text_h;
  measure(*font, text, &text_w, &text_h);
  // An eighth of overhang is tolerated: at width 128 the limit is 144, so 144 stays and 145 goes
  // condensed.
  if (text_w > 9 * width / 8 && font_numbers_condensed.pixels) {
    font = &font_numbers_condensed;
    measure(*font, text, &text_w, &text_h);
  }
  const float factor[3] = {red, green, blue};
  int32_t x = width / 2 - text_w / 2;
  const int32_t y = height / 2 - text_h / 2;
  for (const char* p = text; *p; ++p) {  // here every byte is a glyph, escape bytes too
    glyph_pixels g = glyph_of(*font, static_cast<unsigned char>(*p));
    for (int32_t gy = g.y0; gy < g.y1; ++gy) {
      const int32_t ty = y + gy - g.y0;
      // Centred text may start at a negative position, so clipping is done pixel by pixel.
      if (gy < 0 || gy >= font->height || ty < 0 || ty >= height) continue;
      for (int32_t gx = g.x0; gx < g.x1; ++gx) {
        const int32_t tx = x + gx - g.x0;
        if (gx < 0 || gx >= font->width || tx < 0 || tx >= width) continue;
        const uint8_t* src =
            font->pixels + (static_cast<size_t>(gy) * static_cast<size_t>(font->width) + static_cast<size_t>(gx)) * 4;
        uint8_t* dst = buffer + (static_cast<size_t>(ty) * static_cast<size_t>(width) + static_cast<size_t>(tx)) * 4;
        const float s = static_cast<float>(src[3]) / 255.0f * alpha;
        for (int c = 0; c < 3; ++c)
          dst[c] = to_byte((static_cast<float>(dst[c]) / 255.0f * (1.0f - s) +
                            static_cast<float>(src[c]) / 255.0f * factor[c] * s) *
                           255.0f);
        // Alpha is weighted by itself, as in ordinary GL blending: s = 0.5 over a transparent
        // pixel stores 63.
        dst[3] = to_byte((s * s + static_cast<float>(dst[3]) / 255.0f * (1.0f - s)) * 255.0f);
      }
    }
    x += g.x1 - g.x0;
  }
}
