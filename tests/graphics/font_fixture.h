// Small font pictures for the font and text tests, with their glyph cells marked by magenta key pixels.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "image_fixture.h"

constexpr uint8_t FONT_KEY[4] = {255, 0, 255, 255};
constexpr uint8_t FONT_INK[4] = {255, 255, 255, 255};

struct font_picture {
  int width, height;
  byte_vector pixels;  // RGBA, transparent black where nothing is set
  font_picture(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h * 4, 0) {}
  void set(int x, int y, const uint8_t c[4]) {
    for (int i = 0; i < 4; ++i) pixels[(static_cast<size_t>(y) * width + x) * 4 + i] = c[i];
  }
  void ink(int x0, int y0, int x1, int y1, const uint8_t c[4] = FONT_INK) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) set(x, y, c);
  }
  std::string png() const { return rgba_png(width, height, pixels); }
};

// 13 x 9: a top row of cells [0,4) [4,7) [7,12) (the key at 12 closes the last; the stretch after it is no cell),
// 5 high, and a second row from y 5 of cells [0,6) [6,11), 4 high. The first, third and fourth cells are inked
// white, the others empty.
inline font_picture two_row_font() {
  font_picture f(13, 9);
  f.ink(0, 0, 4, 5);
  f.ink(7, 0, 12, 5);
  f.ink(0, 5, 6, 9);
  for (int x : {0, 4, 7, 12}) f.set(x, 0, FONT_KEY);
  f.set(0, 5, FONT_KEY);
  f.set(6, 5, FONT_KEY);
  f.set(11, 5, FONT_KEY);
  return f;
}

// Digits in cells of cell_width x 5 pixels, each inked in colour except its key pixel.
inline font_picture digit_font(int cell_width, const uint8_t colour[4]) {
  font_picture f(10 * cell_width + 1, 5);
  f.ink(0, 0, 10 * cell_width, 5, colour);
  for (int i = 0; i <= 10; ++i) f.set(i * cell_width, 0, FONT_KEY);
  return f;
}
