// PNG pictures through libpng over the game's streams: RGB/RGBA mip chains with information strings, 16-bit grey
// reading and writing, RGB writing for screenshots, and the RGBA loader with its Q6/Q7 fallback.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/message_line.h"
#include "base/stream.h"
#include "base/stream_scanf.h"
#include "base/xmalloc.h"
#include "graphics/image.h"
#include "graphics/image_info.h"

// libpng's errors return through the jump buffer of each call's own reader or writer, set as soon as its records
// exist. The functions that set it hold no objects with destructors, and every local they change after setting it
// and use after the jump is volatile.

namespace {

void png_read_cb(png_structp png, png_bytep data, size_t n) {
  auto* s = static_cast<stream*>(png_get_io_ptr(png));
  if (stream_read(s, data, static_cast<uint32_t>(n)) != n) png_error(png, "file cut short");
}

void png_write_cb(png_structp png, png_bytep data, size_t n) {
  auto* s = static_cast<stream*>(png_get_io_ptr(png));
  if (stream_write(s, data, static_cast<uint32_t>(n)) != n) png_error(png, "write failed");
}

void png_flush_cb(png_structp png) { stream_flush(static_cast<stream*>(png_get_io_ptr(png))); }

[[noreturn]] void png_error_cb(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// libpng's own allocations while reading. A chunk's length comes from the file, and libpng only warns before
// allocating it; larger requests are refused, so such a chunk is skipped (or the file refused) instead.
constexpr size_t PNG_READER_ALLOCATION_MAX = 8 << 20;
png_voidp png_malloc_cb(png_structp, png_alloc_size_t n) {
  return n <= PNG_READER_ALLOCATION_MAX ? std::malloc(n) : nullptr;
}
void png_free_cb(png_structp, png_voidp p) { std::free(p); }
void png_warning_cb(png_structp, png_const_charp) {}

// Frees libpng's reader (any of its parts may be null) and closes the stream under it.
void png_reader_close(stream* s, png_structp* png, png_infop* info, png_infop* end_info) {
  png_destroy_read_struct(png, info, end_info);
  file_close(s);
}

// Opens name, checks the signature and makes libpng's reader over it; 0 (nothing left open) on failure.
int png_reader_open(const char* name, stream** s, png_structp* png, png_infop* info, png_infop* end_info) {
  *s = file_open(name, "rb");
  if (!*s) return 0;
  png_byte signature[8];
  if (stream_read(*s, signature, 8) != 8 || png_sig_cmp(signature, 0, 8) != 0) {
    file_close(*s);
    return 0;
  }
  *png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, png_error_cb, png_warning_cb, nullptr,
                                  png_malloc_cb, png_free_cb);
  *info = *png ? png_create_info_struct(*png) : nullptr;
  *end_info = *png ? png_create_info_struct(*png) : nullptr;
  if (!*info || !*end_info) {
    png_reader_close(*s, png, info, end_info);
    return 0;
  }
  return 1;
}

// Reads the header chunks once the jump buffer is set: the size, bit depth and colour type.
void png_reader_start(stream* s, png_structp png, png_infop info, png_uint_32* w, png_uint_32* h, int* depth,
                      int* colour_type, int64_t max_pixels = IMAGE_MAX_PIXELS) {
  png_set_read_fn(png, s, png_read_cb);
  png_set_sig_bytes(png, 8);
  png_set_user_limits(png, IMAGE_MAX_SIDE, IMAGE_MAX_SIDE);
  png_set_chunk_cache_max(png, 1000);  // ancillary chunks kept at most
  png_read_info(png, info);
  png_get_IHDR(png, info, w, h, depth, colour_type, nullptr, nullptr, nullptr);
  if (!image_size_ok(*w, *h, max_pixels)) png_error(png, "picture too large");
}

void append_chunk_texts(info_builder* text, png_structp png, png_infop info) {
  png_textp chunks = nullptr;
  int count = png_get_text(png, info, &chunks, nullptr);
  for (int i = 0; i < count; ++i)
    if (chunks[i].text) info_append(text, chunks[i].text, std::strlen(chunks[i].text));
}

// Copies a w x h rectangle at (x0, y0) of a width x height picture into out; pixels outside the picture are 0.
void copy_rect(const uint8_t* picture, int32_t width, int32_t height, int32_t bpp, int32_t x0, int32_t y0,
               int32_t w, int32_t h, uint8_t* out) {
  const size_t k = static_cast<size_t>(bpp);
  for (int32_t y = y0; y < y0 + h; ++y) {
    for (int32_t x = x0; x < x0 + w; ++x, out += k) {
      if (x < width && y < height)
        std::memcpy(out, picture + (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * k,
                    k);
      else
        std::memset(out, 0, k);
    }
  }
}

// A picture holding its own smaller levels: level 0 in the top two thirds, level 1 below it at the left, the rest
// stacked downwards in the column right of level 1. Returns the new chain of level 0 width x (2 height / 3).
uint8_t* custom_levels(const uint8_t* picture, int32_t width, int32_t height, int32_t bpp) {
  int32_t w = width, h = 2 * height / 3;
  uint8_t* chain = mip_chain_alloc(w, h, bpp);
  uint8_t* out = chain;
  int32_t column = 0, row = 0;
  for (;;) {
    copy_rect(picture, width, height, bpp, column, row, w, h, out);
    out += static_cast<size_t>(w) * static_cast<size_t>(h) * static_cast<size_t>(bpp);
    if (w == 1 && h == 1) break;
    if (row + h < height)
      row += h;
    else
      column += w;
    w = mip_next_side(w);
    h = mip_next_side(h);
  }
  return chain;
}

}  // namespace

int image_read_png(const char* name, uint8_t** pixels, int32_t* width, int32_t* height, int32_t* bytes_per_pixel,
                   char** info_text) {
  stream* s;
  png_structp png;
  png_infop info, end_info;
  if (!png_reader_open(name, &s, &png, &info, &end_info)) return 0;
  uint8_t* volatile chain = nullptr;
  png_bytep* volatile rows = nullptr;
  if (setjmp(png_jmpbuf(png))) {
    std::free(rows);
    std::free(chain);
    png_reader_close(s, &png, &info, &end_info);
    return 0;
  }
  png_uint_32 w, h;
  int depth, colour_type;
  png_reader_start(s, png, info, &w, &h, &depth, &colour_type);

  int32_t bpp = (colour_type & PNG_COLOR_MASK_ALPHA) ? 4 : 3;
  if (png_get_valid(png, info, PNG_INFO_tRNS)) {
    png_set_tRNS_to_alpha(png);
    bpp = 4;
  }
  if (colour_type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colour_type == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (depth == 16) png_set_strip_16(png);
  if (colour_type == PNG_COLOR_TYPE_GRAY || colour_type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != size_t{w} * static_cast<size_t>(bpp)) png_error(png, "unexpected row size");

  chain = mip_chain_alloc(static_cast<int32_t>(w), static_cast<int32_t>(h), bpp);
  rows = static_cast<png_bytep*>(xmalloc(sizeof(png_bytep) * h));
  for (png_uint_32 y = 0; y < h; ++y) rows[y] = chain + size_t{y} * w * static_cast<size_t>(bpp);
  png_read_image(png, rows);
  png_read_end(png, end_info);
  std::free(rows);

  info_builder text{};
  append_chunk_texts(&text, png, info);
  append_chunk_texts(&text, png, end_info);
  png_reader_close(s, &png, &info, &end_info);
  info_append_side_file(&text, name);

  uint8_t* result = chain;
  int32_t result_w = static_cast<int32_t>(w), result_h = static_cast<int32_t>(h);
  int custom = info_has(text.text, "[mip_custom]");
  if (custom && result_h % 3 != 0) {
    char message[1024];
    std::snprintf(message, sizeof message, "Warning: Invalid height for custom MIP map in '%.950s'", name);
    show_message(message);
    custom = 0;
  }
  if (custom) {
    result = custom_levels(chain, result_w, result_h, bpp);
    std::free(chain);
    result_h = 2 * result_h / 3;
  } else {
    mip_chain_build(result, result_w, result_h, bpp, info_has(text.text, "[mip_max_alpha]") ? MIP_MAX_ALPHA : 0);
  }
  *pixels = result;
  *width = result_w;
  *height = result_h;
  *bytes_per_pixel = bpp;
  *info_text = text.text;
  return 1;
}

int png_read_grey16(const char* name, uint16_t** samples, int32_t* width, int32_t* height, int64_t max_pixels) {
  stream* s;
  png_structp png;
  png_infop info, end_info;
  if (!png_reader_open(name, &s, &png, &info, &end_info)) return 0;
  uint16_t* volatile out = nullptr;
  png_bytep* volatile rows = nullptr;
  if (setjmp(png_jmpbuf(png))) {
    std::free(rows);
    std::free(out);
    png_reader_close(s, &png, &info, &end_info);
    return 0;
  }
  png_uint_32 w, h;
  int depth, colour_type;
  png_reader_start(s, png, info, &w, &h, &depth, &colour_type, max_pixels);

  out = static_cast<uint16_t*>(xmalloc(sizeof(uint16_t) * size_t{w} * h));
  rows = static_cast<png_bytep*>(xmalloc(sizeof(png_bytep) * h));
  for (png_uint_32 y = 0; y < h; ++y) rows[y] = reinterpret_cast<png_bytep>(out + size_t{y} * w);
  if (colour_type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colour_type == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (depth == 16) png_set_swap(png);
  png_set_strip_alpha(png);  // also the alpha a palette's transparency would gain
  // Red 6968, green 23434 and blue 2366 parts of 32768, whatever colour chunks the file holds.
  if (colour_type & PNG_COLOR_MASK_COLOR) png_set_rgb_to_gray_fixed(png, PNG_ERROR_ACTION_NONE, 21265, 71515);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != size_t{w} * (depth == 16 ? 2 : 1)) png_error(png, "unexpected row size");
  png_read_image(png, rows);
  png_read_end(png, end_info);
  std::free(rows);
  png_reader_close(s, &png, &info, &end_info);

  if (depth <= 8) {  // widen each row in place from its end: v becomes v * 257
    for (png_uint_32 y = 0; y < h; ++y) {
      auto* row = reinterpret_cast<uint8_t*>(out + size_t{y} * w);
      for (size_t x = w; x-- > 0;) row[2 * x] = row[2 * x + 1] = row[x];
    }
  }
  *samples = out;
  *width = static_cast<int32_t>(w);
  *height = static_cast<int32_t>(h);
  return 1;
}

namespace {

// Writes width x height rows of the given kind in one call; rows[y] is image row y (top first). The readers' size
// limits do not apply (a screenshot of a large display has more pixels); sides libpng would refuse are refused
// before the file is opened, so an existing file is never replaced by an empty one.
int png_write_rows(const char* name, int32_t width, int32_t height, int bit_depth, int colour_type, int transforms,
                   const uint8_t* first_row, ptrdiff_t row_step) {
  if (width < 1 || height < 1 || width > PNG_USER_WIDTH_MAX || height > PNG_USER_HEIGHT_MAX) return 0;
  stream* s = file_open(name, "wb");
  if (!s) return 0;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_error_cb, png_warning_cb);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    file_close(s);
    return 0;
  }
  png_bytep* volatile rows = static_cast<png_bytep*>(xmalloc(sizeof(png_bytep) * static_cast<size_t>(height)));
  if (setjmp(png_jmpbuf(png))) {
    std::free(rows);
    png_destroy_write_struct(&png, &info);
    file_close(s);
    return 0;
  }
  png_set_write_fn(png, s, png_write_cb, png_flush_cb);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), bit_depth, colour_type,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  for (int32_t y = 0; y < height; ++y) rows[y] = const_cast<png_bytep>(first_row + row_step * y);
  png_set_rows(png, info, rows);
  png_write_png(png, info, transforms, nullptr);
  std::free(rows);
  png_destroy_write_struct(&png, &info);
  return file_close(s);
}

}  // namespace

int png_write_grey16(const char* name, const uint16_t* samples, int32_t width, int32_t height) {
  return png_write_rows(name, width, height, 16, PNG_COLOR_TYPE_GRAY, PNG_TRANSFORM_SWAP_ENDIAN,
                        reinterpret_cast<const uint8_t*>(samples), 2 * static_cast<ptrdiff_t>(width));
}

int png_write_rgb(const char* name, const uint8_t* pixels, int32_t width, int32_t height) {
  if (width < 1 || height < 1) return 0;
  const ptrdiff_t row = 3 * static_cast<ptrdiff_t>(width);
  return png_write_rows(name, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_TRANSFORM_IDENTITY,
                        pixels + row * (height - 1), -row);
}

int rgba_image_load(const char* name, uint8_t** pixels, int32_t* width, int32_t* height) {
  uint8_t* chain;
  int32_t w, h, bpp;
  char* info;
  if (image_read_png(name, &chain, &w, &h, &bpp, &info)) {
    std::free(info);
    if (bpp == 3) {  // widened into a full RGBA chain, so callers may rebuild its levels in place
      uint8_t* rgba = mip_chain_alloc(w, h, 4);
      const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
      for (size_t i = 0; i < n; ++i) {
        std::memcpy(rgba + 4 * i, chain + 3 * i, 3);
        rgba[4 * i + 3] = 255;
      }
      std::free(chain);
      mip_chain_rgba(rgba, w, h);
      chain = rgba;
    }
    *pixels = chain;
    *width = w;
    *height = h;
    return 1;
  }
  stream* s = file_open(name, "rb");
  if (!s) return 0;
  char token[16];
  int ok = 0;
  if (stream_scanf(s, "%15s", token) == 1 && (std::strcmp(token, "Q6") == 0 || std::strcmp(token, "Q7") == 0))
    ok = delta_image_read(token, s, 4, pixels, width, height);
  file_close(s);
  return ok;
}
