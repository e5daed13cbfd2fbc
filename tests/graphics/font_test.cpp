// Fonts: glyph cells found from key pixels, advances, cleared keys, text widths, software digits and the plate.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "font_fixture.h"
#include "gl_fixture.h"
#include "graphics/font.h"
#include "graphics/texture_upload.h"

namespace {

class FontTest : public data_folder_test {
 protected:
  static void SetUpTestSuite() { gl_test_window_open(); }
  static void TearDownTestSuite() { gl_test_window_close(); }
  void TearDown() override {
    for (font_record* f : {&font_main, &font_numbers, &font_numbers_condensed}) {
      std::free(f->pixels);
      std::memset(f, 0, sizeof *f);
    }
    data_folder_test::TearDown();
  }
  // Builds font from a picture written as a PNG file.
  void build(font_record* font, const font_picture& picture, const char* characters) {
    put("f.png", picture.png());
    font_build(font, "@f.png", characters);
    ASSERT_NE(font->pixels, nullptr);
  }
};

float advance(const font_record& f, char c) { return f.advances[static_cast<unsigned char>(c)]; }

struct rect {
  float l, t, r, b;
};

void expect_rect(const font_record& f, char c, rect want) {
  const float* got = f.rects[static_cast<unsigned char>(c)];
  EXPECT_FLOAT_EQ(got[0], want.l) << c;
  EXPECT_FLOAT_EQ(got[1], want.t) << c;
  EXPECT_FLOAT_EQ(got[2], want.r) << c;
  EXPECT_FLOAT_EQ(got[3], want.b) << c;
}

TEST_F(FontTest, CellsFromKeyPixels) {
  font_record f;
  build(&f, two_row_font(), "AB-DEF");
  const float W = 13, H = 9;
  expect_rect(f, 'A', {0, 0, 4 / W, 5 / H});
  expect_rect(f, 'B', {4 / W, 0, 7 / W, 5 / H});
  expect_rect(f, '-', {7 / W, 0, 12 / W, 5 / H});
  expect_rect(f, 'D', {0, 5 / H, 6 / W, 1});      // the stretch after the last key of a line is no cell
  expect_rect(f, 'E', {6 / W, 5 / H, 11 / W, 1});  // the last row reaches the bottom edge
  expect_rect(f, 'F', {0, 0, 4 / W, 5 / H});      // after the last row the assignment starts at the top again
  EXPECT_FLOAT_EQ(advance(f, 'A'), 0.8f);
  EXPECT_FLOAT_EQ(advance(f, 'B'), 0.6f);
  EXPECT_FLOAT_EQ(advance(f, '-'), 1.0f);
  EXPECT_FLOAT_EQ(advance(f, 'D'), 1.5f);
  EXPECT_FLOAT_EQ(advance(f, 'E'), 1.25f);
  EXPECT_FLOAT_EQ(advance(f, ' '), 1.0f);        // the space takes the advance of "-"
  EXPECT_FLOAT_EQ(advance(f, 'z'), 2.0f / 3.0f);  // no glyph
  expect_rect(f, 'z', {0, 0, 0, 0});
  EXPECT_EQ(f.texture, 0u);
  EXPECT_EQ(f.width, 13);
  EXPECT_EQ(f.height, 9);

  // Key pixels are transparent white now, the ink around them untouched, and the smaller levels rebuilt.
  auto pixel = [&](int x, int y) { return byte_vector(f.pixels + (y * 13 + x) * 4, f.pixels + (y * 13 + x) * 4 + 4); };
  for (auto [x, y] : {std::pair{0, 0}, {4, 0}, {7, 0}, {12, 0}, {0, 5}, {6, 5}, {11, 5}})
    EXPECT_EQ(pixel(x, y), (byte_vector{255, 255, 255, 0})) << x << "," << y;
  EXPECT_EQ(pixel(1, 0), (byte_vector{255, 255, 255, 255}));
  EXPECT_EQ(pixel(5, 1), (byte_vector{0, 0, 0, 0}));
  const uint8_t* level1 = f.pixels + 13 * 9 * 4;  // 6 x 4; its pixel (0, 0) halves A's top-left block
  EXPECT_EQ(byte_vector(level1, level1 + 4), (byte_vector{255, 255, 255, 191}));
  std::free(f.pixels);
}

TEST_F(FontTest, TopLineWithoutKeysStartsInTheSecondRow) {
  font_picture p(4, 4);
  p.ink(0, 0, 4, 4);
  p.set(0, 0, FONT_KEY);
  p.set(0, 2, FONT_KEY);
  p.set(2, 2, FONT_KEY);
  font_record f;
  build(&f, p, "XY");
  expect_rect(f, 'X', {0, 0.5f, 0.5f, 1});
  expect_rect(f, 'Y', {0, 0, 1, 0.5f});  // the second row is used up: back to the top, one keyless cell
  std::free(f.pixels);

  // An RGB picture is widened to RGBA before its keys are cleared and its levels built.
  byte_vector rgb;
  for (int i = 0; i < 16; ++i) rgb.insert(rgb.end(), {0, 0, 0});
  for (int at : {0, 2 * 3, 8 * 3}) rgb[at] = 255, rgb[at + 1] = 0, rgb[at + 2] = 255;  // keys (0,0) (2,0) (0,2)
  put("rgb.png", rgb_png(4, 4, rgb));
  font_build(&f, "@rgb.png", "PQR");
  ASSERT_NE(f.pixels, nullptr);
  expect_rect(f, 'P', {0, 0, 0.5f, 0.5f});
  expect_rect(f, 'Q', {0, 0.5f, 1, 1});  // no cell right of the last key of a line
  expect_rect(f, 'R', {0, 0, 0.5f, 0.5f});
  EXPECT_EQ(byte_vector(f.pixels + 4, f.pixels + 8), (byte_vector{0, 0, 0, 255}));
  std::free(f.pixels);

  // A picture that does not load leaves the record empty.
  font_build(&f, "@missing.png", "A");
  EXPECT_EQ(f.pixels, nullptr);
  EXPECT_FLOAT_EQ(advance(f, 'A'), 2.0f / 3.0f);
}

TEST_F(FontTest, TextWidth) {
  build(&font_main, two_row_font(), "AB-DE");  // advances A 0.8, B 0.6, - and space 1.0
  struct Case {
    const char* text;
    float width;
  } cases[] = {
      {"", 0},
      {"AB", 1.4f},
      {"A B", 2.4f},
      {"AB\nA", 0.8f},                          // the last line
      {"AB\rB", 0.6f},
      {"\tA", 8.8f},                            // a tab at 0 moves to 8 spaces
      {"--------\tA", 16.8f},                   // a tab on a tab stop moves to the next
      {"A\tA", 8.8f},
      {"\x1b[31mA", 0.8f},                      // sequences have no width
      {"\x1b" "AB", 0.6f},                      // without "[", the first byte from "@" to "~" ends it
      {"\x1b[1m\x1b[31mA", 4 * 2.0f / 3 + 2.0f / 3 + 0.8f},  // the second ESC and "[31m" are text
      {"A\x1b[12", 0.8f},                       // an unclosed sequence ends with the string
      {"A\x1b", 0.8f},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(text_width(c.text), c.width) << c.text;
}

TEST_F(FontTest, FontsLoadFromTheDataFolder) {
  ASSERT_NE(gl_test_window(), nullptr);
  put("font.png", two_row_font().png());
  const uint8_t black[4] = {0, 0, 0, 255};
  put("numbers.png", digit_font(3, black).png());
  fonts_load();
  EXPECT_NE(font_main.texture, 0u);
  EXPECT_EQ(font_main.pixels, nullptr);  // uploaded, then freed
  EXPECT_FLOAT_EQ(advance(font_main, '!'), 0.8f);
  EXPECT_FLOAT_EQ(advance(font_main, '"'), 0.6f);
  EXPECT_NE(font_numbers.pixels, nullptr);
  EXPECT_FLOAT_EQ(advance(font_numbers, '7'), 0.6f);
  EXPECT_EQ(font_numbers_condensed.pixels, nullptr);  // no picture: empty
  GLuint t = font_main.texture;
  glDeleteTextures(1, &t);
}

// Buffers of transparent white, as the number plate starts.
byte_vector blank(int w, int h) {
  byte_vector b;
  for (int i = 0; i < w * h; ++i) b.insert(b.end(), {255, 255, 255, 0});
  return b;
}

byte_vector at(const byte_vector& b, int w, int x, int y) {
  return byte_vector(b.begin() + (y * w + x) * 4, b.begin() + (y * w + x) * 4 + 4);
}

TEST_F(FontTest, SoftwareDigits) {
  const uint8_t black[4] = {0, 0, 0, 255};
  build(&font_numbers, digit_font(3, black), "0123456789");

  // "12" is 6 x 5 pixels, centred in 16 x 8 from (5, 2); the cells' cleared key pixels leave the buffer alone.
  byte_vector b = blank(16, 8);
  text_render_pixels(b.data(), 16, 8, 1, 1, 1, 1, "12");
  EXPECT_EQ(at(b, 16, 6, 3), (byte_vector{0, 0, 0, 255}));
  EXPECT_EQ(at(b, 16, 10, 6), (byte_vector{0, 0, 0, 255}));
  EXPECT_EQ(at(b, 16, 5, 2), (byte_vector{255, 255, 255, 0}));   // key pixel of "1"
  EXPECT_EQ(at(b, 16, 8, 2), (byte_vector{255, 255, 255, 0}));   // key pixel of "2"
  EXPECT_EQ(at(b, 16, 4, 3), (byte_vector{255, 255, 255, 0}));
  EXPECT_EQ(at(b, 16, 11, 3), (byte_vector{255, 255, 255, 0}));
  EXPECT_EQ(at(b, 16, 6, 7), (byte_vector{255, 255, 255, 0}));

  // Half alpha: colour old x 0.5 + glyph x 0.5, alpha 0.5 x 0.5 + old alpha x 0.5.
  b = blank(16, 8);
  text_render_pixels(b.data(), 16, 8, 1, 1, 1, 0.5f, "1");
  EXPECT_EQ(at(b, 16, 8, 3), (byte_vector{127, 127, 127, 63}));

  // Wider than 9/8 of the buffer: clipped at both edges without the condensed digits ...
  b = blank(8, 8);
  text_render_pixels(b.data(), 8, 8, 1, 1, 1, 1, "1234");  // 12 wide from x = -2
  EXPECT_EQ(at(b, 8, 0, 3), (byte_vector{0, 0, 0, 255}));
  EXPECT_EQ(at(b, 8, 1, 2), (byte_vector{255, 255, 255, 0}));  // key pixel of "2" at x = 1
  // ... and in the condensed digits when they are loaded: 8 wide from x = 0, keys at 0, 2, 4, 6.
  const uint8_t grey[4] = {100, 100, 100, 255};
  build(&font_numbers_condensed, digit_font(2, grey), "0123456789");
  b = blank(8, 8);
  text_render_pixels(b.data(), 8, 8, 1, 1, 1, 1, "1234");
  EXPECT_EQ(at(b, 8, 2, 2), (byte_vector{255, 255, 255, 0}));
  EXPECT_EQ(at(b, 8, 3, 2)[3], 255);
  EXPECT_NEAR(at(b, 8, 3, 2)[0], 100, 1);
  // Exactly 9/8 wide stays in the normal digits.
  b = blank(8, 8);
  text_render_pixels(b.data(), 8, 8, 1, 1, 1, 1, "123");  // 9 wide from x = 4 - 4 = 0
  EXPECT_EQ(at(b, 8, 1, 3), (byte_vector{0, 0, 0, 255}));
  EXPECT_EQ(at(b, 8, 3, 2), (byte_vector{255, 255, 255, 0}));  // key pixel of "2" at x = 3
}

TEST_F(FontTest, NumberPlateTexture) {
  ASSERT_NE(gl_test_window(), nullptr);
  const uint8_t black[4] = {0, 0, 0, 255};
  build(&font_numbers, digit_font(3, black), "0123456789");
  const uint8_t background[3] = {0, 0, 255}, foreground[3] = {255, 255, 0};
  const int64_t before = texture_memory_bytes;
  GLuint t = texture_from_mask("1", 16, 16, background, foreground);
  ASSERT_NE(t, 0u);
  EXPECT_EQ(texture_memory_bytes - before, texture_upload_bytes(16, 16, 4));
  glBindTexture(GL_TEXTURE_2D, t);
  byte_vector level0(16 * 16 * 4), level1(8 * 8 * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, level0.data());
  glGetTexImage(GL_TEXTURE_2D, 1, GL_RGBA, GL_UNSIGNED_BYTE, level1.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  glDeleteTextures(1, &t);
  // "1" is 3 x 5 from (7, 6): its ink takes the foreground, untouched pixels the background, the frame is clear.
  EXPECT_EQ(at(level0, 16, 8, 7), (byte_vector{255, 255, 0, 255}));
  EXPECT_EQ(at(level0, 16, 3, 3), (byte_vector{0, 0, 255, 0}));
  EXPECT_EQ(at(level0, 16, 7, 6), (byte_vector{0, 0, 255, 0}));  // the glyph's cleared key pixel
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(at(level0, 16, i, 0), (byte_vector{255, 255, 255, 0}));
    EXPECT_EQ(at(level0, 16, 15, i), (byte_vector{255, 255, 255, 0}));
  }
  for (int i = 0; i < 8; ++i) EXPECT_EQ(at(level1, 8, 0, i), (byte_vector{255, 255, 255, 0}));
  EXPECT_EQ(at(level1, 8, 2, 2)[3], 0);    // background only
  EXPECT_EQ(at(level1, 8, 4, 4)[3], 255);  // ink only
  EXPECT_EQ(at(level1, 8, 3, 3)[3], 63);   // one ink pixel of four
}

}  // namespace
