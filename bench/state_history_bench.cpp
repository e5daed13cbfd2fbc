// The remote riders' state history: a spectator's look-up of every slot 127 ticks back (a walk of the ring and an
// interpolation) and an exactly stored tick, beside the plain copy of each slot's newest frame.
#include <benchmark/benchmark.h>

#include <cstring>

#include "race/race_services.h"
#include "race/state_history.h"

namespace {

constexpr int32_t NEWEST_TICK = 10000;

// Every slot's ring full: a frame every fourth tick up to NEWEST_TICK.
void fill_rings() {
  state_history_reset();
  uint8_t frame[RIDER_STATE_FRAME_BYTES];
  for (int32_t s = 0; s < MAX_RIDERS; ++s)
    for (int32_t i = STATE_HISTORY_LENGTH - 1; i >= 0; --i) {
      for (int32_t b = 0; b < RIDER_STATE_FRAME_BYTES; ++b) frame[b] = uint8_t(s * 7 + i * 13 + b);
      state_history_append(s, NEWEST_TICK - 4 * i, frame);
    }
}

void BM_StateHistory_Spectator(benchmark::State& state) {
  fill_rings();
  uint8_t out[RIDER_STATE_FRAME_BYTES];
  for (auto _ : state) {
    for (int32_t s = 0; s < MAX_RIDERS; ++s) {
      bike_frame_at_tick(s, NEWEST_TICK - 127, out);
      benchmark::DoNotOptimize(out);
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * MAX_RIDERS);
}

void BM_StateHistory_ExactTick(benchmark::State& state) {
  fill_rings();
  uint8_t out[RIDER_STATE_FRAME_BYTES];
  for (auto _ : state) {
    for (int32_t s = 0; s < MAX_RIDERS; ++s) {
      bike_frame_at_tick(s, NEWEST_TICK - 128, out);
      benchmark::DoNotOptimize(out);
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * MAX_RIDERS);
}

// The peer: what showing the newest state of every slot costs at the least.
void BM_StateHistory_NewestCopy(benchmark::State& state) {
  fill_rings();
  uint8_t out[RIDER_STATE_FRAME_BYTES];
  for (auto _ : state) {
    for (int32_t s = 0; s < MAX_RIDERS; ++s) {
      std::memcpy(out, state_history[s].frames[state_history[s].head], sizeof out);
      benchmark::DoNotOptimize(out);
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * MAX_RIDERS);
}

BENCHMARK(BM_StateHistory_Spectator);
BENCHMARK(BM_StateHistory_ExactTick);
BENCHMARK(BM_StateHistory_NewestCopy);

}  // namespace

BENCHMARK_MAIN();
