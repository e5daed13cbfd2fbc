// Line slots connected section to section, their costs by scoring mode, and the cheapest chains through them.
#include "autopilot/line_connectivity.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "autopilot/autopilot_drive.h"
#include "autopilot/line_store.h"

int32_t route_slot_cost(const line_slot* l, int32_t mode) {
  const int32_t t = l->tests, f = l->failures;
  if (mode >= 0 && mode <= 2) {
    if (t < (mode == 2 ? 1 : 5)) return 1000000;
    const double mean = double(l->sum_section_ticks) / t;
    double share = double(f) / (double(t) + f);
    if (mode == 1) share *= 1.1428572;
    if (mode == 2) share *= 4;
    share = share < 0 ? 0 : share > 1 ? 1 : share;
    return int32_t(mean + share * 640);
  }
  if (int64_t(t) + f > 5 && int64_t(f) > 4 * int64_t(t)) return 100000;
  const int64_t x = int64_t(t) + 4 * int64_t(f);
  int32_t bits = 0;
  for (int64_t v = x; v > 0; v >>= 1) ++bits;
  return bits > 0 ? (bits + 4) * 1000 : 0;
}

bool lines_connect(const line_slot* from, const line_slot* to) {
  if (from->point_count <= 2 || to->point_count <= 1) return false;
  const line_point* p = from->points + from->point_count - 3;
  const vec3 c = circle_center_xz({p[0].x, p[0].y, p[0].z}, {p[1].x, p[1].y, p[1].z}, {p[2].x, p[2].y, p[2].z});
  auto dist = [&c](const line_point& q) { return std::hypot(q.x - c.x, q.z - c.z); };
  const line_point& last = p[2];
  const float r = dist(last);
  const float r_min = std::fmax(r - 2.5f, 0.0f), r_max = r + 2.5f;
  const float d0 = dist(to->points[0]), d1 = dist(to->points[1]);
  return std::fabs(last.speed) <= std::fabs(to->points[0].speed) + 15 && r_min * r_min <= d0 * d0 &&
         d0 * d0 <= r_max * r_max && std::fabs(d1 - d0) <= 2;
}

namespace {

// What lines_connect reads of a slot as the one a chain comes from (its count and last three points) and as the one
// it leads into (its count and first two points); zero where the count leaves no such points.
struct slot_end {
  int32_t point_count;
  line_point last[3];
};
struct slot_start {
  int32_t point_count;
  line_point first[2];
};

slot_end end_of(const line_slot& l) {
  slot_end e = {};
  e.point_count = l.point_count;
  if (l.point_count > 2) std::memcpy(e.last, l.points + l.point_count - 3, sizeof e.last);
  return e;
}

slot_start start_of(const line_slot& l) {
  slot_start e = {};
  e.point_count = l.point_count;
  if (l.point_count > 1) std::memcpy(e.first, l.points, sizeof e.first);
  return e;
}

// The connections of one section's slots into the next's, kept from call to call: a pick walks the same sections
// again and again while their slots hardly change. Row j stands while slot j's end is as it was when worked out,
// column k while slot k's start is; any change (learning, loading, clearing) is seen in the points themselves.
struct section_connections {
  int32_t to = -1;  // the section whose slots the columns are; -1 while nothing is kept
  slot_end ends[LINE_SLOTS];
  slot_start starts[LINE_SLOTS];
  bool connects[LINE_SLOTS][LINE_SLOTS];
};
std::vector<section_connections> kept;  // by section of the store; the game thread's alone

const section_connections* connections(int32_t from, const line_slot* a, int32_t to, const line_slot* b) {
  if (size_t(from) >= kept.size()) kept.resize(size_t(from) + 1);
  section_connections& c = kept[size_t(from)];
  bool row_stale[LINE_SLOTS], column_stale[LINE_SLOTS];
  const bool all = c.to != to;
  c.to = to;
  for (int32_t j = 0; j < LINE_SLOTS; ++j) {
    const slot_end e = end_of(a[j]);
    row_stale[j] = all || std::memcmp(&e, &c.ends[j], sizeof e) != 0;
    if (row_stale[j]) c.ends[j] = e;
    const slot_start st = start_of(b[j]);
    column_stale[j] = all || std::memcmp(&st, &c.starts[j], sizeof st) != 0;
    if (column_stale[j]) c.starts[j] = st;
  }
  for (int32_t j = 0; j < LINE_SLOTS; ++j)
    for (int32_t k = 0; k < LINE_SLOTS; ++k)
      if (row_stale[j] || column_stale[k]) c.connects[j][k] = lines_connect(&a[j], &b[k]);
  return &c;
}

}  // namespace

void line_connectivity(step_table* steps, chain_table& chain, int32_t first, int32_t count, int32_t mode) {
  for (auto& row : chain)
    for (int32_t& e : row) e = CHAIN_NONE;
  for (int32_t n = first; n < first + count; ++n) {
    const int32_t sa = line_section(n), sb = line_section(n + 1);
    const line_slot* a = line_section_slots(sa);
    const line_slot* b = line_section_slots(sb);
    if (!a || !b) return;
    const auto& connects = connections(sa, a, sb, b)->connects;
    int32_t cost[LINE_SLOTS];
    for (int32_t j = 0; j < LINE_SLOTS; ++j) cost[j] = route_slot_cost(&a[j], mode);
    if (n == first) {
      for (int32_t j = 0; j < LINE_SLOTS; ++j)
        for (int32_t k = 0; k < LINE_SLOTS; ++k) chain[j][k] = connects[j][k] ? cost[j] : CHAIN_NONE;
      continue;
    }
    // The slots flowing into each slot k, in slot order: only they can carry a chain into k, and they are tried
    // in the order a full sweep tries them, so the first of equal costs still wins.
    uint8_t into[LINE_SLOTS][LINE_SLOTS];
    int32_t into_count[LINE_SLOTS];
    for (int32_t k = 0; k < LINE_SLOTS; ++k) {
      into_count[k] = 0;
      for (int32_t i = 0; i < LINE_SLOTS; ++i)
        if (connects[i][k]) into[k][into_count[k]++] = uint8_t(i);
    }
    chain_table next;
    for (int32_t j = 0; j < LINE_SLOTS; ++j)
      for (int32_t k = 0; k < LINE_SLOTS; ++k) {
        int32_t best = CHAIN_NONE;
        uint8_t via = STEP_NONE;
        for (int32_t m = 0; m < into_count[k]; ++m) {
          const int32_t i = into[k][m];
          if (chain[j][i] >= CHAIN_NONE) continue;
          const int64_t v = int64_t(chain[j][i]) + cost[i];
          if (v < best) best = int32_t(v), via = uint8_t(i);
        }
        next[j][k] = best;
        if (steps) steps[n - first - 1][j][k] = via;
      }
    std::memcpy(chain, next, sizeof next);
  }
}
