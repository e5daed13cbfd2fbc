// Line learning at the gates: teachers' path samples and the lines learned from them, robots' tests and failures,
// and the fade of a finished robot's line.
#include "autopilot/line_learning.h"

#include <ode/ode.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "autopilot/autopilot_drive.h"
#include "autopilot/line_store.h"
#include "autopilot/robot_gates.h"
#include "base/array.h"
#include "base/xmalloc.h"
#include "bike/bike_crash.h"
#include "bike/bike_record.h"
#include "bike/ode_vec.h"
#include "platform/quav_log.h"
#include "race/race_services.h"
#include "track/timing_gates.h"

namespace {

// Only entries from 0 up to but not including AI_SWITCH_OFFSET count; a negative entry fails,
// which lets find_section_steps walk back past such steps.
bool is_switch_point(int32_t k) {
  const int32_t e = gate_sequence_entry(k);
  return e >= 0 && e < AI_SWITCH_OFFSET;
}

// The slot of line section s holding the contents with this serial, or null.
line_slot* slot_with_serial(int32_t s, int32_t serial) {
  line_slot* slots = line_section_slots(s);
  // Serial 0 stands for no line held, as forget_lines leaves it, so it must not match a slot.
  if (!slots || serial == 0) return nullptr;
  for (int32_t j = 0; j < LINE_SLOTS; ++j)
    if (slots[j].serial == serial) return &slots[j];
  return nullptr;
}

// The first step of from..to (inclusive) without a tick, or -1 when all have one.
int32_t first_missing(const bike_record* b, int32_t from, int32_t to) {
  for (int32_t k = from; k <= to; ++k)
    if (robot_gate_tick(b, k) < 0) return k;
  return -1;
}

// With every serial at 0, slot_with_serial finds nothing, so later tests and failures touch no
// slot until new serials are stored.
void forget_lines(bike_record* b) {
  for (int32_t& l : b->lines_in_use) l = 0;
}

// Points are compared index by index, so both paths need the same count. The sign of the speed
// matters, since airborne samples are stored negative: 10 against -10 differs by 20. Lean is not
// compared.
bool same_path(const line_slot& slot, const growable_array& path) {
  if (slot.point_count != path.count) return false;
  for (int32_t i = 0; i < path.count; ++i) {
    const line_point& a = slot.points[i];
    const line_point& b = array_get<line_point>(&path, i);
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    // The position limit is squared: 0.0625 * 0.0625 = 0.00390625.
    if (std::fabs(a.speed - b.speed) > 0.0625f || dx * dx + dy * dy + dz * dz > 0.00390625f) return false;
  }
  return true;
}

// The robot passes switch point p closing race section c: the run counts as a test of the slot it took for c - 1
// when it rode clean, on its line and at its line's speed.
void robot_test(bike_record* b, int32_t p, int32_t c) {
  const growable_array& line = b->own_line;
  // A lost line, or a line of one point (or of two in one place) that gives no direction to measure along, is
  // charged as a failure.
  const int32_t k = line.count > 0 ? int32_t(line_progress(b)) : 0;
  const line_point* lp = line.count > 0 ? &own_point(b, k - 1) : nullptr;
  const line_point* lq = line.count > 0 ? &own_point(b, k) : nullptr;
  const vec3 P = lp ? vec3{lp->x, lp->y, lp->z} : vec3{0, 0, 0}, Q = lq ? vec3{lq->x, lq->y, lq->z} : P;
  const vec3 e = Q - P;
  const float len2 = vec3_length_sq(e);
  if (!lp || !(len2 > 0)) {
    charge_line_failure(b, c);
  } else {
    const vec3 pos = frame_position(b);
    const float t = vec3_dot(pos - P, e) / len2;
    // t is not clamped, so this is the distance to the endless straight line through P and Q, at
    // most 4 units (16 squared). The negated test also charges a NaN.
    if (!(vec3_length_sq((pos - P) - e * t) <= 16)) charge_line_failure(b, c);
    const float v = vec3_length(v3(dBodyGetLinearVel(b->frame_body)));
    // One of the two points being fast enough is sufficient: at v = 32 either needs a speed of 30
    // or more. fabs is needed because airborne points carry negative speeds.
    if (!(std::fabs(lp->speed) >= 0.9375f * v || std::fabs(lq->speed) >= 0.9375f * v)) charge_line_failure(b, c);
  }
  const section_steps st = find_section_steps(b, p);
  // A missed step within section c - 1 is a failure; one missed later, in section c, only keeps
  // the run from counting as a test below.
  const int32_t missed = first_missing(b, st.step[0] + 1, st.step[1]);
  if (missed >= 0) charge_line_failure(b, robot_switch_points(missed));
  if (first_missing(b, st.step[0] > 0 ? st.step[0] : 0, st.step[2]) < 0) {
    // Any charge above has already zeroed lines_in_use, so a failed run reads serial 0 here and
    // adds no test.
    const int32_t serial = b->lines_in_use[(c - 1) & 3];
    if (line_slot* l = slot_with_serial(line_section(c - 1), serial)) {
      // With ticks 1000, 1400 and 1900 at the three switch points, a is 400 and pair is 900.
      const int32_t a = st.tick[1] - st.tick[0], pair = st.tick[2] - st.tick[0];
      l->tests = l->tests < LINE_COUNTER_MAX ? l->tests + 1 : LINE_COUNTER_MAX;
      if (a < l->best_section_ticks) l->best_section_ticks = a;
      if (pair < l->best_pair_ticks) l->best_pair_ticks = pair;
      // The sums stay within what a lines file keeps.
      l->sum_section_ticks = int32_t(std::min<int64_t>(int64_t(l->sum_section_ticks) + a, LINE_SUM_MAX));
      l->sum_pair_ticks = int32_t(std::min<int64_t>(int64_t(l->sum_pair_ticks) + pair, LINE_SUM_MAX));
    }
  }
  b->path_buffer[0].count = b->path_buffer[1].count = 0;
}

// A teacher passes switch point p straight on, closing race section c: the path of section c - 1 becomes a line.
void learn(bike_record* b, int32_t p, int32_t c) {
  // Samples of section c go to path_buffer[c & 1], so the path of c - 1 stays whole in the other
  // buffer while c is ridden and the pair time becomes known.
  const int32_t parity = (c - 1) & 1;
  growable_array& path = b->path_buffer[parity];
  const int32_t s = line_section(c - 1);
  line_slot* slots = line_section_slots(s);
  const section_steps st = find_section_steps(b, p);
  const int32_t a = st.tick[1] - st.tick[0], pair = st.tick[2] - st.tick[0];
  const bool log = verbose_level >= 1;
  do {
    if (!slots || first_missing(b, st.step[0] > 0 ? st.step[0] : 0, st.step[2]) >= 0) break;
    if (path.count <= 0 || (b->path_spoiled >> parity & 1)) {
      if (log) quav_log("auto pilot: %d canceled\n", s);
      break;
    }
    bool duplicate = false;
    for (int32_t j = 0; j < LINE_SLOTS && !duplicate; ++j) duplicate = same_path(slots[j], path);
    if (duplicate) {
      if (log) quav_log("auto pilot: %d rejected (duplicate)\n", s);
      break;
    }
    // An empty slot is taken first; eviction is considered only when all slots hold a line.
    int32_t victim = -1;
    for (int32_t j = 0; j < LINE_SLOTS && victim < 0; ++j)
      if (slots[j].point_count <= 0) victim = j;
    if (victim < 0) victim = pick_slot_to_evict(s);
    if (victim < 0) {
      if (log) quav_log("auto pilot: %d rejected (too slow)\n", s);
      break;
    }
    line_slot& v = slots[victim];
    const int64_t cost = v.point_count <= 0 ? int64_t(LINE_TIME_NONE) * 5 / 4 : line_slot_cost(&v);
    // The held line gives way only if its cost reaches the new pair time plus a quarter: for a
    // pair of 800 the bar is 1000, so a cost of 999 stays and 1000 is replaced. 64 bits keep the
    // product from overflowing.
    if (cost < int64_t(pair) * 5 / 4) {
      if (log) quav_log("auto pilot: %d rejected (too slow)\n", s);
      break;
    }
    if (log) {
      const double mean_a = v.tests > 0 ? double(v.sum_section_ticks / v.tests) / TICKS_PER_SECOND : 0.0;
      const double mean_b = v.tests > 0 ? double(v.sum_pair_ticks / v.tests) / TICKS_PER_SECOND : 0.0;
      quav_log("auto pilot: evicting %d (times: %.2f %.2f tested (%d %d): %.2f %.2f repl: %f %f)\n", s,
               double(v.section_ticks) / TICKS_PER_SECOND, double(v.pair_ticks) / TICKS_PER_SECOND, v.tests,
               v.failures, mean_a, mean_b, double(a) / TICKS_PER_SECOND, double(pair) / TICKS_PER_SECOND);
    }
    // The slot gets its own copy, because the path buffer is reused for later sections.
    line_point* points = static_cast<line_point*>(xmalloc(size_t(path.count) * sizeof(line_point)));
    std::memcpy(points, path.data, size_t(path.count) * sizeof(line_point));
    const int32_t picked = v.picked_tick;
    line_slot_clear(&v);
    v.points = points;
    v.point_count = path.count;
    v.section_ticks = a;
    v.pair_ticks = pair;
    v.picked_tick = picked;
    // A fresh serial keeps robots still holding the old one from adding their tests or failures to
    // the new contents.
    v.serial = ++line_serial_counter;
  } while (false);
  // Every break above lands here too: section c + 1 has the same parity and must start with an
  // empty, unspoiled buffer.
  path.count = 0;
  b->path_spoiled &= ~(1 << parity);
}

}  // namespace

// Fills the steps from last to first. With switch points at steps 0, 4 and 9, p = 9 gives 0, 4, 9,
// while p = 4 gives -1, 0, 4 with tick 0 for the -1. A missed gate leaves a negative tick, so
// callers check first_missing before using the times.
section_steps find_section_steps(const bike_record* b, int32_t p) {
  section_steps st;
  int32_t k = p;
  for (int32_t i = 2; i >= 0; --i) {
    while (k >= 0 && !is_switch_point(k)) --k;
    st.step[i] = k;
    st.tick[i] = k < 0 ? 0 : robot_gate_tick(b, k);
    k = k > 0 ? k - 1 : -1;
  }
  return st;
}

// The failure lands only if the slot still holds the contents the robot took; after an eviction
// the serial no longer matches. All held lines are dropped either way, so a second charge in a row
// changes no slot.
void charge_line_failure(bike_record* b, int32_t x) {
  int32_t& in_use = b->lines_in_use[x & 3];
  const int32_t serial = in_use;
  in_use = 0;
  if (line_slot* l = slot_with_serial(line_section(x), serial))
    l->failures = l->failures < LINE_COUNTER_MAX ? l->failures + 1 : LINE_COUNTER_MAX;
  forget_lines(b);
}

void line_learning_tick_of(bike_record* b) {
  const int32_t n = b->gates_passed;
  const int32_t c = robot_switch_points(n);
  if (b->personality == 0 && sim_tick % PATH_SAMPLE_TICKS == 0) {
    const vec3 pos = frame_position(b);
    const float v = vec3_length(v3(dBodyGetLinearVel(b->frame_body)));
    const bool airborne = b->front_wheel.contact.depth <= 0 && b->rear_wheel.contact.depth <= 0;
    // The sign of the speed records whether both wheels were off the ground.
    const line_point q = {pos.x, pos.y, pos.z, airborne ? -v : v, body_lean_angle(b->frame_body)};
    array_append(&b->path_buffer[c & 1], &q);  // a failed growth skips the sample
  }
  if (b->touchdown_state == 1 && b->personality != 0) {
    charge_line_failure(b, c);
    const int32_t last = robot_gate_tick(b, n - 1);
    if (n > 0 && (sim_tick - last) < TICKS_PER_SECOND) charge_line_failure(b, robot_switch_points(n - 1));
    forget_lines(b);
  }
}

void line_learning_at_switch_of(bike_record* b, int32_t p, int32_t offset) {
  const int32_t c = robot_switch_points(p);
  if (b->personality != 0) {
    if (c > 0 && line_store) robot_test(b, p, c);
    return;
  }
  // Leaving the straight course drops both buffers, so no line is learned from either section.
  if (offset != 0) {
    b->path_buffer[0].count = b->path_buffer[1].count = 0;
    return;
  }
  if (c > 0 && line_store) learn(b, p, c);
}

void robot_finished_of(bike_record* b) {
  growable_array& line = b->own_line;
  const int32_t n = line.count;
  int32_t k0 = int32_t(line_progress(b));
  if (k0 < 0) k0 = 0;
  for (int32_t k = k0; k < n; ++k) {
    line_point& p = array_get<line_point>(&line, k);
    // The factor falls evenly from 1 at the current point: with n = 10 and k0 = 5 it is 1 at k = 5
    // and 0.4 at k = 9. The divisor cannot be zero, as the loop runs only while k0 < n. It scales
    // in place, so a second call would slow the line further.
    p.speed *= 0.25f + 0.75f * float(n - k) / float(n - k0);
  }
}
