// The small rules the HUD panels share: texts from outside cut clean, the riders' names from the server, gaps between result rows, laps of a step
// count and best laps.
#include "scene/hud_text.h"

#include <algorithm>

#include "graphics/font.h"
#include "race/race_timing.h"
#include "shell/shell_services.h"
#include "track/timing_gates.h"

// Supplies the panels with display texts and race figures, keeping no state: the client, the rider
// table and the result rows are read at each call. hud_rider_name hands out the name as received,
// so it must pass through hud_clean_text before it is drawn. Gaps are worked out in ticks and
// turned into seconds last.
void hud_clean_text(char* out, size_t capacity, const char* text, size_t field) {
  if (!out || capacity == 0) return;
  size_t n = 0;
  const size_t limit = std::min(field, capacity - 1);
  for (const char* p = text ? text : ""; *p && n < limit;) {
    if (*p == '\033') {  // a whole escape sequence, as the text drawing reads it
      p = text_skip_escape(p);
      continue;
    }
    const unsigned char c = static_cast<unsigned char>(*p++);
    // The unsigned type matters: with a signed char, bytes from 0x80 on would count as below 0x20
    // and be dropped.
    if (c < 0x20 || c == 0x7f) continue;
    out[n++] = char(c);
  }
  out[n] = 0;
}

const char* hud_rider_name(int32_t slot) {
  if (net_client.socket == -1 || slot < 0 || slot >= MAX_RIDERS) return nullptr;
  const char* name = net_client.riders[slot].name;
  return name && *name ? name : nullptr;
}

const char* hud_name_line(int32_t slot) { return slot == net_client.own_slot ? nullptr : hud_rider_name(slot); }

int32_t hud_gap_ticks(const result_row& ahead, const result_row& row) {
  if (ahead.slot < 0 || ahead.slot >= MAX_RIDERS || row.slot < 0 || row.slot >= MAX_RIDERS) return 0;
  int64_t a, b;
  if (ahead.gates_passed == row.gates_passed) {
    a = ahead.tick, b = row.tick;
  } else {
    const bike_record* ra = rider_slots[ahead.slot];
    const bike_record* rb = rider_slots[row.slot];
    if (!ra || !rb) return 0;
    int32_t m = std::min(ahead.gates_passed, row.gates_passed);
    // Steps count from 0, so with 12 and 10 gates passed the last one shared is step 9.
    a = rider_gate_time(ra, m - 1), b = rider_gate_time(rb, m - 1);
  }
  if (a <= 0 || b <= 0) return 0;
  return int32_t(std::clamp<int64_t>(a - b, INT32_MIN, INT32_MAX));
}

float hud_gap_seconds(const result_row& ahead, const result_row& row) {
  return float(hud_gap_ticks(ahead, row)) * TICK_SECONDS;
}

int32_t hud_lap_of_steps(int32_t steps) {
  if (steps < first_lap_steps) return 0;
  if (normal_lap_steps <= 0) return 1;
  // With 8 first-lap steps and 10 a lap after that, 17 steps give 1 and 18 give 2.
  return (steps - first_lap_steps) / normal_lap_steps + 1;
}

float hud_best_lap(const bike_record* bike, int32_t* lap) {
  float best = 0;
  int32_t best_lap = 0;
  int32_t laps = bike ? rider_laps_completed(bike) : 0;
  // Lap 1 is skipped because its step count, first_lap_steps, is separate from that of a normal
  // lap.
  for (int32_t k = 2; k <= laps; ++k) {
    float t = rider_lap_time(bike, k);
    if (t > 0 && (best == 0 || t < best)) best = t, best_lap = k;
  }
  if (lap) *lap = best_lap;
  return best;
}
