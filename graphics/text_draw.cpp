// Text drawing in the main font: colour escapes, the palette, glyph quads in batches, shadows and alignment.
#include <GL/gl.h>

#include <cctype>
#include <cmath>

#include "graphics/font.h"

// Indexed by the palette bits of the text flags. The first eight colours are at three-quarter
// strength, the last eight the same hues at full strength, with black in both halves.
const float text_palette[16][3] = {
    {0, 0, 0},       {0.75f, 0, 0},    {0, 0.75f, 0}, {0.75f, 0.75f, 0}, {0, 0, 0.75f}, {0.75f, 0, 0.75f},
    {0, 0.75f, 0.75f}, {0.75f, 0.75f, 0.75f}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0},
    {0, 0, 1},       {1, 0, 1},        {0, 1, 1},     {1, 1, 1},
};

// The arrays are tightly packed, four vertices to a quad, and count is in quads, hence six indices
// for each. They are read from client memory during the draw call, so no buffer object may be
// bound, or the pointers would be taken as offsets.
void draw_glyph_batch(int32_t count, const float* vertices, const float* texture_coords, const uint32_t* indices,
                      const float* colours) {
  glVertexPointer(3, GL_FLOAT, 0, vertices);
  glTexCoordPointer(2, GL_FLOAT, 0, texture_coords);
  glColorPointer(4, GL_FLOAT, 0, colours);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glDrawElements(GL_TRIANGLES, 6 * count, GL_UNSIGNED_INT, indices);
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisableClientState(GL_COLOR_ARRAY);
}

namespace {

// The quads of one batch, corners (x, y + 1), (x + advance, y + 1), (x, y), (x + advance, y).
struct glyph_batch {
  float vertices[TEXT_BATCH_QUADS * 4 * 3];
  float texture_coords[TEXT_BATCH_QUADS * 4 * 2];
  float colours[TEXT_BATCH_QUADS * 4 * 4];
  uint32_t indices[TEXT_BATCH_QUADS * 6];
  // Quads filled so far; below TEXT_BATCH_QUADS between calls, because batch_add flushes as soon
  // as the last one is taken.
  int32_t count;
};

// Shared by every text_draw call, so two calls must not overlap; a shadow is flushed completely
// before its text starts.
glyph_batch batch;

void batch_start() {
  static bool indexed = false;
  // The indices depend only on a quad's place in the batch, so one filling serves all later
  // batches. Quad 1, for example, gets 6, 5, 4, 6, 7, 5.
  if (!indexed) {  // triangles (2, 1, 0) and (2, 3, 1) of every quad
    for (uint32_t q = 0; q < TEXT_BATCH_QUADS; ++q) {
      const uint32_t corner[6] = {2, 1, 0, 2, 3, 1};
      for (int i = 0; i < 6; ++i) batch.indices[6 * q + i] = 4 * q + corner[i];
    }
    indexed = true;
  }
  batch.count = 0;
}

void batch_flush() {
  if (batch.count > 0) draw_glyph_batch(batch.count, batch.vertices, batch.texture_coords, batch.indices, batch.colours);
  batch.count = 0;
}

// rect holds left s, top t, right s and bottom t: its second value goes to the upper edge at y +
// 1, its fourth to the baseline edge at y.
void batch_add(float x, float y, float advance, const float rect[4], const float colour[4]) {
  const int32_t q = batch.count;
  const float corners[4][2] = {{x, y + 1}, {x + advance, y + 1}, {x, y}, {x + advance, y}};
  const float coords[4][2] = {{rect[0], rect[1]}, {rect[2], rect[1]}, {rect[0], rect[3]}, {rect[2], rect[3]}};
  for (int c = 0; c < 4; ++c) {
    float* v = batch.vertices + (4 * q + c) * 3;
    v[0] = corners[c][0], v[1] = corners[c][1], v[2] = 0.0f;
    float* t = batch.texture_coords + (4 * q + c) * 2;
    t[0] = coords[c][0], t[1] = coords[c][1];
    float* k = batch.colours + (4 * q + c) * 4;
    for (int i = 0; i < 4; ++i) k[i] = colour[i];
  }
  if (++batch.count == TEXT_BATCH_QUADS) batch_flush();
}

// An empty string counts as white space too.
bool only_white_space(const char* text) {
  for (const char* p = text; *p; ++p)
    if (!std::isspace(static_cast<unsigned char>(*p))) return false;
  return true;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Runs the escape sequence at p (p[0] is ESC) on flags; returns the byte after it (the string's end when the
// sequence is not closed).
const char* run_escape(const char* p, int32_t* flags) {
  if (*flags & TEXT_IGNORE_ESCAPES) return text_skip_escape(p);
  const char* q = p + 1;
  int32_t numbers[64];
  int32_t count = 0;
  if (*q == '[') {
    ++q;
    // Collects the numbers between semicolons, so "1;31" gives 1 and 31. At most 64 are stored;
    // the scan for the final byte below passes over the rest.
    while (count < 64 && is_digit(*q)) {
      int32_t v = 0;
      // Further digits are consumed but no longer added once v reaches 100000, so it stays below
      // 1000000 and cannot overflow.
      for (; is_digit(*q); ++q) v = v < 100000 ? v * 10 + (*q - '0') : v;
      numbers[count++] = v;
      if (*q != ';') break;
      ++q;
    }
  }
  while (*q && !(*q >= '@' && *q <= '~')) ++q;
  // Returning the terminator itself, not the byte after it, lets the loop in text_draw stop there.
  if (!*q) return q;
  // Sequences with another final byte are swallowed without effect.
  if (*q == 'm') {
    if (count == 0) *flags = TEXT_CALLER_COLOUR;
    for (int32_t i = 0; i < count; ++i) {
      // Bold is read again for each number, so in "1;31" the 1 sets it and the 31 carries it over
      // while replacing the caller's colour with palette colour 1.
      const int32_t n = numbers[i], bold = *flags & TEXT_BOLD;
      if (n == 0)
        *flags = TEXT_CALLER_COLOUR;
      else if (n == 1)
        *flags |= TEXT_BOLD;
      else if (n == 22)
        *flags &= ~TEXT_BOLD;
      else if (n >= 30 && n <= 37 && !(*flags & TEXT_SHADOW_PASS))
        *flags = (n - 30) | bold;
      else if (n >= 40 && n <= 47 && (*flags & TEXT_SHADOW_PASS))
        *flags = (n - 40) | bold;
    }
  }
  return q + 1;
}

// Draws the text in black at half the alpha, a sixteenth of a line to the right and down. It has
// to come before the text itself, which then blends over it.
void shadow_pass(float alpha, const char* text) {
  glPushMatrix();
  glTranslatef(1.0f / 16.0f, -1.0f / 16.0f, 0.0f);
  text_draw(0, 0, 0, alpha / 2, text, TEXT_SHADOW_PASS | TEXT_CALLER_COLOUR);
  glPopMatrix();
}

}  // namespace

// flags is a copy, so colours set by escapes end with the call. Blending and texturing stay
// enabled and the font texture stays bound afterwards; when there is nothing to draw, GL is left
// untouched.
void text_draw(float red, float green, float blue, float alpha, const char* text, int32_t flags) {
  if (!font_main.texture || only_white_space(text)) return;
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glBindTexture(GL_TEXTURE_2D, font_main.texture);

  const float space = font_main.advances[static_cast<unsigned char>(' ')];
  float x = 0.0f, y = 0.0f;
  batch_start();
  bool after_escape = false;
  for (const char* p = text; *p;) {
    if (*p == '\033' && !after_escape) {
      p = run_escape(p, &flags);
      after_escape = true;  // the byte after a sequence is text, even another ESC
      continue;
    }
    after_escape = false;
    const auto byte = static_cast<unsigned char>(*p++);
    if (byte == ' ') {
      x += space;
    } else if (byte == '\r') {
      // Goes back to the start of the same line, so what follows is drawn over it.
      x = 0.0f;
    } else if (byte == '\n') {
      y -= 1.0f;
      x = 0.0f;
    } else if (byte == '\t') {
      // Moves to the next multiple of eight spaces, and always forward: with a space 0.25 wide the
      // stops are 2 apart, so x = 3 goes to 4 and x = 2 also goes to 4.
      x = 8.0f * space * (std::floor(x / (8.0f * space)) + 1.0f);
    } else {
      float colour[4] = {red, green, blue, alpha};
      if (flags & TEXT_CALLER_COLOUR) {
        // Bold has no glyphs of its own; it lightens the caller's colour by 0.25 a channel, capped
        // at 1.
        if (flags & TEXT_BOLD)
          for (int i = 0; i < 3; ++i) colour[i] = colour[i] + 0.25f > 1.0f ? 1.0f : colour[i] + 0.25f;
      } else {
        // Only red, green and blue come from the palette; the caller's alpha still applies, so
        // coloured text fades with the rest.
        for (int i = 0; i < 3; ++i) colour[i] = text_palette[flags & TEXT_PALETTE_MASK][i];
      }
      batch_add(x, y, font_main.advances[byte], font_main.rects[byte], colour);
      x += font_main.advances[byte];
    }
  }
  // Draws the last, partly filled batch; the next batch_start would discard it.
  batch_flush();
}

void text_draw_color(float red, float green, float blue, float alpha, const char* text) {
  text_draw(red, green, blue, alpha, text, TEXT_CALLER_COLOUR);
}

void text_draw_white(const char* text) { text_draw(1, 1, 1, 1, text, TEXT_CALLER_COLOUR); }

void text_draw_shadowed(float red, float green, float blue, float alpha, const char* text) {
  shadow_pass(alpha, text);
  text_draw(red, green, blue, alpha, text, TEXT_CALLER_COLOUR);
}

void text_draw_shadowed_grey(const char* text) {
  shadow_pass(1.0f, text);  // the shadow at alpha 0.5
  text_draw(0.75f, 0.75f, 0.75f, 1.0f, text, TEXT_CALLER_COLOUR);
}

// Half of the spare width goes on each side: from 2 to 10, a text 4 wide starts at 4. One wider
// than the span sticks out equally at both ends.
void text_draw_centered(float red, float green, float blue, float alpha, float left, float right, const char* text) {
  glPushMatrix();
  glTranslatef(left + (right - left - text_width(text)) / 2, 0.0f, 0.0f);
  text_draw(red, green, blue, alpha, text, TEXT_CALLER_COLOUR);
  glPopMatrix();
}

// The shift encloses both passes, so the shadow keeps its offset from the text.
void text_draw_centered_shadowed(float red, float green, float blue, float alpha, float left, float right,
                                 const char* text) {
  glPushMatrix();
  glTranslatef(left + (right - left - text_width(text)) / 2, 0.0f, 0.0f);
  text_draw_shadowed(red, green, blue, alpha, text);
  glPopMatrix();
}

// The text ends at right and grows leftwards without a limit: with right at 10 and a width of 4 it
// starts at 6.
void text_draw_right_shadowed(float red, float green, float blue, float alpha, float right, const char* text) {
  glPushMatrix();
  glTranslatef(right - text_width(text), 0.0f, 0.0f);
  text_draw_shadowed(red, green, blue, alpha, text);
  glPopMatrix();
}
