// Rewinding and skipping the demo being played: by file position (gate records cut back when going back), or
// forward by simulating every tick without dirt particles ("--accurate-skip").
#include <cmath>

#include "base/stream.h"
#include "bike/bike_record.h"
#include "bike/dirt_spray.h"
#include "race/demo_files.h"
#include "race/demo_read_ahead.h"
#include "race/race_state.h"
#include "race/race_step.h"
#include "race/race_timing.h"

namespace {

// Only a pure playback seeks: a demo playing, none being recorded, every rider replayed.
bool seekable() {
  if (!demo_playback.file || demo_recording) return false;
  for (int32_t s = 0; s < MAX_RIDERS; ++s)
    if (rider_slots[s] && rider_control[s] != CONTROL_REPLAYED) return false;
  return true;
}

void simulate_to(int64_t target) {
  const int32_t saved = roost_frequency;
  roost_frequency = 0;
  while (sim_tick < target) {
    const int32_t before = sim_tick;
    race_step();
    if (sim_tick == before) break;  // no physics world: the clock stands, so would the loop
  }
  roost_frequency = saved;
}

}  // namespace

void demo_seek_seconds(double seconds) {
  if (!seekable() || !std::isfinite(seconds)) return;
  if (demo_accurate_skip && seconds > 0) {
    simulate_to(std::llround(double(sim_tick) + seconds * TICKS_PER_SECOND));
    return;
  }
  // Frame f and f + 1 are read again so the riders stand at f + 1 with their velocities; the clock is f + 2.
  const double wanted = std::round(double(sim_tick) + seconds * TICKS_PER_SECOND - 2);
  const int64_t f = wanted < 0 ? 0 : wanted > 4e9 ? int64_t(4e9) : int64_t(wanted);
  const uint64_t offset = uint64_t(demo_header_bytes) +
                          uint64_t(f) * uint64_t(demo_playback.rider_count) * uint64_t(demo_playback.record_bytes);
  demo_ahead_drop();  // the ticks read ahead are those after the old place
  if (offset >= STREAM_WHOLE_FILE || !stream_seek(demo_playback.file, uint32_t(offset))) return;
  const int32_t n = int32_t(f + 2);
  if (n < sim_tick) {
    for (int32_t s = 0; s < MAX_RIDERS; ++s) {
      bike_record* b = rider_slots[s];
      if (!b) continue;
      while (b->gates_passed > 0) {
        const int32_t t = rider_gate_time(b, b->gates_passed - 1);
        if (t >= 0 && t <= n) break;
        rider_truncate_gates(b, b->gates_passed - 1);
        results_final = 0;
      }
    }
    race_update_results();
  }
  sim_tick = n;
  race_play_demo_frame();
  race_play_demo_frame();
}
