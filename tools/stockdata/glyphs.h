// A built-in 5 x 7 dot font for the printable ASCII characters, drawn as round strokes joining the dots, so one
// pattern gives smooth lettering at any size: the fonts, the dial numbers and the title use it.
#pragma once
#include <cstdint>

#include "tools/stockdata/picture.h"

constexpr int GLYPH_COLUMNS = 5;
constexpr int GLYPH_ROWS = 9;  // 7 rows of capitals, the lower two for descenders

// The dot columns a character uses: first and last (0..4); 0 when the character has no pattern (space, others).
int glyph_extent(char c, int* first, int* last);

// Draws one character: dot (column, row) is centred at (x + (column - first + 0.5) * sx, y + (row + 0.5) * sy),
// joined to its neighbours by strokes of the given radius. x is the left edge of the character's first used column.
void glyph_draw(picture* p, char c, float x, float y, float sx, float sy, float radius, colour4 ink);

// Width in pixels of a text drawn with glyph_text: each character its used columns times sx, plus `gap` between
// characters; a space is three columns wide.
float glyph_text_width(const char* text, float sx, float gap);

// Draws a text from the left edge x and the top y of its rows.
void glyph_text(picture* p, const char* text, float x, float y, float sx, float sy, float radius, float gap,
                colour4 ink);
