// Points series: reading the series and standings files, recording an event from the race's results, meeting
// positions, championship standings and the line-up of the next event.
#include "race/series.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/file_index.h"
#include "base/heap_sort.h"
#include "base/intern.h"
#include "base/stream.h"
#include "base/stream_scanf.h"
#include "base/xmalloc.h"
#include "bike/bike_record.h"
#include "platform/quav_log.h"
#include "race/race_services.h"
#include "race/race_state.h"
#include "race/race_timing.h"
#include "track/timing_gates.h"
#include "track/track_list.h"

// Turns indexed series files and finished races into meeting positions, championship totals and
// start gates. Loading fills series_list, and each record's played count tells how many of its
// events hold results. Recording writes the results of the event at index played, raises the
// count, recomputes the meetings and saves the standings. Positions and totals are derived from
// those results and are not stored in the standings file. In the per-entrant tables, indices 0 to
// N-1 are the robots and N is the local rider.
series_record* series_list = nullptr;
int32_t series_count = 0;
int32_t selected_series = 0;
int32_t series_in_progress = -1;
int32_t event_in_progress = -1;

const int32_t series_gates_small[SERIES_SMALL_GATES] = {6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30, 32, 34};
// Starts at gate 10 and alternates outwards (9, 11, 8, 12) until gates 0 and 20 are used, then
// runs up to 39.
const int32_t series_gates_large[SERIES_LARGE_GATES] = {10, 9,  11, 8,  12, 7,  13, 6,  14, 5,  15, 4,  16, 3,
                                                        17, 2,  18, 1,  19, 0,  20, 21, 22, 23, 24, 25, 26, 27,
                                                        28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39};

namespace {

constexpr int32_t MAX_RACE_NUMBER = 9999999;  // the most a rider's number text (7 characters) can show
constexpr int32_t NO_GAP_TICKS = 60 * TICKS_PER_SECOND;
constexpr int32_t SLOT_LOCAL_KIND = 1;        // race start's slot kind of the local rider
// Robot number 7 becomes kind 1007, so no robot can collide with the local rider's kind 1.
constexpr int32_t SLOT_NUMBERED_ROBOT = 1000;  // + race number: the roster robot with that number

bool ends_with(const char* s, const char* tail) {
  // The length test must come first, or a short name would make s + n - m point before its start.
  const size_t n = std::strlen(s), m = std::strlen(tail);
  return n >= m && std::memcmp(s + n - m, tail, m) == 0;
}

// A double-quoted text (white space before it skipped), or else one word; at most SERIES_TEXT_BYTES - 1 bytes.
// 0 at the end of the stream, on an unclosed quote or a text too long.
int read_text(stream* s, char* out) {
  // Peeking leaves the first character of an unquoted word in the stream for stream_scanf to read.
  int c = stream_peekc(s);
  while (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
    stream_getc(s);
    c = stream_peekc(s);
  }
  if (c < 0) return 0;
  if (c != '"') return stream_scanf(s, "%1023s", out) == 1;
  stream_getc(s);
  int32_t n = 0;
  for (c = stream_getc(s); c != '"'; c = stream_getc(s)) {
    // Checked before storing, so one byte stays free for the end byte. Empty quotes are accepted
    // as an empty text.
    if (c < 0 || n >= SERIES_TEXT_BYTES - 1) return 0;
    out[n++] = char(c);
  }
  out[n] = 0;
  return 1;
}

int read_int(stream* s, int32_t* v) { return stream_scanf(s, "%d", v) == 1; }

int32_t track_index(const char* folder) {
  for (int32_t i = 0; i < track_list.count; ++i)
    if (track_list.folders[i] && std::strcmp(track_list.folders[i], folder) == 0) return i;
  return -1;
}

// The order is title, track folder, minutes and laps, then two full tables of SERIES_TABLE values.
// The title is interned before the next read because both texts share one buffer. An unknown track
// fails the event, and with it the whole series.
int read_event(stream* s, series_event* ev) {
  char text[SERIES_TEXT_BYTES];
  if (!read_text(s, text)) return 0;
  ev->title = intern_string(text);
  if (!read_text(s, text)) return 0;
  ev->track = track_index(text);
  if (ev->track < 0) return 0;
  if (verbose_level >= 1) quav_log("  event %s (%s)\n", text, ev->title);
  if (stream_scanf(s, "%d %d", &ev->minutes, &ev->laps) != 2) return 0;
  for (int32_t& p : ev->finish_points)
    if (!read_int(s, &p)) return 0;
  for (int32_t& p : ev->meeting_points)
    if (!read_int(s, &p)) return 0;
  if (verbose_level >= 1) quav_log("  event %s (%s)\n", text, ev->title);
  return 1;
}

// The cut-track penalty of the local rider over its passed steps, against the field's mean gaps.
int64_t local_penalty(const bike_record* b) {
  int64_t penalty = 0, previous = race_start_tick;
  int32_t missing = 0;
  const int32_t passed = rider_gates_passed(b);
  for (int32_t i = 0; i < passed; ++i) {
    const int32_t t = rider_gate_time(b, i);
    if (t < 0) {
      ++missing;
      continue;
    }
    if (missing > 0) {
      // With step 3 at tick 1000, steps 4 and 5 untimed and step 6 at 1300, missing is 2 and the
      // mean gap is taken from step 3 to 6. If that is 500, the allowance is 628 and the penalty
      // 328. When the very first steps are missing, the start index becomes -1, which matches
      // previous still being the gate drop.
      const int64_t allowance = int64_t(series_average_gap_ticks(i - missing - 1, i)) + TICKS_PER_SECOND;
      if (allowance > t - previous) penalty += allowance - (t - previous);
    }
    previous = t;
    missing = 0;
  }
  return penalty;
}

// A rider's ticks from step a (-1: the gate drop) to step z when both are known and every step between has a time.
bool stretch(const bike_record* b, int32_t passed, int64_t a, int64_t z, int64_t* ticks) {
  if (z >= passed || z < 0) return false;
  const int64_t start = a < 0 ? race_start_tick : rider_gate_time(b, int32_t(a));
  const int64_t end = rider_gate_time(b, int32_t(z));
  if (start < 0 || end < 0) return false;
  // The ends were checked above, so only the steps strictly between them are tested. One untimed
  // step rejects the stretch, which keeps cut laps out of the mean.
  for (int64_t k = a + 1; k < z; ++k)
    if (k >= 0 && rider_gate_time(b, int32_t(k)) < 0) return false;
  *ticks = end - start;
  return *ticks >= 0;
}

struct standings_row {
  int64_t total;
  int32_t last_position;  // position in the last played meeting, 0 for every row when none was played
  int32_t entrant;
};

// Compares instead of subtracting the totals, since a 64-bit difference may not fit the int
// result. The entrant index settles the remaining ties, so the order does not depend on the sort
// being stable.
int32_t compare_standings(const void* a, const void* b) {
  const standings_row& x = *static_cast<const standings_row*>(a);
  const standings_row& y = *static_cast<const standings_row*>(b);
  if (x.total != y.total) return x.total > y.total ? -1 : 1;
  if (x.last_position != y.last_position) return x.last_position < y.last_position ? -1 : 1;
  return x.entrant - y.entrant;
}

}  // namespace

int series_read(stream* s, const char* index_name, series_record* out) {
  *out = {};
  char text[SERIES_TEXT_BYTES];
  if (!read_text(s, text)) return 0;
  out->title = intern_string(text);
  if (verbose_level >= 1) quav_log("series %s (%s)\n", index_name, out->title);
  int32_t n = 0;
  if (stream_scanf(s, "%d %1023s", &n, text) != 2 || n < 0 || n > SERIES_MAX_ENTRANTS) return 0;
  out->entrant_count = n;
  // Any word other than the two tested counts as 2.
  out->skill = std::strcmp(text, "Novice") == 0 ? 0 : std::strcmp(text, "Amateur") == 0 ? 1 : 2;
  for (int32_t i = 0; i < n; ++i)
    if (!read_int(s, &out->entrants[i]) || out->entrants[i] < 0 || out->entrants[i] > MAX_RACE_NUMBER) return 0;
  int32_t e = 0;
  if (!read_int(s, &e) || e < 0 || e > SERIES_MAX_EVENTS) return 0;
  series_event* events = nullptr;
  if (e > 0) {
    // The zero fill matters: the series file supplies no results or meeting orders for these
    // events.
    events = static_cast<series_event*>(std::calloc(size_t(e), sizeof(series_event)));
    if (!events) out_of_memory_stop();
  }
  for (int32_t i = 0; i < e; ++i)
    if (!read_event(s, &events[i])) {
      std::free(events);
      return 0;
    }
  // The events are attached only after all have been read, so the failure path above can free the
  // array without leaving a pointer to it in out.
  out->event_count = e;
  out->events = events;
  out->standings_path = intern_string((std::string("@") + index_name + "_standings").c_str());
  return 1;
}

void series_read_standings_from(series_record* s, stream* f) {
  s->played = 0;
  const int32_t n = s->entrant_count;
  // A whole row is collected before being copied, so an incomplete one leaves the event's results
  // untouched. N is at most 39, so N + 1 values fit.
  int32_t line[SERIES_TABLE];
  for (int32_t e = 0; f && e < s->event_count; ++e) {
    int32_t got = 0;
    while (got <= n && read_int(f, &line[got]) && line[got] >= 1 && line[got] <= n + 1) ++got;
    if (got <= n) break;
    // The file counts positions from 1 and memory from 0: with N = 2, "1 3 2" becomes 0, 2, 1. The
    // writer adds the 1 back.
    for (int32_t i = 0; i <= n; ++i) s->events[e].results[i] = line[i] - 1;
    ++s->played;
  }
  series_compute_meetings(s);
}

void series_read_standings(series_record* s) {
  stream* f = file_open(s->standings_path, "rb");
  series_read_standings_from(s, f);
  if (f) file_close(f);
}

int series_write_standings(const series_record* s) {
  stream* f = file_open(s->standings_path, "wb");
  if (!f) return 0;
  for (int32_t e = 0; e < s->played; ++e) {
    for (int32_t i = 0; i <= s->entrant_count; ++i) stream_printf(f, "%d ", s->events[e].results[i] + 1);
    stream_puts(f, "\n");
  }
  return file_close(f);
}

// Finishing points add up over consecutive events until one with a nonzero first meeting value
// closes the meeting. Only played events count, so played must be up to date before the call.
void series_compute_meetings(series_record* s) {
  const int32_t n = s->entrant_count;
  int64_t totals[SERIES_TABLE] = {};
  for (int32_t e = 0; e < s->event_count; ++e) std::fill_n(s->events[e].meeting_order, SERIES_TABLE, 0);
  for (int32_t e = 0; e < s->played; ++e) {
    series_event& ev = s->events[e];
    for (int32_t m = 0; m <= n; ++m) totals[m] += ev.finish_points[std::clamp(ev.results[m], 0, n)];
    if (ev.meeting_points[0] == 0) continue;
    bool placed[SERIES_TABLE] = {};
    // Each pass gives position p to the best entrant not yet placed. With points 25, 22, 20, a
    // first then a second and a second then a first both total 47, and the winner of the last
    // event is placed ahead. On a full tie the strict comparisons keep the lower index.
    for (int32_t p = 0; p <= n; ++p) {
      int32_t h = -1;
      for (int32_t m = 0; m <= n; ++m) {
        if (placed[m]) continue;
        if (h < 0 || totals[m] > totals[h] || (totals[m] == totals[h] && ev.results[m] < ev.results[h])) h = m;
      }
      ev.meeting_order[h] = p;
      placed[h] = true;
    }
    std::fill_n(totals, SERIES_TABLE, 0);  // the next meeting starts from an equal base
  }
}

int64_t series_total(const series_record* s, int32_t entrant) {
  int64_t total = 0;
  for (int32_t e = 0; e < s->played; ++e) {
    const series_event& ev = s->events[e];
    // Only closing events add points, looked up by meeting position. Finishing points count only
    // through the meeting order they produce.
    if (ev.meeting_points[0] != 0) total += ev.meeting_points[std::clamp(ev.meeting_order[entrant], 0, SERIES_TABLE - 1)];
  }
  return total;
}

int32_t series_last_played_meeting(const series_record* s) {
  for (int32_t e = s->played - 1; e >= 0; --e)
    if (s->events[e].meeting_points[0] != 0) return e;
  return -1;
}

void series_standings_order(const series_record* s, int32_t* order) {
  standings_row rows[SERIES_TABLE];
  const int32_t last = series_last_played_meeting(s);
  const int32_t count = s->entrant_count + 1;
  for (int32_t i = 0; i < count; ++i)
    rows[i] = {series_total(s, i), last < 0 ? 0 : s->events[last].meeting_order[i], i};
  heap_sort(rows, count, sizeof(standings_row), compare_standings);
  for (int32_t i = 0; i < count; ++i) order[i] = rows[i].entrant;
}

void series_record_event() {
  if (series_in_progress < 0) return;
  // The count must still equal the index noted at the start. If the series was changed or replaced
  // meanwhile, the result is dropped rather than stored under the wrong event.
  if (series_in_progress >= series_count || series_list[series_in_progress].played != event_in_progress ||
      event_in_progress >= series_list[series_in_progress].event_count) {
    series_in_progress = event_in_progress = -1;
    return;
  }
  series_record& s = series_list[series_in_progress];
  series_event& ev = s.events[s.played];
  const int32_t n = s.entrant_count;
  // Entrants without a qualifying row keep N, meaning not placed.
  std::fill_n(ev.results, SERIES_TABLE, n);
  bool placed[SERIES_TABLE] = {};
  // Advances only when a row is matched to an entrant, so outsiders leave no hole: rows of an
  // outsider, a robot and the local rider give the robot 0 and the local rider 1.
  int32_t next = 0;
  const bool final_rows = results_final != 0;
  const result_row* rows = final_rows ? final_results : race_results;
  const int32_t row_count = std::clamp(final_rows ? final_result_count : race_result_count, 0, MAX_RIDERS);
  char numbers[SERIES_TABLE][16];
  for (int32_t k = 0; k < n; ++k) std::snprintf(numbers[k], sizeof numbers[k], "%d", s.entrants[k]);
  for (int32_t r = 0; r < row_count; ++r) {
    const int32_t slot = rows[r].slot;
    if (slot < 0 || slot >= MAX_RIDERS || !rider_slots[slot]) continue;
    bike_record* b = rider_slots[slot];
    if (rider_control[slot] == CONTROL_LOCAL) {
      // The local rider takes its own row only; its number is never matched against the robots'.
      if (!placed[n] && (final_rows || (rider_has_finished(b) && local_penalty(b) == 0))) {
        ev.results[n] = next++;
        placed[n] = true;
      }
      continue;
    }
    for (int32_t k = 0; k < n; ++k)
      if (!placed[k] && std::strcmp(b->number, numbers[k]) == 0) {
        ev.results[k] = next++;
        placed[k] = true;
        break;
      }
  }
  // Must come before the recomputation, which covers only events below played.
  ++s.played;
  series_compute_meetings(&s);
  series_in_progress = event_in_progress = -1;
  series_write_standings(&s);
}

int32_t series_average_gap_ticks(int32_t from, int32_t to) {
  int64_t sum = 0, count = 0;
  for (int32_t r = 0; r < std::clamp(race_result_count, 0, MAX_RIDERS); ++r) {
    const int32_t slot = race_results[r].slot;
    if (slot < 0 || slot >= MAX_RIDERS || !rider_slots[slot]) continue;
    // When online without an own start gate, the local rider is left out of the field's mean.
    if (race_online() && net_client.own_start_gate == NO_SLOT && rider_control[slot] == CONTROL_LOCAL) continue;
    const bike_record* b = rider_slots[slot];
    const int32_t passed = rider_gates_passed(b);
    int64_t ticks = 0;
    // Steps of the first lap occur once per rider, so that exact stretch is measured. Later steps
    // repeat every lap and can be averaged over laps.
    if (from < first_lap_steps) {
      if (stretch(b, passed, from, to, &ticks)) sum += ticks, ++count;
      continue;
    }
    if (normal_lap_steps <= 0) continue;
    // Folds the stretch back to its earliest lap, then moves it on lap by lap. With 10 first-lap
    // steps and 12 per normal lap, 35 to 37 becomes 11 to 13, followed by 23 to 25 and 35 to 37.
    int64_t a = first_lap_steps + (int64_t(from) - first_lap_steps) % normal_lap_steps;
    int64_t z = a + (int64_t(to) - from);
    int64_t lap_total = 0, laps = 0;
    for (; z < passed; a += normal_lap_steps, z += normal_lap_steps)
      if (stretch(b, passed, a, z, &ticks)) lap_total += ticks, ++laps;
    // Averaging per rider first gives a rider with many laps the same weight as one with few.
    if (laps > 0 && lap_total / laps >= 0) sum += lap_total / laps, ++count;
  }
  return count ? int32_t(sum / count) : NO_GAP_TICKS;
}

int series_event_lineup(const series_record* s, int32_t slot_kinds[160]) {
  std::fill_n(slot_kinds, MAX_RIDERS, 0);
  if (s->played >= s->event_count) return 0;
  const int32_t n = s->entrant_count;
  // Without a previous result, robots take gates in entrant order and the local rider the one
  // after them.
  if (s->played == 0) {
    for (int32_t i = 0; i < n; ++i) slot_kinds[i] = SLOT_NUMBERED_ROBOT + s->entrants[i];
    slot_kinds[n] = SLOT_LOCAL_KIND;
    return 1;
  }
  const int32_t* previous = s->events[s->played - 1].results;
  // The small table has 15 gates, just enough for 14 robots and the local rider.
  const int32_t* table = n > 14 ? series_gates_large : series_gates_small;
  const int32_t gates = n > 14 ? SERIES_LARGE_GATES : SERIES_SMALL_GATES;
  int32_t next = 0;
  auto take = [&](int32_t kind) {
    if (next < gates) slot_kinds[table[next++]] = kind;
  };
  // The worst position chooses first. With N = 2 and previous results 0, 2, 1, the second robot
  // gets gate 6, the local rider gate 8 and the winning robot gate 10. Among equal positions,
  // robots go before the local rider.
  for (int32_t r = n; r >= 0; --r) {
    for (int32_t i = 0; i < n; ++i)
      if (std::min(previous[i], n) == r) take(SLOT_NUMBERED_ROBOT + s->entrants[i]);
    if (std::min(previous[n], n) == r) take(SLOT_LOCAL_KIND);
  }
  return 1;
}

int32_t series_event_length_ticks(const series_event* ev) {
  // Widened to 64 bits before multiplying, so a large minute count is clamped instead of
  // overflowing. Negative minutes give 0.
  const int64_t ticks = int64_t(ev->minutes) * 60 * TICKS_PER_SECOND;
  return int32_t(std::clamp<int64_t>(ticks, 0, INT32_MAX));
}

int series_load_files() {
  series_free_all();
  const char* const* names = file_list();
  int32_t room = 0;
  // This pass only sizes the array. Rejected files may leave spare room at its end, never gaps,
  // because series_count rises only on acceptance.
  for (int32_t i = 0; names && names[i]; ++i) room += ends_with(names[i], ".series");
  if (room > 0) {
    series_list = static_cast<series_record*>(std::calloc(size_t(room), sizeof(series_record)));
    if (!series_list) out_of_memory_stop();
  }
  for (int32_t i = 0; names && names[i] && series_count < room; ++i) {
    if (!ends_with(names[i], ".series")) continue;
    stream* f = file_open((std::string("@") + names[i]).c_str(), "rb");
    if (!f) continue;
    series_record r;
    const int ok = series_read(f, names[i], &r);
    file_close(f);
    if (!ok) continue;
    // Needs the entrant count, event count and standings path that series_read has just set.
    series_read_standings(&r);
    // The copy takes over the events array, which series_free_all later releases.
    series_list[series_count++] = r;
  }
  selected_series = 0;
  series_in_progress = event_in_progress = -1;
  return 1;
}

void series_free_all() {
  // The events must go before the list that holds their pointers.
  for (int32_t i = 0; i < series_count; ++i) std::free(series_list[i].events);
  std::free(series_list);
  series_list = nullptr;
  series_count = 0;
  selected_series = 0;
  series_in_progress = event_in_progress = -1;
}

void series_doors_install() { series_finish_event = series_record_event; }
