// Bitmap fonts whose glyph cells are marked by key-colour pixels, and the text drawing through them.
#pragma once
#include <cstdint>

// One font. Glyph cells are found from the picture itself: the top-left pixel's colour is the key colour, key
// pixels along the top line of a row of cells start its cells, key pixels in the first column start its rows.
struct font_record {
  uint32_t texture;           // GL texture of the picture; 0 when none (only font_main has one)
  uint8_t* pixels;            // the RGBA mip chain of the picture, or null (kept only for the digit fonts)
  int32_t width;              // picture size in pixels
  int32_t height;
  float rects[256][4];        // per byte: left, top, right, bottom in texture coordinates (y from the top row);
                              // all 0 for bytes without a glyph
  float advances[256];        // per byte: glyph width / glyph height, in line heights; 2/3 without a glyph
};

extern font_record font_main;               // "@font.png": "!" to "~", drawn as a texture
extern font_record font_numbers;            // "@numbers.png": "0123456789", pixels only
extern font_record font_numbers_condensed;  // "@numbers-condensed.png": the same, narrower

// Bits of the text flags.
constexpr int32_t TEXT_PALETTE_MASK = 15;   // palette colour index; 8 also means bold
constexpr int32_t TEXT_BOLD = 8;
constexpr int32_t TEXT_CALLER_COLOUR = 16;  // the caller's colour instead of the palette (bold adds 0.25, capped)
constexpr int32_t TEXT_SHADOW_PASS = 32;    // background colour codes apply, foreground codes are ignored
constexpr int32_t TEXT_IGNORE_ESCAPES = 64; // escape sequences are skipped without effect

constexpr int32_t TEXT_BATCH_QUADS = 256;   // glyph quads drawn per batch

extern const float text_palette[16][3];

// Clears the record and builds it from the picture name with glyphs for the characters in order; a picture that
// does not load leaves it empty. Keeps the picture's pixels in the record.
void font_build(font_record* font, const char* name, const char* characters);

// Builds the three fonts; font_main's picture becomes its texture. Needs a current GL context.
void fonts_load();

// The byte after the escape sequence that starts at text (text[0] is ESC): past the optional "[" and the first byte
// from "@" to "~", or the end of the string when no such byte comes.
const char* text_skip_escape(const char* text);

// The width of the last line of text, in line heights.
float text_width(const char* text);

// Draws text at the origin of the model-view matrix: the first line from y 0 to 1, each further line 1 lower.
void text_draw(float red, float green, float blue, float alpha, const char* text, int32_t flags);
void text_draw_color(float red, float green, float blue, float alpha, const char* text);  // flags 16
void text_draw_white(const char* text);
void text_draw_shadowed(float red, float green, float blue, float alpha, const char* text);
void text_draw_shadowed_grey(const char* text);
void text_draw_centered(float red, float green, float blue, float alpha, float left, float right, const char* text);
void text_draw_centered_shadowed(float red, float green, float blue, float alpha, float left, float right,
                                 const char* text);
void text_draw_right_shadowed(float red, float green, float blue, float alpha, float right, const char* text);

// Draws count glyph quads: three floats a corner of vertices, two of texture coordinates, four of colours, and six
// indices a quad.
void draw_glyph_batch(int32_t count, const float* vertices, const float* texture_coords, const uint32_t* indices,
                      const float* colours);

// Software text in the digit fonts, centred in a width x height RGBA buffer (level 0), blended in the colour
// (red, green, blue in 0..1 as factors of the glyph's colour) with alpha.
void text_render_pixels(uint8_t* buffer, int32_t width, int32_t height, float red, float green, float blue, float alpha,
                        const char* text);
