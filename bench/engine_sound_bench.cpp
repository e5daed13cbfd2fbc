// Engine sound synthesis for one 60 Hz frame (735 samples an engine) of 1, 20 and 40 engines on the four-stroke
// set with its sixteen pipe bands, beside copying the same number of bytes. The cpu_per_real_s counter is the time
// spent on one second of frames: the share of one core the engine sounds take in real time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "scene/engine_sound.h"
#include "scene/engine_sound_description.h"

namespace {

constexpr int32_t FRAME_SAMPLES = SYNTH_RATE / 60;

void set_cpu_per_real_s(benchmark::State& state) {
  state.counters["cpu_per_real_s"] = benchmark::Counter(static_cast<double>(state.iterations()) / 60.0,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_EngineSoundSynthesis(benchmark::State& state) {
  const int engines = static_cast<int>(state.range(0));
  std::vector<std::unique_ptr<engine_sound>> sounds;
  for (int i = 0; i < engines; ++i) {
    sounds.push_back(std::make_unique<engine_sound>());
    engine_sound_setup(sounds.back().get(), nullptr, nullptr);  // no audio output: the synthesis alone
  }
  std::vector<uint8_t> bytes(FRAME_SAMPLES);
  int frame = 0;
  for (auto _ : state) {
    for (int i = 0; i < engines; ++i) {
      engine_sound* es = sounds[size_t(i)].get();
      // Each engine at its own speed, creeping up and down so that cycles keep changing.
      const float rpm = 2000.0f + 300.0f * float(i) + 50.0f * float(frame % 64);
      engine_sound_synthesise(es, FRAME_SAMPLES, rpm, 1.0f);
      engine_sound_bytes(es, FRAME_SAMPLES, bytes.data());
      benchmark::DoNotOptimize(bytes.data());
    }
    ++frame;
    benchmark::ClobberMemory();
  }
  set_cpu_per_real_s(state);
}
BENCHMARK(BM_EngineSoundSynthesis)->Arg(1)->Arg(20)->Arg(40);

// The peer: the same number of bytes copied into a sound-sized ring, engine by engine.
void BM_CopySameBytes(benchmark::State& state) {
  const int engines = static_cast<int>(state.range(0));
  std::vector<uint8_t> source(FRAME_SAMPLES, 127);
  std::vector<std::vector<uint8_t>> rings(static_cast<size_t>(engines));
  for (auto& ring : rings) ring.resize(ENGINE_SOUND_BUFFER_BYTES);
  int32_t at = 0;
  for (auto _ : state) {
    for (auto& ring : rings) {
      const int32_t first = std::min(FRAME_SAMPLES, ENGINE_SOUND_BUFFER_BYTES - at);
      std::memcpy(ring.data() + at, source.data(), size_t(first));
      std::memcpy(ring.data(), source.data() + first, size_t(FRAME_SAMPLES - first));
      benchmark::DoNotOptimize(ring.data());
    }
    at = (at + FRAME_SAMPLES) & (ENGINE_SOUND_BUFFER_BYTES - 1);
    benchmark::ClobberMemory();
  }
  set_cpu_per_real_s(state);
}
BENCHMARK(BM_CopySameBytes)->Arg(1)->Arg(20)->Arg(40);

}  // namespace

BENCHMARK_MAIN();
