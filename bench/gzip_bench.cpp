// Reading a large gzip file through our stream (blocks and single bytes) beside zlib's gzread and gzgetc.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/stream.h"
#include "bench_support.h"

namespace {

// Writes one compressed text file, then times reading it to the end through the stream and through
// zlib, in blocks and byte by byte. The file is made before the benchmarks run, and they only read
// it. Each iteration opens and closes it anew, so opening and decompression are part of the time.
// The rates count uncompressed bytes, which makes the two readers comparable.
constexpr size_t TEXT_BYTES = 32u << 20;
std::string folder;  // holds the file; also the data folder, so the index scan stays small

std::string plain_name;  // the name our stream opens: its ".gz" fallback is the file
std::string gzip_path;   // the file itself, for zlib

void make_file() {
  plain_name = folder + "/large.txt";
  gzip_path = plain_name + ".gz";
  gzFile out = gzopen(gzip_path.c_str(), "wb6");
  std::string line;
  // A fixed seed gives the same text on every run; it must not be 0, because the shifts and xors
  // would then yield 0 forever.
  uint32_t x = 2463534242u;
  // The size is tested before a line is added, so the text can pass TEXT_BYTES by part of the last
  // line.
  for (size_t written = 0; written < TEXT_BYTES; written += line.size()) {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    // An x of 2000000 would give "0.81 1 mud".
    line = std::to_string(x % 1000) + "." + std::to_string(x % 977) + " " + std::to_string(x >> 20) + " mud\n";
    gzwrite(out, line.data(), static_cast<unsigned>(line.size()));
  }
  gzclose(out);
}

void stream_blocks(benchmark::State& state) {
  std::vector<char> buffer(state.range(0));
  size_t total = 0;
  for (auto _ : state) {
    stream* s = file_open(plain_name.c_str(), "rb");
    while (uint32_t got = stream_read(s, buffer.data(), static_cast<uint32_t>(buffer.size()))) total += got;
    file_close(s);
  }
  state.SetBytesProcessed(static_cast<int64_t>(total));
}

void zlib_gzread_blocks(benchmark::State& state) {
  std::vector<char> buffer(state.range(0));
  size_t total = 0;
  for (auto _ : state) {
    gzFile in = gzopen(gzip_path.c_str(), "rb");
    // gzread returns 0 at the end and -1 on an error, and both end the loop.
    for (int got; (got = gzread(in, buffer.data(), static_cast<unsigned>(buffer.size()))) > 0;) total += got;
    gzclose(in);
  }
  state.SetBytesProcessed(static_cast<int64_t>(total));
}

void stream_bytes(benchmark::State& state) {
  size_t total = 0;
  for (auto _ : state) {
    stream* s = file_open(plain_name.c_str(), "rb");
    unsigned sum = 0;
    // A zero byte is data and is counted; only a negative result ends the loop.
    for (int c; (c = stream_getc(s)) >= 0; ++total) sum += static_cast<unsigned>(c);
    // Without this use of sum the compiler could drop the additions.
    benchmark::DoNotOptimize(sum);
    file_close(s);
  }
  state.SetBytesProcessed(static_cast<int64_t>(total));
}

void zlib_gzgetc_bytes(benchmark::State& state) {
  size_t total = 0;
  for (auto _ : state) {
    gzFile in = gzopen(gzip_path.c_str(), "rb");
    unsigned sum = 0;
    for (int c; (c = gzgetc(in)) >= 0; ++total) sum += static_cast<unsigned>(c);
    benchmark::DoNotOptimize(sum);
    gzclose(in);
  }
  state.SetBytesProcessed(static_cast<int64_t>(total));
}

// Both block readers get the same buffer sizes, so their results pair up.
BENCHMARK(stream_blocks)->Arg(1024)->Arg(65536)->Unit(benchmark::kMillisecond);
BENCHMARK(zlib_gzread_blocks)->Arg(1024)->Arg(65536)->Unit(benchmark::kMillisecond);
BENCHMARK(stream_bytes)->Unit(benchmark::kMillisecond);
BENCHMARK(zlib_gzgetc_bytes)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench_main_in_scratch_folder(argc, argv, "gzip", &folder, make_file); }
