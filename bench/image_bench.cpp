// Decoding pictures: our PNG reader beside libpng's simplified API on the same file, and Q6 decoding throughput.
#include <benchmark/benchmark.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/stream.h"
#include "graphics/image.h"
#include "bench_support.h"

namespace {

constexpr int SIDE = 1024;
std::string folder;     // holds the files; also the data folder, so the index scan stays small
std::string png_path;   // SIDE x SIDE RGB
std::string q6_bytes;   // the same picture as a Q6 file
std::vector<uint8_t> q6_deltas;  // its difference bytes alone

// A picture with smooth shading and some grain, like a ground texture.
std::vector<uint8_t> make_picture() {
  std::vector<uint8_t> p(static_cast<size_t>(SIDE) * SIDE * 3);
  uint32_t x = 2463534242u;
  for (int y = 0; y < SIDE; ++y)
    for (int i = 0; i < SIDE; ++i) {
      x ^= x << 13, x ^= x >> 17, x ^= x << 5;
      uint8_t* q = &p[(static_cast<size_t>(y) * SIDE + i) * 3];
      q[0] = static_cast<uint8_t>((i + y) / 8 + (x & 7));
      q[1] = static_cast<uint8_t>(y / 4 + ((x >> 3) & 7));
      q[2] = static_cast<uint8_t>(96 + ((x >> 6) & 15));
    }
  return p;
}

// The Q6 differences of a picture: each channel less its prediction, modulo 256.
std::vector<uint8_t> q6_encode(const std::vector<uint8_t>& p) {
  std::vector<uint8_t> d(p.size());
  auto at = [&](int x, int y, int c) { return static_cast<int>(p[(static_cast<size_t>(y) * SIDE + x) * 3 + c]); };
  for (int y = 0; y < SIDE; ++y)
    for (int x = 0; x < SIDE; ++x)
      for (int c = 0; c < 3; ++c) {
        int prediction = 0;
        if (y == 0)
          prediction = x == 0 ? 0 : at(x - 1, y, c);
        else if (x == 0)
          prediction = at(x, y - 1, c);
        else
          prediction = std::clamp(at(x - 1, y, c) + at(x, y - 1, c) - at(x - 1, y - 1, c), 0, 255);
        d[(static_cast<size_t>(y) * SIDE + x) * 3 + c] = static_cast<uint8_t>(at(x, y, c) - prediction);
      }
  return d;
}

void make_files() {
  std::vector<uint8_t> picture = make_picture();
  png_path = folder + "/ground.png";
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = SIDE;
  image.height = SIDE;
  image.format = PNG_FORMAT_RGB;
  png_image_write_to_file(&image, png_path.c_str(), 0, picture.data(), 0, nullptr);
  q6_deltas = q6_encode(picture);
  q6_bytes = "Q6\n" + std::to_string(SIDE) + " " + std::to_string(SIDE) + "\n" +
             std::string(q6_deltas.begin(), q6_deltas.end());
}

// Ours: level 0 through libpng's reading calls over our stream, then the smaller levels of the mip chain.
void png_image_read_png(benchmark::State& state) {
  for (auto _ : state) {
    uint8_t* pixels;
    char* info;
    int32_t w, h, bpp;
    if (!image_read_png(png_path.c_str(), &pixels, &w, &h, &bpp, &info)) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(pixels);
    std::free(pixels);
    std::free(info);
  }
  state.SetBytesProcessed(state.iterations() * SIDE * SIDE * 3);
}

// The peer: libpng's simplified API reading the same file as RGB (level 0 only).
void png_libpng_simplified(benchmark::State& state) {
  std::vector<uint8_t> buffer(static_cast<size_t>(SIDE) * SIDE * 3);
  for (auto _ : state) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, png_path.c_str())) state.SkipWithError("begin failed");
    image.format = PNG_FORMAT_RGB;
    if (!png_image_finish_read(&image, nullptr, buffer.data(), 0, nullptr)) state.SkipWithError("finish failed");
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(state.iterations() * SIDE * SIDE * 3);
}

// The whole Q6 reader over a file in memory: header, differences, and the mip chain.
void q6_delta_image_read(benchmark::State& state) {
  for (auto _ : state) {
    FILE* f = fmemopen(q6_bytes.data(), q6_bytes.size(), "rb");
    stream s;
    stream_attach(&s, f, 0, STREAM_WHOLE_FILE, 0, 0);
    char token[16];
    uint32_t n = stream_read(&s, token, 2);
    token[n] = 0;
    uint8_t* pixels;
    int32_t w, h;
    if (!delta_image_read(token, &s, 3, &pixels, &w, &h)) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(pixels);
    std::free(pixels);
    stream_close(&s);
  }
  state.SetBytesProcessed(state.iterations() * SIDE * SIDE * 3);
}

// The prediction alone, rows of differences into level 0.
void q6_decode_rows(benchmark::State& state) {
  std::vector<uint8_t> out(static_cast<size_t>(SIDE) * SIDE * 3);
  for (auto _ : state) {
    delta_decode_rows(q6_deltas.data(), 3, out.data(), 3, SIDE, 0, SIDE);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * SIDE * SIDE * 3);
}

BENCHMARK(png_image_read_png)->Unit(benchmark::kMillisecond);
BENCHMARK(png_libpng_simplified)->Unit(benchmark::kMillisecond);
BENCHMARK(q6_delta_image_read)->Unit(benchmark::kMillisecond);
BENCHMARK(q6_decode_rows)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench_main_in_scratch_folder(argc, argv, "image", &folder, make_files); }
