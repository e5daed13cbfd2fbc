// PPM and PGM images: binary and text RGB ("P6", "P3") and grey ("P5", "P2"), with their header numbers.
#include <cstdlib>
#include <cstring>

#include "base/stream.h"
#include "base/stream_scanf.h"
#include "base/xmalloc.h"
#include "graphics/image.h"

namespace {

// Skips "#" comment lines, then reads one decimal number. 0 when none reads.
int read_number(stream* s, int32_t* value) {
  char hash[2];
  while (stream_scanf(s, " %1[#]%*[^\n]", hash) == 1) {
  }
  return stream_scanf(s, "%d", value) == 1;
}

// Reads the header numbers and samples of a Netpbm picture into out (channels bytes a pixel, no chain).
// binary: one byte ends the header, then one byte a sample. as_chain: room for the smaller levels too.
// 1 with the size, or 0 (nothing handed out).
int netpbm_read(stream* s, int binary, int32_t channels, int32_t as_chain, int64_t max_pixels, uint8_t** out,
                int32_t* width, int32_t* height) {
  int32_t w = image_header_number(s);
  int32_t h = image_header_number(s);
  int32_t maximum = image_header_number(s);
  if (!image_size_ok(w, h, max_pixels) || maximum <= 0) return 0;

  const size_t samples = static_cast<size_t>(w) * static_cast<size_t>(h) * static_cast<size_t>(channels);
  uint8_t* data = as_chain ? mip_chain_alloc(w, h, channels) : static_cast<uint8_t*>(xmalloc(samples));
  if (binary) {
    stream_getc(s);
    if (stream_read(s, data, static_cast<uint32_t>(samples)) != samples) {
      std::free(data);
      return 0;
    }
    if (maximum != 255) {
      const unsigned m = static_cast<unsigned>(maximum);
      for (size_t i = 0; i < samples; ++i) data[i] = static_cast<uint8_t>(data[i] * 255u / m);
    }
  } else {
    for (size_t i = 0; i < samples; ++i) {
      int32_t v;
      if (!read_number(s, &v)) {
        std::free(data);
        return 0;
      }
      data[i] = static_cast<uint8_t>(int64_t{v} * 255 / maximum);
    }
  }
  *out = data;
  *width = w;
  *height = h;
  return 1;
}

}  // namespace

int32_t image_header_number(stream* s) {
  int32_t value;
  return read_number(s, &value) ? value : -1;
}

int ppm_read(const char* token, stream* s, uint8_t** pixels, int32_t* width, int32_t* height) {
  int binary;
  if (std::strcmp(token, "P6") == 0)
    binary = 1;
  else if (std::strcmp(token, "P3") == 0)
    binary = 0;
  else
    return 0;
  if (!netpbm_read(s, binary, 3, 1, IMAGE_MAX_PIXELS, pixels, width, height)) return 0;
  mip_chain_rgb(*pixels, *width, *height);
  return 1;
}

int pgm_read(stream* s, uint8_t** pixels, int32_t* width, int32_t* height, int64_t max_pixels) {
  char token[16];
  if (stream_scanf(s, "%15s", token) != 1) return 0;
  int binary;
  if (std::strcmp(token, "P5") == 0)
    binary = 1;
  else if (std::strcmp(token, "P2") == 0)
    binary = 0;
  else
    return 0;
  return netpbm_read(s, binary, 1, 0, max_pixels, pixels, width, height);
}

int rgb_image_read(stream* s, uint8_t** pixels, int32_t* width, int32_t* height) {
  char token[16];
  if (stream_scanf(s, "%15s", token) != 1) return 0;
  if (std::strcmp(token, "P3") == 0 || std::strcmp(token, "P6") == 0) return ppm_read(token, s, pixels, width, height);
  if (std::strcmp(token, "Q6") == 0 || std::strcmp(token, "Q7") == 0)
    return delta_image_read(token, s, 3, pixels, width, height);
  return 0;
}

int rgb_grid_read(stream* s, int64_t max_pixels, uint8_t** pixels, int32_t* width, int32_t* height) {
  char token[16];
  if (stream_scanf(s, "%15s", token) != 1) return 0;
  if (std::strcmp(token, "P3") == 0 || std::strcmp(token, "P6") == 0)
    return netpbm_read(s, token[1] == '6', 3, 0, max_pixels, pixels, width, height);
  if (std::strcmp(token, "Q6") == 0 || std::strcmp(token, "Q7") == 0)
    return delta_grid_read(token, s, max_pixels, pixels, width, height);
  return 0;
}
