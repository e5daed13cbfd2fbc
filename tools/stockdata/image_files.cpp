// PNG chunks over zlib at a fixed level with a fixed filter choice, and the Netpbm binary headers.
#include "tools/stockdata/image_files.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>

namespace {

// Most significant byte first, the order PNG requires whatever the machine's own order: 258
// becomes 0, 0, 1, 2.
void put32(std::vector<uint8_t>* out, uint32_t v) {
  out->push_back(static_cast<uint8_t>(v >> 24));
  out->push_back(static_cast<uint8_t>(v >> 16));
  out->push_back(static_cast<uint8_t>(v >> 8));
  out->push_back(static_cast<uint8_t>(v));
}

// The length counts the data alone, while the checksum covers the type and the data but not the
// length. That is why the start is noted after the length has been written.
void put_chunk(std::vector<uint8_t>* out, const char type[4], const std::vector<uint8_t>& data) {
  put32(out, static_cast<uint32_t>(data.size()));
  size_t start = out->size();
  out->insert(out->end(), type, type + 4);
  out->insert(out->end(), data.begin(), data.end());
  uLong crc = crc32(0L, Z_NULL, 0);
  crc = crc32(crc, out->data() + start, static_cast<uInt>(out->size() - start));
  put32(out, static_cast<uint32_t>(crc));
}

// Picks the neighbour closest to a + b - c, where a is left, b above and c above left. For 10, 20
// and 12 the estimate is 18, so b wins with a distance of 2. The tie order a, b, c is set by the
// PNG format; a decoder would rebuild other pixels if it changed.
int paeth(int a, int b, int c) {
  int p = a + b - c;
  int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  if (pb <= pc) return b;
  return c;
}

// One filtered row: the filter type byte and the row. Every filter is tried and the one with the smallest sum of
// absolute differences is kept (ties take the lower type), the usual heuristic; it only depends on the pixels.
void filter_row(const uint8_t* row, const uint8_t* above, size_t length, int bpp, std::vector<uint8_t>* out) {
  std::vector<uint8_t> best, trial(length);
  unsigned long best_sum = 0;
  for (int type = 0; type < 5; ++type) {
    unsigned long sum = 0;
    for (size_t i = 0; i < length; ++i) {
      // The left neighbour is the same channel of the previous pixel, so it lies bpp bytes back.
      // Neighbours outside the picture count as 0, as decoders assume.
      int a = i >= static_cast<size_t>(bpp) ? row[i - static_cast<size_t>(bpp)] : 0;
      int b = above ? above[i] : 0;
      int c = above && i >= static_cast<size_t>(bpp) ? above[i - static_cast<size_t>(bpp)] : 0;
      int predicted = type == 0 ? 0 : type == 1 ? a : type == 2 ? b : type == 3 ? (a + b) / 2 : paeth(a, b, c);
      // The difference wraps modulo 256 and the decoder's addition wraps back: 5 - 10 is stored as
      // 251. The sum below counts that as 5, its distance from zero.
      uint8_t v = static_cast<uint8_t>(row[i] - predicted);
      trial[i] = v;
      sum += v < 128 ? v : 256 - v;
    }
    // Type 0 is taken first without a comparison, which gives best_sum its starting value.
    if (type == 0 || sum < best_sum) {
      best_sum = sum;
      best = trial;
      best.insert(best.begin(), static_cast<uint8_t>(type));
    }
  }
  out->insert(out->end(), best.begin(), best.end());
}

// Compresses in a single call: the buffer is sized by deflateBound for the worst case, so Z_FINISH
// has room for the whole stream, and it is then cut to the bytes produced. The bound must be asked
// for after deflateInit2, since it depends on the settings. The zeroed structure selects zlib's
// own allocator.
std::vector<uint8_t> deflate_fixed(const std::vector<uint8_t>& raw) {
  z_stream z;
  std::memset(&z, 0, sizeof z);
  // Level 6, 32 KiB window, memory level 8, default strategy: fixed, so the bytes depend on the input alone.
  deflateInit2(&z, 6, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY);
  std::vector<uint8_t> out(deflateBound(&z, static_cast<uLong>(raw.size())));
  z.next_in = const_cast<Bytef*>(raw.data());
  z.avail_in = static_cast<uInt>(raw.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

}  // namespace

// Assembles signature, IHDR, IDAT and IEND in the order PNG demands. Pixels must hold width x
// height x channels bytes without padding between rows; a channel count other than 4 is labelled
// RGB.
std::vector<uint8_t> png_encode(const uint8_t* pixels, int32_t width, int32_t height, int channels) {
  static const uint8_t signature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
  std::vector<uint8_t> out(signature, signature + 8);
  std::vector<uint8_t> header;
  put32(&header, static_cast<uint32_t>(width));
  put32(&header, static_cast<uint32_t>(height));
  header.push_back(8);                          // bit depth
  header.push_back(channels == 4 ? 6 : 2);      // colour type: RGBA or RGB
  header.push_back(0);                          // deflate
  header.push_back(0);                          // adaptive filtering
  header.push_back(0);                          // not interlaced
  put_chunk(&out, "IHDR", header);
  size_t stride = static_cast<size_t>(width) * static_cast<size_t>(channels);
  std::vector<uint8_t> raw;
  // One extra byte per row for the filter type: a 4 x 4 RGB picture has rows of 12 bytes and 52
  // bytes in all.
  raw.reserve((stride + 1) * static_cast<size_t>(height));
  // The row above is taken from the original pixels, not from the filtered output, because a
  // decoder predicts from rows it has already restored.
  for (int32_t y = 0; y < height; ++y)
    filter_row(pixels + stride * static_cast<size_t>(y), y ? pixels + stride * static_cast<size_t>(y - 1) : nullptr,
               stride, channels, &raw);
  put_chunk(&out, "IDAT", deflate_fixed(raw));
  put_chunk(&out, "IEND", {});
  return out;
}

std::vector<uint8_t> ppm_encode(const uint8_t* rgb, int32_t width, int32_t height) {
  std::string header = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  std::vector<uint8_t> out(header.begin(), header.end());
  // The sizes are widened before multiplying, so the product is not computed in 32-bit integers
  // where size_t is wider.
  out.insert(out.end(), rgb, rgb + static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
  return out;
}

// Same layout as the PPM, but with one byte per pixel.
std::vector<uint8_t> pgm_encode(const uint8_t* grey, int32_t width, int32_t height) {
  std::string header = "P5\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  std::vector<uint8_t> out(header.begin(), header.end());
  out.insert(out.end(), grey, grey + static_cast<size_t>(width) * static_cast<size_t>(height));
  return out;
}

// The channel count goes to both the conversion and the encoder, which must agree on the row
// length.
int write_png(stock_output* out, const std::string& name, const picture& p, int channels) {
  std::vector<uint8_t> bytes = picture_bytes(&p, channels);
  return stock_write_bytes(out, name, png_encode(bytes.data(), p.width, p.height, channels));
}

int write_ppm(stock_output* out, const std::string& name, const picture& p) {
  std::vector<uint8_t> bytes = picture_bytes(&p, 3);
  return stock_write_bytes(out, name, ppm_encode(bytes.data(), p.width, p.height));
}
