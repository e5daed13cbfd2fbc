// The results file "@results.txt": the race, one line per finished rider, then every finished rider's step times.
#include <cmath>
#include <ctime>

#include "base/stream.h"
#include "bike/bike_identity.h"
#include "bike/bike_record.h"
#include "race/race_state.h"
#include "race/race_timing.h"
#include "terrain/terrain_files.h"

namespace {

// Writes a race's results as text with "\r\n" line ends. race_write_results_file goes through
// final_results twice: write_rider_line gives each finished rider a summary row, then
// write_step_times gives each one its block of step times. Times are counted from race_start_tick,
// not from tick 0.
constexpr const char* RESULTS_NAME = "@results.txt";

// Milliseconds as "m:ss.mmm" with the minutes right-aligned in three places.
void put_time(stream* f, int64_t ms) {
  if (ms < 0) ms = 0;
  stream_printf(f, "%3d:%02d.%03d", int(ms / 1000 / 60), int(ms / 1000 % 60), int(ms % 1000));
}

// The first lap has its own step count: with first_lap_steps 5 and normal_lap_steps 8, 4 gates
// give 0 laps, 12 give 1 and 13 give 2. A normal_lap_steps of 0 must not reach the division, so
// the count then stays at 1.
int32_t laps_of_gates(int32_t gates) {
  if (gates < first_lap_steps) return 0;
  return normal_lap_steps > 0 ? (gates - first_lap_steps) / normal_lap_steps + 1 : 1;
}

void write_rider_line(stream* f, const result_row& row) {
  bike_record* b = rider_slots[row.slot];
  // 1000 ticks after the start are 7812.5 ms, rounded to 7813 and printed as 0:07.813.
  const int64_t total = std::llround(double(int64_t(row.tick) - race_start_tick) * TICK_SECONDS * 1000.0);
  stream_printf(f, "%4s | %12s | %4d | ", b->number, bike_name(b), laps_of_gates(row.gates_passed));
  put_time(f, total);
  stream_printf(f, " | ");
  int32_t best = 0;
  float best_time = 0;
  // Lap 1 is left out of the best lap. On a tie the earlier lap stays; best 0 means no timed lap
  // and prints a zero time.
  for (int32_t n = 2; n <= rider_laps_completed(b); ++n) {
    const float t = rider_lap_time(b, n);
    if (t > 0 && (best == 0 || t < best_time)) best = n, best_time = t;
  }
  stream_printf(f, "%4d | ", best);
  put_time(f, best ? std::llround(double(best_time) * 1000.0) : 0);
  stream_printf(f, "\r\n");
}

void write_step_times(stream* f, const bike_record* b) {
  const int32_t p = rider_gates_passed(b);
  stream_printf(f, "\r\n%d\r\n", p);
  for (int32_t s = 0; s < p; ++s) {
    const int32_t t = rider_gate_time(b, s);
    if (t < 0)
      stream_printf(f, "%8d", -1);
    else
      stream_printf(f, "%8.3f", double(int64_t(t) - race_start_tick) * TICK_SECONDS);
    // The test for the last step comes first, so step_group is not asked about a step after the
    // last one passed.
    const bool line_ends = s == p - 1 || step_group(s + 1) != step_group(s);
    stream_printf(f, line_ends ? "\r\n" : " ");
  }
}

}  // namespace

int race_write_results_file() {
  stream* f = file_open(RESULTS_NAME, "wb");  // written beside the old file, which it replaces at the close
  if (!f) return 0;
  stream_printf(f, "Time=%.2f|Laps=%d|Track=%s|Date=%ld\r\n", double(race_length_ticks) * TICK_SECONDS, race_laps,
                current_track_dir ? current_track_dir : "", long(std::time(nullptr)));
  stream_printf(f, "%4s | %12s | %4s | %10s | %4s | %10s\r\n", "No.", "Bike", "Laps", "Total Time", "BLap",
                "Best Time");
  for (int32_t i = 0; i < final_result_count; ++i)
    if (rider_slots[final_results[i].slot] && rider_slots[final_results[i].slot]->finished)
      write_rider_line(f, final_results[i]);
  for (int32_t i = 0; i < final_result_count; ++i) {
    const bike_record* b = rider_slots[final_results[i].slot];
    if (b && b->finished) write_step_times(f, b);
  }
  return file_close(f);
}
