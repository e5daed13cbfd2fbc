// Race timing on gate steps: laps, lap times, the finish, the off-course test, the running order and the final
// results with their cut-track penalties.
#include "race/race_timing.h"

#include <algorithm>
#include <cmath>

#include "base/array.h"
#include "bike/bike_record.h"
#include "race/race_state.h"
#include "shell/shell_services.h"
#include "track/timing_gates.h"

namespace {

// Keeps per rider a passed-step count and a tick for each step, and derives laps, lap times,
// places, finishes and penalties from them. Steps number the gate sequence unrolled over the laps,
// so most functions first turn a step into a lap or back. The running order is rebuilt from the
// slots, and its first row then decides when the final lap is set and when the others finish. Once
// every row is done, penalised copies of the rows become the final results, and further updates do
// nothing.
constexpr int32_t MAX_GATE_RECORD = 65536;  // steps a gate record may ever reach

// A step outside the record and a missed step both read as -1, so callers need a single test. The
// index is 64-bit so that lap_end_step's result arrives without narrowing.
int32_t tick_at(const bike_record* b, int64_t k) {
  if (k < 0 || k >= b->gate_ticks.count) return -1;
  return static_cast<const int32_t*>(b->gate_ticks.data)[k];
}

// Completed laps of a passed-step count.
int32_t laps_of(int32_t passed) {
  if (!race_has_gates() || passed < first_lap_steps) return 0;
  if (normal_lap_steps <= 0) return 1;
  // With 5 first-lap steps and 4 per normal lap, 13 passed steps give (13 - 5) / 4 + 1 = 3 laps.
  return (passed - first_lap_steps) / normal_lap_steps + 1;
}

int32_t switch_points_in(int32_t from, int32_t count) {
  int32_t n = 0;
  for (int32_t i = 0; i < count; ++i)
    if (gate_sequence[from + i] < AI_SWITCH_OFFSET) ++n;
  return n;
}

result_row row_of(int32_t slot) {
  const bike_record* b = rider_slots[slot];
  const int32_t p = b->gates_passed;
  // The tick is that of the last passed step, and 0 before the first; it breaks ties between
  // riders with equal step counts.
  return {slot, p, p > 0 ? tick_at(b, p - 1) : 0};
}

// Sorts rows into the running order. The order is total (no two rows share a slot), so any sort gives the one
// answer; std::sort gives it in a fraction of the comparisons and moves of a byte-wise heap sort.
void sort_rows(result_row* rows, int32_t n) {
  std::sort(rows, rows + n, [](const result_row& a, const result_row& b) { return compare_results(&a, &b) < 0; });
}

int32_t fill_rows(result_row* rows) {
  int32_t n = 0;
  for (int32_t s = 0; s < MAX_RIDERS; ++s)
    if (rider_slots[s]) rows[n++] = row_of(s);
  return n;
}

// Online, a rider other than our own that has sent no state for a second.
bool silent(int32_t slot) {
  return race_online() && slot != net_client.own_slot &&
         int64_t(sim_tick) - newest_state_tick[slot] >= SILENT_TICKS;
}

// Not a pure test: rider_has_finished may latch the rider's finished flag here.
bool row_done(const result_row& row) {
  bike_record* b = rider_slots[row.slot];
  if (rider_has_finished(b)) return true;
  if (!race_online()) return false;
  if (row.slot != net_client.own_slot) return silent(row.slot);
  return net_client.own_start_gate == NO_SLOT;  // a spectator's own place holds nobody back
}

// The best lap among laps 2.. of the rider: lowest non-zero time, earliest on ties; 0 when none.
int32_t best_lap_of(const bike_record* b, float* seconds) {
  int32_t best = 0;
  float best_time = 0;
  const int32_t d = rider_laps_completed(b);
  for (int32_t n = 2; n <= d; ++n) {
    const float t = rider_lap_time(b, n);
    // A lap with a missing tick has time 0 and is skipped; the strict comparison keeps the earlier
    // of two equal laps.
    if (t > 0 && (best == 0 || t < best_time)) best = n, best_time = t;
  }
  *seconds = best_time;
  return best;
}

// Ticks the rider's lap n took (end tick - start tick); -1 when a tick is missing.
int64_t lap_ticks(const bike_record* b, int32_t n) {
  const int32_t end = tick_at(b, lap_end_step(n));
  // A lap starts at the tick of the line that ended the lap before it; only the first is measured
  // from the race start.
  const int32_t start = n <= 1 ? race_start_tick : tick_at(b, lap_end_step(n - 1));
  if (end < 0 || start < 0) return -1;
  return int64_t(end) - start;
}

// The cut-track penalty of a rider over its first `passed` steps: every stretch over missed steps ridden faster
// than the field's mean plus a second is charged the difference.
int64_t cut_track_penalty(const bike_record* b, int32_t passed) {
  int64_t q = 0, t0 = 0;
  int32_t missed = 0;
  for (int32_t s = 0; s < passed; ++s) {
    const int32_t t = tick_at(b, s);
    if (t < 0) {
      ++missed;
      continue;
    }
    if (missed > 0) {
      // The mean is taken between the recorded steps on both sides of the gap. If step 4 came at
      // 1000, step 5 was missed and step 6 came at 1150, a mean of 200 charges 200 +
      // TICKS_PER_SECOND - 150 ticks.
      const int64_t allowed = int64_t(race_average_gap_ticks(s - missed - 1, s)) + TICKS_PER_SECOND;
      if (t - t0 < allowed) q += allowed - (t - t0);
    }
    t0 = t;
    missed = 0;
  }
  return q;
}

void make_final_results() {
  final_result_count = fill_rows(final_results);
  for (int32_t i = 0; i < final_result_count; ++i) {
    result_row& row = final_results[i];
    const bike_record* b = rider_slots[row.slot];
    int64_t q = cut_track_penalty(b, row.gates_passed);
    float seconds;
    const int32_t best = best_lap_of(b, &seconds);
    // With 12 first-lap steps, 10 per normal lap, 35 passed, a best lap of 3000 ticks and a
    // penalty of 7000, two laps go: the row drops to 15 steps and the remaining 1000 are added to
    // its tick. Only the row changes, never the bike's record.
    if (best > 0 && normal_lap_steps > 0) {
      const int64_t lap = lap_ticks(b, best);
      // A penalty larger than the best lap costs whole laps, never the first lap.
      while (lap >= 0 && lap < q && row.gates_passed - normal_lap_steps >= first_lap_steps) {
        row.gates_passed -= normal_lap_steps;
        q -= lap;
      }
    }
    row.tick = int32_t(row.tick + q);
  }
  // Penalties can change the places, so the rows are sorted again before the winner is looked up
  // for the results file.
  sort_rows(final_results, final_result_count);
  if (final_result_count > 0 && rider_has_finished(rider_slots[final_results[0].slot])) race_write_results_file();
  results_final = 1;
  series_finish_event();
}

}  // namespace

bool race_has_gates() {
  return gate_sequence && timing_gate_count > 0 && first_lap_steps + normal_lap_steps > 0;
}

int32_t step_entry(int32_t k) {
  if (!race_has_gates() || k < 0) return -1;
  if (k < first_lap_steps) return gate_sequence[k];
  if (normal_lap_steps <= 0) return -1;
  // With 5 first-lap steps and 4 per normal lap, step 10 reads entry 5 + 5 % 4 = 6.
  return gate_sequence[first_lap_steps + (k - first_lap_steps) % normal_lap_steps];
}

int32_t step_gate(int32_t k) {
  const int32_t e = step_entry(k);
  return e >= AI_SWITCH_OFFSET ? e - AI_SWITCH_OFFSET : e;
}

bool step_is_switch_point(int32_t k) {
  const int32_t e = step_entry(k);
  return e >= 0 && e < AI_SWITCH_OFFSET;
}

// With the same 5 and 4, lap 3 ends at step 4 + 2 * 4 = 12, for which step_ends_lap holds.
int64_t lap_end_step(int64_t n) { return first_lap_steps - 1 + (n - 1) * int64_t(normal_lap_steps); }

bool step_ends_lap(int32_t k) {
  const int32_t after = k + 1 - first_lap_steps;
  if (after < 0) return false;
  if (normal_lap_steps <= 0) return after == 0;
  return after % normal_lap_steps == 0;
}

int32_t step_group(int32_t k) {
  if (k < first_lap_steps) return 0;
  if (normal_lap_steps <= 0) return 1;
  return (k - first_lap_steps) / normal_lap_steps + 1;
}

int32_t rider_gates_passed(const bike_record* bike) { return bike->gates_passed; }

int32_t rider_gate_time(const bike_record* bike, int32_t k) { return tick_at(bike, k); }

void rider_set_gate_time(bike_record* bike, int32_t k, int32_t tick) {
  // With 5 first-lap steps, 4 per normal lap and 3 race laps the reach is 5 + 4 * 6 = 29, so steps
  // 0 to 28 are accepted. This bounds how far the fill below can grow the record.
  const int64_t reach = std::min<int64_t>(
      int64_t(first_lap_steps) + int64_t(normal_lap_steps) * (int64_t(race_laps) + 3), MAX_GATE_RECORD);
  if (k < 0 || k >= reach) return;
  const int32_t missed = -1;
  // Steps skipped on the way to k are filled with -1, so they read as missed. If an append fails,
  // the tick is dropped.
  while (bike->gate_ticks.count < k + 1)
    if (!array_append(&bike->gate_ticks, &missed)) return;
  static_cast<int32_t*>(bike->gate_ticks.data)[k] = tick;
}

// Sets the passed count to n even when that raises it, but only ever shortens the record; steps
// without an entry read as missed. Going back below the current count also takes back the finish.
void rider_truncate_gates(bike_record* bike, int32_t n) {
  if (n < 0) n = 0;
  if (n < bike->gates_passed) bike->finished = 0;
  if (n < bike->gate_ticks.count) bike->gate_ticks.count = n;
  bike->gates_passed = n;
  bike->touchdown_state = 0;
}

int32_t rider_laps_completed(const bike_record* bike) { return laps_of(bike->gates_passed); }

int32_t rider_step_in_lap(const bike_record* bike) {
  if (!race_has_gates()) return 0;
  const int32_t p = bike->gates_passed;
  if (p < first_lap_steps) return p;
  if (normal_lap_steps <= 0) return p;
  // Counts from 1 in normal laps: with 5 and 4, passed counts 5 to 8 give 1 to 4, and 9 gives 1
  // again.
  return (p - first_lap_steps) % normal_lap_steps + 1;
}

float rider_lap_time(const bike_record* bike, int32_t n) {
  if (!race_has_gates()) return 0;
  const int32_t d = rider_laps_completed(bike);
  if (n < 0) n = d;
  if (n <= 0 || n > d) return 0;
  const int64_t t = lap_ticks(bike, n);
  return t < 0 ? 0.0f : float(double(t) * TICK_SECONDS);
}

int32_t count_switch_points(int32_t n) {
  if (n <= 0 || !race_has_gates()) return 0;
  if (n < first_lap_steps) return switch_points_in(0, n);
  int32_t count = switch_points_in(0, first_lap_steps);
  if (normal_lap_steps <= 0) return count;
  const int32_t rest = n - first_lap_steps;
  // Whole normal laps are multiplied and the started one counted by entry: with 5 and 4, n = 12
  // leaves 7, one full lap and the first 3 entries of the next.
  count += rest / normal_lap_steps * switch_points_in(first_lap_steps, normal_lap_steps);
  return count + switch_points_in(first_lap_steps, rest % normal_lap_steps);
}

int rider_has_finished(bike_record* bike) {
  if (bike->finished) return 1;
  if (race_result_count <= 0) return 0;
  const int64_t f = final_lap == 0 ? 0 : lap_end_step(final_lap);
  const result_row& lead = race_results[0];
  const bike_record* leader = rider_slots[lead.slot];
  if (!leader || lead.gates_passed <= f) return 0;
  const int32_t lead_tick = tick_at(leader, f);
  if (lead_tick == -1) return 0;
  const int32_t d = rider_laps_completed(bike);
  const int32_t own = tick_at(bike, d > 0 ? lap_end_step(d) : 0);
  // A rider finishes with the first lap line he reaches at or after the leader's finishing tick.
  // If the leader finished at 9000, a last line at 8500 leaves him racing and one at 9200 finishes
  // him; a missed line, being -1, never does.
  if (own < lead_tick) return 0;
  bike->finished = 1;
  return 1;
}

int race_rider_touched_down(bike_record* bike) { return bike && bike->touchdown_state != 0 && !bike->finished; }

// Times the rider from his latest recorded step among the three before k, or the race start, to
// his first recorded step from k on, or now. The yardstick is the first rider in the running order
// with ticks for both k - 1 and k; without one the answer is 0, as it is for step 0.
int rider_off_course(const bike_record* bike, int32_t k) {
  int64_t b = race_start_tick;
  for (int32_t j = k - 1; j >= k - 3 && j >= 0; --j)
    if (tick_at(bike, j) >= 0) {
      b = tick_at(bike, j);
      break;
    }
  int64_t e = sim_tick;
  for (int32_t j = k < 0 ? 0 : k; j < bike->gates_passed; ++j)
    if (tick_at(bike, j) >= 0) {
      e = tick_at(bike, j);
      break;
    }
  for (int32_t i = 0; i < race_result_count; ++i) {
    const bike_record* other = rider_slots[race_results[i].slot];
    if (!other) continue;
    if (other->gates_passed <= k) return 0;
    const int32_t t0 = tick_at(other, k - 1), t1 = tick_at(other, k);
    if (t0 < 0 || t1 < 0) continue;
    const double r = double(t1 - t0);
    return double(e - b) * TICK_SECONDS >= r * TICK_SECONDS * off_course_scale + off_course_bias;
  }
  return 0;
}

int32_t compare_results(const void* a, const void* b) {
  const result_row& x = *static_cast<const result_row*>(a);
  const result_row& y = *static_cast<const result_row*>(b);
  if (x.gates_passed != y.gates_passed) return y.gates_passed - x.gates_passed;
  if (x.tick != y.tick) return x.tick < y.tick ? -1 : 1;
  return x.slot - y.slot;
}

int32_t race_average_gap_ticks(int32_t a, int32_t b) {
  int64_t sum = 0, n = 0;
  for (int32_t s = 0; s < MAX_RIDERS; ++s) {
    const bike_record* r = rider_slots[s];
    if (!r) continue;
    const int32_t t0 = a < 0 ? race_start_tick : tick_at(r, a), t1 = tick_at(r, b);
    if (t0 < 0 || t1 < 0) continue;
    sum += int64_t(t1) - t0;
    ++n;
  }
  // With no rider to measure the mean is 0, which leaves cut_track_penalty an allowance of just
  // one second.
  return n ? int32_t(sum / n) : 0;
}

void race_update_results() {
  if (results_final) return;
  race_result_count = fill_rows(race_results);
  // Must come before the finish tests below, which read the leader from the first row.
  sort_rows(race_results, race_result_count);
  if (race_result_count == 0) return;

  const int32_t leader_laps = laps_of(race_results[0].gates_passed);
  if (half_distance_lap == NOT_SET_LAP && sim_tick >= race_length_ticks / 2) half_distance_lap = leader_laps + 1;
  if (sim_tick >= race_length_ticks) {
    if (final_lap == NOT_SET_LAP) {
      // With the leader on 2 completed laps and race_laps 2, the final lap is 5: the lap under way
      // and two more.
      final_lap = leader_laps + race_laps + 1;
    } else {
      // Someone completed the lap before the time ran out: the race goes on one lap further.
      const int32_t m = final_lap - race_laps;
      const int64_t s = m == 0 ? 0 : lap_end_step(m);
      for (int32_t i = 0; i < race_result_count; ++i) {
        const int32_t t = tick_at(rider_slots[race_results[i].slot], s);
        // Missed steps read -1 and fail the first test. One call adds at most one lap; the next
        // call then tests the following lap line.
        if (t > 0 && t < race_length_ticks) {
          ++final_lap;
          break;
        }
      }
    }
  }
  for (int32_t i = 0; i < race_result_count; ++i)
    if (!row_done(race_results[i])) return;
  make_final_results();
}
