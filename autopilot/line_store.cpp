// The line store: sections and slots, reading and writing the "ct03" lines files, slot costs, eviction and pruning.
#include "autopilot/line_store.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/stream.h"
#include "base/stream_scanf.h"
#include "base/xmalloc.h"
#include "platform/quav_log.h"
#include "terrain/terrain_files.h"
#include "track/track_files.h"

// Keeps learned riding lines in one flat array, a fixed run of slots per section, and moves them
// to and from text files. At a race start the store is saved and emptied before another file is
// read into it, because reading relies on empty slots and a matching section count. A slot counts
// as used when it has points, and saving, costing and pruning all go by that test. Pruning
// compares the lines of a section seen from above, clears the one that crosses the most others,
// then clears the costliest of those left.
const char* const lines_file_names[LINES_KINDS] = {"lines_novice", "lines_amateur", "lines_expert"};
int32_t learning_enabled = 0;

int32_t line_store_sections() { return line_store ? first_lap_sections + normal_lap_sections : 0; }

// The store is one array, so section s starts at slot s * LINE_SLOTS. The range test also covers a
// missing store, since the section count is then 0.
line_slot* line_section_slots(int32_t s) {
  if (s < 0 || s >= line_store_sections()) return nullptr;
  return line_store + size_t(s) * LINE_SLOTS;
}

// With 10 first-lap and 8 normal-lap sections, race section 27 gives 10 + 17 % 8 = 11, the same
// slots as sections 11 and 19. A negative k comes back unchanged, and line_section_slots answers
// it with null.
int32_t line_section(int32_t k) {
  if (k < first_lap_sections || normal_lap_sections <= 0) return k;
  return first_lap_sections + (k - first_lap_sections) % normal_lap_sections;
}

// Works on an empty slot too, as freeing null does nothing. The slot owns its points, so no
// pointer into them may be used after this call.
void line_slot_clear(line_slot* slot) {
  std::free(slot->points);
  slot->points = nullptr;
  slot->point_count = 0;
  slot->section_ticks = slot->pair_ticks = LINE_TIME_NONE;
  slot->tests = 0;
  slot->best_section_ticks = slot->best_pair_ticks = LINE_TIME_NONE;
  slot->sum_section_ticks = slot->sum_pair_ticks = slot->failures = 0;
  slot->serial = 0;
}

int32_t line_section_used(const line_slot* slots) {
  int32_t n = 0;
  for (int32_t j = 0; j < LINE_SLOTS; ++j) n += slots[j].point_count > 0;
  return n;
}

bool straddles_line(const line_point& a, const line_point& b, const line_point& c, const line_point& d) {
  const float ex = b.x - a.x, ez = b.z - a.z;
  // The sign of the cross product tells the side. With a at (0, 0) and b at (1, 0) in x and z, a
  // point at z = 1 gives 1 and one at z = -1 gives -1, so they straddle. If a and b coincide, both
  // products are 0 and the answer is false.
  const float sc = ex * (c.z - a.z) - ez * (c.x - a.x);
  const float sd = ex * (d.z - a.z) - ez * (d.x - a.x);
  return (sc < 0) != (sd < 0);
}

namespace {

int32_t clamp_int(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// Reads into a local first, so the target is written only once all five numbers are there and
// finite. A null p just moves the stream past the point.
bool scan_point(stream* s, line_point* p) {
  line_point q;
  if (stream_scanf(s, " [ %f %f %f ] %f %f ", &q.x, &q.y, &q.z, &q.speed, &q.lean) != 5) return false;
  // A point that is not finite would reach the controls: the list counts as broken.
  if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z) || !std::isfinite(q.speed) ||
      !std::isfinite(q.lean))
    return false;
  if (p) *p = q;
  return true;
}

}  // namespace

// The nine numbers must stay in the order autopilot_save_lines writes them: point count, section
// and pair ticks, tests, best section and pair ticks, their two sums, failures.
int read_line_slot(stream* s, line_slot* slot) {
  int32_t v[9];
  if (stream_scanf(s, " %d %d %d %d %d %d %d %d %d ", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7],
                   &v[8]) != 9)
    return 0;
  const int32_t count = v[0];
  // Checked before the count sizes an allocation or drives a loop.
  if (count < 0 || count > LINE_POINTS_MAX) return 0;
  // An unwanted entry still has to be parsed point by point, or the stream would not stand at the
  // start of the next one.
  if (!slot) {
    for (int32_t i = 0; i < count; ++i)
      if (!scan_point(s, nullptr)) return 0;
    return 1;
  }
  // The new points go into their own buffer, and the old ones are released only when the list has
  // been read whole or has failed.
  line_point* points = count > 0 ? static_cast<line_point*>(xmalloc(size_t(count) * sizeof(line_point))) : nullptr;
  for (int32_t i = 0; i < count; ++i)
    if (!scan_point(s, &points[i])) {
      // Both buffers go. The slot's times and counters keep their former values, but with no
      // points it counts as unused.
      std::free(points);
      std::free(slot->points);
      slot->points = nullptr;
      slot->point_count = 0;
      return 0;
    }
  std::free(slot->points);
  slot->points = points;
  slot->point_count = count;
  // Times within 0..LINE_TIME_NONE, counters and sums never negative.
  slot->section_ticks = clamp_int(v[1], 0, LINE_TIME_NONE);
  slot->pair_ticks = clamp_int(v[2], 0, LINE_TIME_NONE);
  int32_t tests = v[3] < 0 ? 0 : v[3];
  slot->best_section_ticks = clamp_int(v[4], 0, LINE_TIME_NONE);
  slot->best_pair_ticks = clamp_int(v[5], 0, LINE_TIME_NONE);
  int32_t sum_section = v[6] < 0 ? 0 : v[6];
  int32_t sum_pair = v[7] < 0 ? 0 : v[7];
  int32_t failures = v[8] < 0 ? 0 : v[8];
  // The serial is not in the file. Each entry read takes the next number, so later entries have
  // higher serials.
  slot->serial = ++line_serial_counter;

  // Oversized counters are halved, keeping the means.
  for (int32_t i = 0; i < 17; ++i) {
    if (sum_pair <= LINE_SUM_MAX && tests <= LINE_COUNTER_MAX && failures <= LINE_COUNTER_MAX) break;
    const int32_t h = tests / 2;
    // With 0 or 1 tests h is 0, so the sums stay and nothing is divided by zero. Dividing before
    // multiplying keeps the products from overflowing, at the price of a rounded-down mean.
    if (h != 0) {
      sum_section = (sum_section / tests) * h;
      sum_pair = (sum_pair / tests) * h;
      tests = h;
    }
    failures /= 2;
  }
  // The caps catch what halving could not bring down, such as a huge sum held by a single test,
  // and a section sum, which the loop's condition does not look at.
  slot->tests = tests > LINE_COUNTER_MAX ? LINE_COUNTER_MAX : tests;
  slot->failures = failures > LINE_COUNTER_MAX ? LINE_COUNTER_MAX : failures;
  slot->sum_section_ticks = sum_section > LINE_SUM_MAX ? LINE_SUM_MAX : sum_section;
  slot->sum_pair_ticks = sum_pair > LINE_SUM_MAX ? LINE_SUM_MAX : sum_pair;
  return 1;
}

void autopilot_save_lines(const char* file) {
  if (!learning_enabled || !line_store || !current_track_dir || !file) return;
  stream* s = track_data_open(file, "wb");
  if (!s) return;
  const int32_t sections = line_store_sections();
  stream_printf(s, "ct03 %d\n", sections);
  for (int32_t k = 0; k < sections; ++k) {
    const line_slot* slots = line_section_slots(k);
    // The reader takes exactly this many entries, so the loop below must skip the same slots that
    // line_section_used leaves out.
    stream_printf(s, "%d\n", line_section_used(slots));
    for (int32_t j = 0; j < LINE_SLOTS; ++j) {
      const line_slot& l = slots[j];
      if (l.point_count <= 0) continue;
      stream_printf(s, "%d %d %d %d %d %d %d %d %d\n", l.point_count, l.section_ticks, l.pair_ticks, l.tests,
                    l.best_section_ticks, l.best_pair_ticks, l.sum_section_ticks, l.sum_pair_ticks, l.failures);
      for (int32_t i = 0; i < l.point_count; ++i) {
        const line_point& p = l.points[i];
        stream_printf(s, "[%f %f %f] %f %f\n", double(p.x), double(p.y), double(p.z), double(p.speed),
                      double(p.lean));
      }
    }
  }
  file_close(s);
}

// Saving comes first because clearing frees the points it writes. A kind outside the range, such
// as -1, empties the store without saving, while with no current track nothing is emptied either.
void line_store_save_and_empty_store(int32_t kind) {
  if (!current_track_dir) return;
  if (kind >= 0 && kind < LINES_KINDS) autopilot_save_lines(lines_file_names[kind]);
  const int32_t slots = line_store_sections() * LINE_SLOTS;
  for (int32_t i = 0; i < slots; ++i) line_slot_clear(&line_store[i]);
}

void line_store_read_stream(stream* s) {
  int32_t sections = 0;
  if (!line_store || stream_scanf(s, "ct03 %d ", &sections) != 1 || sections != line_store_sections()) return;
  // After a broken entry the stream's position means nothing, so both loops stop. Sections and
  // entries read before it stay in the store.
  bool reading = true;
  for (int32_t k = 0; k < sections && reading; ++k) {
    int32_t entries = 0;
    if (stream_scanf(s, " %d ", &entries) != 1) break;
    line_slot* slots = line_section_slots(k);
    // Entries fill the slots from 0 up, so gaps between used slots close over a save and a reload.
    // Those beyond LINE_SLOTS are read past with a null slot.
    for (int32_t j = 0; j < entries && reading; ++j)
      reading = read_line_slot(s, j < LINE_SLOTS ? &slots[j] : nullptr) == 1;
    if (verbose_level >= 1) quav_log("%d: %d\n", k, entries);
  }
}

void line_store_read_file(int32_t kind) {
  if (!line_store || kind < 0 || kind >= LINES_KINDS) return;
  stream* s = track_data_open(lines_file_names[kind], "rb");
  if (!s) return;
  line_store_read_stream(s);
  file_close(s);
}

// A tested slot costs its mean pair time plus the penalty scaled by its share of failures: 4 tests
// summing to 4000 and 1 failure give 1000 + 640 / 5 = 1128. An untested one costs a quarter more
// than its single pair time, and the full penalty once it has failed: 1000 gives 1250, or 1890.
// The 64-bit sums keep the products from overflowing.
int32_t line_slot_cost(const line_slot* l) {
  const int64_t p = EVICTION_PENALTY_TICKS;
  int64_t cost;
  if (l->tests > 0)
    cost = int64_t(l->sum_pair_ticks) / l->tests + int64_t(l->failures) * p / (int64_t(l->tests) + l->failures);
  else
    cost = int64_t(l->pair_ticks) * 5 / 4 + (l->failures > 0 ? p : 0);
  return cost > INT32_MAX ? INT32_MAX : cost < INT32_MIN ? INT32_MIN : int32_t(cost);
}

int32_t pick_slot_to_evict(int32_t s) {
  const line_slot* slots = line_section_slots(s);
  if (!slots) return -1;
  int64_t cost[LINE_SLOTS];
  int32_t good = 0;
  for (int32_t j = 0; j < LINE_SLOTS; ++j) {
    cost[j] = line_slot_cost(&slots[j]);
    // A slot is good when it has more tests than failures, so an untested one never is.
    good += slots[j].tests > slots[j].failures;
  }
  for (int32_t j = 0; j < LINE_SLOTS; ++j) {
    if (slots[j].point_count <= 0) continue;
    const line_point& a = slots[j].points[0];
    bool lone = true;
    for (int32_t i = 0; i < LINE_SLOTS && lone; ++i) {
      if (i == j || slots[i].point_count <= 0) continue;
      const line_point& b = slots[i].points[0];
      const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
      // The distance is squared, so this means that another line starts less than 2 units away.
      if (dx * dx + dy * dy + dz * dz < 4) lone = false;
    }
    // A line that starts apart from all the others is cheaper to keep: a cost of 1200 counts as
    // 900.
    if (lone) cost[j] = cost[j] * 3 / 4;
  }
  int32_t pick = -1;
  for (int32_t j = 0; j < LINE_SLOTS; ++j) {
    if (slots[j].point_count <= 0) continue;
    // While the section has 22 good slots or fewer, none of them may be chosen, so the result is
    // -1 when no other used slot is left. On equal costs the lower index wins.
    if (good <= 22 && slots[j].tests > slots[j].failures) continue;
    if (pick < 0 || cost[j] > cost[pick]) pick = j;
  }
  return pick;
}

namespace {

constexpr int32_t CHUNK_SEGMENTS = 16;           // segments under one bounding box
constexpr int64_t PRUNE_SEGMENT_TESTS = 20000000;  // segment pairs one pruning pass may test

struct box {
  float x0, z0, x1, z1;
};
bool boxes_meet(const box& a, const box& b) { return a.x0 <= b.x1 && b.x0 <= a.x1 && a.z0 <= b.z1 && b.z0 <= a.z1; }

// Boxes over runs of CHUNK_SEGMENTS segments (chunk c covers points c*16 .. c*16 + 16).
std::vector<box> chunk_boxes(const line_slot& l) {
  std::vector<box> boxes;
  for (int32_t first = 0; first + 1 < l.point_count; first += CHUNK_SEGMENTS) {
    // The last point of a chunk is also the first of the next, so no segment falls between boxes:
    // 40 points give the runs 0..16, 16..32 and 32..39.
    const int32_t last = first + CHUNK_SEGMENTS < l.point_count - 1 ? first + CHUNK_SEGMENTS : l.point_count - 1;
    box b = {l.points[first].x, l.points[first].z, l.points[first].x, l.points[first].z};
    for (int32_t k = first + 1; k <= last; ++k) {
      b.x0 = std::fmin(b.x0, l.points[k].x), b.x1 = std::fmax(b.x1, l.points[k].x);
      b.z0 = std::fmin(b.z0, l.points[k].z), b.z1 = std::fmax(b.z1, l.points[k].z);
    }
    boxes.push_back(b);
  }
  return boxes;
}

// Some segment of a crosses some segment of b; only chunks whose boxes meet are compared, within the budget.
bool polylines_cross(const line_slot& a, const std::vector<box>& ba, const line_slot& b, const std::vector<box>& bb,
                     int64_t* budget) {
  for (size_t ca = 0; ca < ba.size(); ++ca)
    for (size_t cb = 0; cb < bb.size(); ++cb) {
      if (!boxes_meet(ba[ca], bb[cb])) continue;
      // The end is a segment index, one less than the points. For 40 points chunk 2 stops at 39,
      // so k + 1 never passes the last point.
      const int32_t ka_end = std::min(int32_t(ca + 1) * CHUNK_SEGMENTS, a.point_count - 1);
      const int32_t kb_end = std::min(int32_t(cb + 1) * CHUNK_SEGMENTS, b.point_count - 1);
      for (int32_t k = int32_t(ca) * CHUNK_SEGMENTS; k < ka_end; ++k)
        for (int32_t m = int32_t(cb) * CHUNK_SEGMENTS; m < kb_end; ++m) {
          // The budget is shared by all pairs of one pruning pass. Once spent, it stays negative,
          // and each further pair that reaches this test counts as not crossing.
          if (--*budget < 0) return false;
          const line_point &p = a.points[k], &q = a.points[k + 1], &r = b.points[m], &t = b.points[m + 1];
          // Both tests are needed, as the first alone only shows that r and t lie on either side
          // of the endless line through p and q.
          if (straddles_line(p, q, r, t) && straddles_line(r, t, p, q)) return true;
        }
    }
  return false;
}

}  // namespace

// Each pair of lines is compared once and a crossing counts for both. Lines with fewer than two
// points have no segments and take no part.
void line_store_prune_section(int32_t s) {
  line_slot* slots = line_section_slots(s);
  if (!slots) return;
  std::vector<box> boxes[LINE_SLOTS];
  for (int32_t j = 0; j < LINE_SLOTS; ++j)
    if (slots[j].point_count > 1) boxes[j] = chunk_boxes(slots[j]);
  int32_t count[LINE_SLOTS] = {};
  int64_t budget = PRUNE_SEGMENT_TESTS;
  for (int32_t j = 0; j < LINE_SLOTS; ++j)
    for (int32_t i = j + 1; i < LINE_SLOTS; ++i) {
      if (slots[i].point_count <= 1 || slots[j].point_count <= 1) continue;
      if (polylines_cross(slots[i], boxes[i], slots[j], boxes[j], &budget)) ++count[i], ++count[j];
    }
  int32_t victim = -1;
  // Divides by tests, so call it only for a slot that has been tested.
  auto mean_pair = [&](int32_t j) { return slots[j].sum_pair_ticks / slots[j].tests; };
  for (int32_t j = 0; j < LINE_SLOTS; ++j) {
    if (count[j] <= 0) continue;
    if (victim < 0 || count[j] > count[victim]) {
      victim = j;
      continue;
    }
    if (count[j] < count[victim]) continue;
    const bool jt = slots[j].tests > 0, vt = slots[victim].tests > 0;
    if ((jt && !vt) || (jt && vt && mean_pair(j) < mean_pair(victim)) ||
        (!jt && !vt && slots[j].pair_ticks < slots[victim].pair_ticks))
      victim = j;
  }
  if (victim >= 0) line_slot_clear(&slots[victim]);
  // Chosen after the victim is cleared, so the two differ and one pass can free two slots.
  const int32_t evict = pick_slot_to_evict(s);
  if (evict >= 0) line_slot_clear(&slots[evict]);
}

void line_store_prune_first_lap_sections() {
  if (!line_store) return;
  for (int32_t s = 0; s < first_lap_sections; ++s)
    if (line_section_used(line_section_slots(s)) > 43) line_store_prune_section(s);
}

// Needed besides clearing, because line_slot_clear leaves picked_tick as it was.
void line_store_reset_picks() {
  const int32_t slots = line_store_sections() * LINE_SLOTS;
  for (int32_t i = 0; i < slots; ++i) line_store[i].picked_tick = LINE_PICKED_NEVER;
}
