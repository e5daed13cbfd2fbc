// Scanning a large text of floating values with our stream scanf beside the C library's strtod loop on the same text.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "base/stream.h"
#include "base/stream_scanf.h"

namespace {

// Times two ways of parsing the same text into floats: repeated stream_scanf calls on a stream
// over memory, and strtod stepping along a C string. float_text generates the text on its first
// call, so the benchmark that runs first builds it before its timed loop. Both add up the values
// as float, keep the sum alive with DoNotOptimize and report values and bytes per second.
constexpr size_t TEXT_BYTES = 8u << 20;
constexpr int VALUES_PER_LINE = 8;  // like a model's vertex lines: position, normal, texture coordinates

// Lines of signed values with 1 to 6 decimals and now and then an exponent, blank-separated.
const std::string& float_text() {
  static const std::string text = [] {
    std::string t;
    // A fixed non-zero seed gives the same text on each run; the xorshift below would stay at zero
    // if it began there.
    uint32_t x = 2463534242u;
    char value[40];
    while (t.size() < TEXT_BYTES) {
      for (int i = 0; i < VALUES_PER_LINE; ++i) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        int decimals = 1 + static_cast<int>(x % 6);
        // The top 24 bits over 2^24 lie in [0, 1), so v lies in [-100, 100): 0.75 gives 50.
        double v = (static_cast<double>(x >> 8) / 16777216.0 - 0.5) * 200.0;
        if (x % 17 == 0)
          std::snprintf(value, sizeof value, "%.*e", decimals, v);
        else
          std::snprintf(value, sizeof value, "%.*f", decimals, v);
        t += value;
        t += i + 1 < VALUES_PER_LINE ? ' ' : '\n';
      }
    }
    return t;
  }();
  return text;
}

void stream_scanf_floats(benchmark::State& state) {
  // A copy, since fmemopen takes a pointer to non-const memory.
  std::string bytes = float_text();
  auto record = std::make_unique<stream>();
  size_t values = 0;
  for (auto _ : state) {
    FILE* f = fmemopen(bytes.data(), bytes.size(), "rb");
    stream* s = record.get();
    if (!f || !stream_attach(s, f, 0, STREAM_WHOLE_FILE, 0, 0)) {
      state.SkipWithError("cannot open the memory stream");
      return;
    }
    float sum = 0, v;
    while (stream_scanf(s, "%f", &v) == 1) sum += v, ++values;
    benchmark::DoNotOptimize(sum);
    stream_close(s);
  }
  state.SetItemsProcessed(static_cast<int64_t>(values));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

void strtod_loop(benchmark::State& state) {
  const std::string& text = float_text();
  size_t values = 0;
  for (auto _ : state) {
    const char* p = text.c_str();
    float sum = 0;
    for (char* end;; p = end) {
      double v = std::strtod(p, &end);
      // strtod skips blanks and line ends itself and leaves end at p when no number follows, here
      // at the terminating null.
      if (end == p) break;
      sum += static_cast<float>(v), ++values;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<int64_t>(values));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

BENCHMARK(stream_scanf_floats)->Unit(benchmark::kMillisecond);
BENCHMARK(strtod_loop)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
