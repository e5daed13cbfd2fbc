// Line slots connected section to section, their costs by scoring mode, and the cheapest chains through them.
#include "autopilot/line_connectivity.h"

#include <cmath>
#include <cstring>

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

void line_connectivity(step_table* steps, chain_table& chain, int32_t first, int32_t count, int32_t mode) {
  for (auto& row : chain)
    for (int32_t& e : row) e = CHAIN_NONE;
  for (int32_t n = first; n < first + count; ++n) {
    const line_slot* a = line_section_slots(line_section(n));
    const line_slot* b = line_section_slots(line_section(n + 1));
    if (!a || !b) return;
    bool connects[LINE_SLOTS][LINE_SLOTS];
    int32_t cost[LINE_SLOTS];
    for (int32_t j = 0; j < LINE_SLOTS; ++j) {
      cost[j] = route_slot_cost(&a[j], mode);
      for (int32_t k = 0; k < LINE_SLOTS; ++k) connects[j][k] = lines_connect(&a[j], &b[k]);
    }
    if (n == first) {
      for (int32_t j = 0; j < LINE_SLOTS; ++j)
        for (int32_t k = 0; k < LINE_SLOTS; ++k) chain[j][k] = connects[j][k] ? cost[j] : CHAIN_NONE;
      continue;
    }
    chain_table next;
    for (int32_t j = 0; j < LINE_SLOTS; ++j)
      for (int32_t k = 0; k < LINE_SLOTS; ++k) {
        int32_t best = CHAIN_NONE;
        uint8_t via = STEP_NONE;
        for (int32_t i = 0; i < LINE_SLOTS; ++i) {
          if (!connects[i][k] || chain[j][i] >= CHAIN_NONE) continue;
          const int64_t v = int64_t(chain[j][i]) + cost[i];
          if (v < best) best = int32_t(v), via = uint8_t(i);
        }
        next[j][k] = best;
        if (steps) steps[n - first - 1][j][k] = via;
      }
    std::memcpy(chain, next, sizeof next);
  }
}
