// Q6/Q7 predictive images: each byte is a channel's difference from the prediction of its left and upper neighbours.
#include <cstdlib>

#include "base/stream.h"
#include "base/xmalloc.h"
#include "graphics/image.h"
#include "platform/quav_check.h"

namespace {

// Rows y0..y0+rows-1 with FC channels a pixel in the file and K in the picture, D = min(FC, K) of them decoded.
template <size_t FC, size_t K>
void decode_rows(const uint8_t* deltas, uint8_t* out, size_t width, int32_t y0, int32_t rows) {
  constexpr size_t D = FC < K ? FC : K;
  const size_t row = width * K;
  for (int32_t y = y0; y < y0 + rows; ++y) {
    uint8_t* p = out + static_cast<size_t>(y) * row;
    const uint8_t* d = deltas + static_cast<size_t>(y - y0) * width * FC;
    for (size_t c = 0; c < D; ++c) p[c] = static_cast<uint8_t>((y == 0 ? 0 : (p - row)[c]) + d[c]);
    for (size_t c = D; c < K; ++c) p[c] = 0;  // a channel the file lacks predicts from zeros only
    p += K, d += FC;
    if (y == 0) {  // the first row predicts from the left
      for (size_t x = 1; x < width; ++x, p += K, d += FC) {
        for (size_t c = 0; c < D; ++c) p[c] = static_cast<uint8_t>((p - K)[c] + d[c]);
        for (size_t c = D; c < K; ++c) p[c] = 0;
      }
      continue;
    }
    const uint8_t* above = p - row;
    for (size_t x = 1; x < width; ++x, p += K, d += FC, above += K) {
      for (size_t c = 0; c < D; ++c) {
        int prediction = (p - K)[c] + above[c] - (above - K)[c];
        prediction = prediction < 0 ? 0 : prediction > 255 ? 255 : prediction;
        p[c] = static_cast<uint8_t>(prediction + d[c]);
      }
      for (size_t c = D; c < K; ++c) p[c] = 0;
    }
  }
}

}  // namespace

void delta_decode_rows(const uint8_t* deltas, int32_t file_channels, uint8_t* out, int32_t bytes_per_pixel,
                       int32_t width, int32_t y0, int32_t rows) {
  QUAV_CHECK((file_channels == 3 || file_channels == 4) && (bytes_per_pixel == 3 || bytes_per_pixel == 4));
  QUAV_CHECK(width > 0 && y0 >= 0 && rows >= 0 && (rows == 0 || (deltas != nullptr && out != nullptr)));
  const size_t w = static_cast<size_t>(width);
  if (file_channels == 3 && bytes_per_pixel == 3) decode_rows<3, 3>(deltas, out, w, y0, rows);
  if (file_channels == 3 && bytes_per_pixel == 4) decode_rows<3, 4>(deltas, out, w, y0, rows);
  if (file_channels == 4 && bytes_per_pixel == 3) decode_rows<4, 3>(deltas, out, w, y0, rows);
  if (file_channels == 4 && bytes_per_pixel == 4) decode_rows<4, 4>(deltas, out, w, y0, rows);
}

namespace {

// The Q6/Q7 reader: as a mip chain of bytes_per_pixel, or (as_chain 0) level 0 alone, of up to max_pixels.
int delta_read(const char* token, stream* s, int32_t bytes_per_pixel, int64_t max_pixels, int as_chain,
               uint8_t** pixels, int32_t* width, int32_t* height) {
  int32_t file_channels;
  if (token[0] == 'Q' && token[1] == '6' && token[2] == 0)
    file_channels = 3;
  else if (token[0] == 'Q' && token[1] == '7' && token[2] == 0)
    file_channels = 4;
  else
    return 0;
  if (bytes_per_pixel != 3 && bytes_per_pixel != 4) return 0;
  int32_t w = image_header_number(s);
  int32_t h = image_header_number(s);
  if (!image_size_ok(w, h, max_pixels)) return 0;
  stream_getc(s);  // the one byte that ends the header

  uint8_t* chain = as_chain ? mip_chain_alloc(w, h, bytes_per_pixel)
                            : static_cast<uint8_t*>(xmalloc(size_t(w) * size_t(h) * size_t(bytes_per_pixel)));
  // The differences are read a band of rows at a time.
  const size_t row_bytes = static_cast<size_t>(w) * static_cast<size_t>(file_channels);
  int32_t band = static_cast<int32_t>(65536 / row_bytes);
  if (band < 1) band = 1;
  if (band > h) band = h;
  auto* deltas = static_cast<uint8_t*>(xmalloc(row_bytes * static_cast<size_t>(band)));
  for (int32_t y = 0; y < h; y += band) {
    int32_t rows = h - y < band ? h - y : band;
    uint32_t want = static_cast<uint32_t>(row_bytes * static_cast<size_t>(rows));
    if (stream_read(s, deltas, want) != want) {  // cut short: refuse rather than hand out undecoded pixels
      std::free(deltas);
      std::free(chain);
      return 0;
    }
    delta_decode_rows(deltas, file_channels, chain, bytes_per_pixel, w, y, rows);
  }
  std::free(deltas);
  if (as_chain) mip_chain_build(chain, w, h, bytes_per_pixel, 0);
  *pixels = chain;
  *width = w;
  *height = h;
  return 1;
}

}  // namespace

int delta_image_read(const char* token, stream* s, int32_t bytes_per_pixel, uint8_t** pixels, int32_t* width,
                     int32_t* height) {
  return delta_read(token, s, bytes_per_pixel, IMAGE_MAX_PIXELS, 1, pixels, width, height);
}

int delta_grid_read(const char* token, stream* s, int64_t max_pixels, uint8_t** pixels, int32_t* width,
                    int32_t* height) {
  return delta_read(token, s, 3, max_pixels, 0, pixels, width, height);
}
