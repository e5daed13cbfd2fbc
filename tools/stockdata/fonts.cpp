// The three fonts: white lettering on transparent cells whose corners are marked by key-colour pixels.
#include "tools/stockdata/stock_assets.h"

#include <cstdio>
#include <string>

#include "tools/stockdata/glyphs.h"
#include "tools/stockdata/image_files.h"

namespace {

constexpr colour4 KEY = {1, 0, 1, 1};      // the key colour: never drawn as ink
constexpr colour4 INK = {1, 1, 1, 1};
constexpr colour4 CLEAR = {1, 1, 1, 0};

struct font_style {
  int32_t width;       // picture width
  int32_t row_height;  // every row of cells is this tall, so the last row ends at the bottom edge
  float sx, sy;        // dot spacing
  float radius;        // stroke radius
  float top;           // ink rows start this far below the cell's top line
  int32_t pad_left;    // blank pixels from a cell's key pixel to its ink
  int32_t pad_right;
};

void set_key(picture* p, int32_t x, int32_t y) {
  float* px = picture_at(p, x, y);
  px[0] = KEY.r;
  px[1] = KEY.g;
  px[2] = KEY.b;
  px[3] = KEY.a;
}

// Lays the characters out in rows of cells, each cell as wide as its glyph, and marks the cells: a key pixel at
// each cell's top-left corner, one closing the last cell of each row, and the rows' key pixels in column 0.
int font_picture(const std::string& characters, const font_style& style, int32_t rows_wanted, picture* out) {
  struct placed {
    char c;
    int32_t x, row, width;
  };
  std::vector<placed> cells;
  int32_t x = 0, row = 0;
  std::vector<int32_t> row_ends;
  for (char c : characters) {
    int first = 0, last = 0;
    if (!glyph_extent(c, &first, &last)) return 0;
    int32_t w = static_cast<int32_t>(static_cast<float>(last - first + 1) * style.sx) + style.pad_left + style.pad_right;
    if (x + w > style.width - 1) {  // the closing key pixel must fit inside the row
      row_ends.push_back(x);
      x = 0;
      ++row;
    }
    cells.push_back({c, x, row, w});
    x += w;
  }
  row_ends.push_back(x);
  if (row + 1 != rows_wanted) {
    std::fprintf(stderr, "stockdata: font needs %d rows, laid out for %d\n", row + 1, rows_wanted);
    return 0;
  }
  *out = picture_make(style.width, rows_wanted * style.row_height, CLEAR);
  for (const placed& cell : cells)
    glyph_draw(out, cell.c, static_cast<float>(cell.x + style.pad_left),
               static_cast<float>(cell.row * style.row_height) + style.top, style.sx, style.sy, style.radius, INK);
  for (const placed& cell : cells) set_key(out, cell.x, cell.row * style.row_height);
  for (int32_t r = 0; r < rows_wanted; ++r) set_key(out, row_ends[static_cast<size_t>(r)], r * style.row_height);
  return 1;
}

}  // namespace

int write_fonts(stock_output* out) {
  std::string printable;
  for (int c = '!'; c <= '~'; ++c) printable.push_back(static_cast<char>(c));
  picture p;
  // The main font: lines 32 pixels high, proportional cells; 94 glyphs fill four rows of a 512-wide picture.
  font_style main_style{512, 32, 3.0f, 3.0f, 1.35f, 2.0f, 3, 2};
  if (!font_picture(printable, main_style, 4, &p)) return 0;
  write_png(out, "font.png", p, 4);
  // The digits of the number plates, drawn by software onto 128 x 128 plates at their own pixel size: two normal
  // digits fill a plate; three need the condensed ones.
  font_style numbers_style{648, 88, 11.0f, 11.0f, 5.0f, 5.5f, 5, 4};
  if (!font_picture("0123456789", numbers_style, 1, &p)) return 0;
  write_png(out, "numbers.png", p, 4);
  font_style condensed_style{424, 88, 7.0f, 11.0f, 4.0f, 5.5f, 4, 3};
  if (!font_picture("0123456789", condensed_style, 1, &p)) return 0;
  write_png(out, "numbers-condensed.png", p, 4);
  return 1;
}
