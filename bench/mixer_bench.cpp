// Mixing sixteen looping voices at 44100 Hz, one block of 1/64 s at a time, with the game's integer mixer beside a
// plain float mixing loop; the cpu_per_audio_s counter is the time spent mixing one second of audio, so the
// fraction of real time the mixing takes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "platform/quav_mixer.h"

namespace {

constexpr int32_t RATE = 44100;
constexpr int32_t FRAMES = RATE / 64;
constexpr int VOICES = 16;
constexpr int32_t BYTES = 32768;

// The engine-like voices: one waveform, each voice at its own rate, volume and pan.
struct voice_setup {
  int32_t rate, volume, pan;
};

std::vector<uint8_t> waveform() {
  std::vector<uint8_t> data(BYTES);
  for (int32_t i = 0; i < BYTES; ++i)
    data[i] = static_cast<uint8_t>(std::lround(127.0 + 100.0 * std::sin(i * 0.05) + 20.0 * std::sin(i * 0.31)));
  return data;
}

std::vector<voice_setup> voice_setups() {
  std::vector<voice_setup> v;
  for (int i = 0; i < VOICES; ++i) v.push_back({11025 + i * 6000, 8000 + i * 1500, -30000 + i * 4000});
  return v;
}

void set_cpu_per_audio_s(benchmark::State& state) {
  state.counters["cpu_per_audio_s"] = benchmark::Counter(static_cast<double>(state.iterations()) * FRAMES / RATE,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_QuavMixer16Voices(benchmark::State& state) {
  std::vector<int32_t> left(FRAMES), right(FRAMES);
  std::vector<uint8_t> out(2 * FRAMES);
  quav_mixer mixer{out.data(), left.data(), right.data(), 2 * VOICES, 1, RATE, FRAMES, 0};
  std::vector<uint8_t> data = waveform();
  std::vector<quav_sound*> sounds;
  for (const voice_setup& v : voice_setups()) {
    quav_sound* s = quav_mixer_sound_create(&mixer, BYTES, data.data(), 0);
    quav_mixer_sound_set_loop(s, 1);
    quav_mixer_sound_set_rate(s, v.rate);
    quav_mixer_sound_set_volume(s, v.volume);
    quav_mixer_sound_set_pan(s, v.pan);
    quav_mixer_sound_play(s);
    sounds.push_back(s);
  }
  for (auto _ : state) {
    quav_mix_block(&mixer);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  set_cpu_per_audio_s(state);
  for (quav_sound* s : sounds) quav_mixer_sound_free(s);
}
BENCHMARK(BM_QuavMixer16Voices);

// The obvious float mixer: a position and step per voice, a gain per side, a multiply-add per sample and side.
void BM_PlainFloatMixer16Voices(benchmark::State& state) {
  struct float_voice {
    double position, step;
    float left_gain, right_gain;
  };
  std::vector<uint8_t> data = waveform();
  std::vector<float_voice> voices;
  for (const voice_setup& v : voice_setups()) {
    float volume = v.volume / 32767.0f, right = (v.pan + 32768) / 65535.0f;
    voices.push_back({0.0, static_cast<double>(v.rate) / RATE, volume * (1.0f - right), volume * right});
  }
  std::vector<float> left(FRAMES), right(FRAMES);
  std::vector<uint8_t> out(2 * FRAMES);
  for (auto _ : state) {
    std::fill(left.begin(), left.end(), 0.0f);
    std::fill(right.begin(), right.end(), 0.0f);
    for (float_voice& v : voices) {
      for (int32_t i = 0; i < FRAMES; ++i) {
        float s = static_cast<float>(data[static_cast<size_t>(v.position)]) - 128.0f;
        left[i] += s * v.left_gain;
        right[i] += s * v.right_gain;
        v.position += v.step;
        if (v.position >= BYTES) v.position -= BYTES;
      }
    }
    for (int32_t i = 0; i < FRAMES; ++i) {
      float l = std::fmin(std::fmax(left[i], -128.0f), 127.0f), r = std::fmin(std::fmax(right[i], -128.0f), 127.0f);
      out[2 * i] = static_cast<uint8_t>(static_cast<int>(l) + 128);
      out[2 * i + 1] = static_cast<uint8_t>(static_cast<int>(r) + 128);
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  set_cpu_per_audio_s(state);
}
BENCHMARK(BM_PlainFloatMixer16Voices);

}  // namespace

BENCHMARK_MAIN();
