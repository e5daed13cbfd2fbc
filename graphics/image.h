// The image readers and writers: PPM, PGM, Q6/Q7 predictive images and PNG, over the game's streams.
#pragma once
#include <cstdint>

#include "graphics/mip_chain.h"

struct stream;

// Every reader returns 1 and hands out a heap buffer (released with free) with the picture's size, or returns 0
// and hands out nothing. Pictures with a side of 0, beyond IMAGE_MAX_SIDE or with more than IMAGE_MAX_PIXELS
// pixels, headers that do not read, and data shorter than the header announces are all refused. The readers show
// no message: callers report the file in their own words.

// One header number of a PPM, PGM or Q6/Q7 header: "#" comment lines before it are skipped. -1 when none reads.
int32_t image_header_number(stream* s);

// "P6" (binary) or "P3" (text) RGB after the caller read the token: an RGB mip chain. Samples are scaled to
// 0..255 by the maximum value; a maximum value of 0 is refused.
int ppm_read(const char* token, stream* s, uint8_t** pixels, int32_t* width, int32_t* height);

// "P5" (binary) or "P2" (text) grey, reading the token itself: one level of width x height bytes, no chain.
// max_pixels: IMAGE_GRID_MAX_PIXELS for a terrain's own pictures.
int pgm_read(stream* s, uint8_t** pixels, int32_t* width, int32_t* height, int64_t max_pixels = IMAGE_MAX_PIXELS);

// "Q6" (RGB) or "Q7" (RGBA) after the caller read the token: a mip chain of bytes_per_pixel (3 or 4) bytes.
// Channels the file lacks decode as 0; channels the chain lacks are dropped.
int delta_image_read(const char* token, stream* s, int32_t bytes_per_pixel, uint8_t** pixels, int32_t* width,
                     int32_t* height);

// As delta_image_read with 3 bytes per pixel, for a grid picture of up to max_pixels: level 0 only, no chain.
int delta_grid_read(const char* token, stream* s, int64_t max_pixels, uint8_t** pixels, int32_t* width,
                    int32_t* height);

// Reads the token itself; "P3"/"P6" as PPM, "Q6"/"Q7" as Q6/Q7 with 3 bytes per pixel: an RGB mip chain.
int rgb_image_read(stream* s, uint8_t** pixels, int32_t* width, int32_t* height);
// As rgb_image_read, for a grid picture of up to max_pixels pixels (a terrain's shading): level 0 only, no chain.
int rgb_grid_read(stream* s, int64_t max_pixels, uint8_t** pixels, int32_t* width, int32_t* height);

// Decodes rows of Q6/Q7 difference bytes (file_channels 3 or 4 a pixel) into a chain's level 0 of
// bytes_per_pixel (3 or 4). Rows y0..y0+rows-1 of the picture; rows above y0 are already decoded in out.
void delta_decode_rows(const uint8_t* deltas, int32_t file_channels, uint8_t* out, int32_t bytes_per_pixel,
                       int32_t width, int32_t y0, int32_t rows);

// PNG, read as an RGB or RGBA mip chain with its information string (a heap text released with free, or null
// when the picture has none): the texts of its text chunks, then the content of the side file name + ".info".
// "[mip_max_alpha]" makes the smaller levels keep the largest alpha; "[mip_custom]" takes them from the picture's
// bottom third.
int image_read_png(const char* name, uint8_t** pixels, int32_t* width, int32_t* height, int32_t* bytes_per_pixel,
                   char** info);

// Any PNG as width x height 16-bit grey samples, little-endian, rows top to bottom (a heap buffer). max_pixels:
// IMAGE_GRID_MAX_PIXELS for a terrain's heights.
int png_read_grey16(const char* name, uint16_t** samples, int32_t* width, int32_t* height,
                    int64_t max_pixels = IMAGE_MAX_PIXELS);

// Writes 16-bit grey samples (little-endian in memory, rows top to bottom); 1 when the file was written whole.
int png_write_grey16(const char* name, const uint16_t* samples, int32_t width, int32_t height);

// Writes 8-bit RGB pixels whose bottom row comes first in memory (as glReadPixels gives them); 1 when written.
int png_write_rgb(const char* name, const uint8_t* pixels, int32_t width, int32_t height);

// An RGBA mip chain from a PNG (RGB ones get alpha 255), else from a Q6/Q7 file.
int rgba_image_load(const char* name, uint8_t** pixels, int32_t* width, int32_t* height);
