// The stock robot lines of "rabbithill": the racing path (the chute from the gates, then the lap round and round)
// sampled every few feet, a speed at every point from the bend ahead and the skill's grip, braking and drive (the
// double jumped whole, the rollers rolled), the jumps' flights marked airborne, cut at the switch points into the
// sections of the game's line store.
#include "tools/stockdata/track_lines.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "base/math_constants.h"
#include "tools/stockdata/det_math.h"

namespace {

using namespace track;

constexpr int32_t TICKS = 128;                // the game's ticks per second
constexpr int32_t TIME_NONE = 1000000;        // a time never taken
constexpr float RIDE_HEIGHT = 2;              // the frame's height above the ground, feet
constexpr float CURVE_SPAN = 12;              // feet either side over which the bend is measured
constexpr float LOOK_AHEAD = 20;              // a bend this close ahead already caps the speed
constexpr int LANES = 5;                      // lines side by side round the lap
constexpr float LANE_SPACING = 5;             // feet between neighbouring lanes
constexpr float MERGE_SLOWING = 0.06f;        // a start line's speed given up per line ahead of it into its lane
constexpr float MERGE_RAMP = 60;              // feet over which it slows into the merge
constexpr float GRAVITY = 32;                 // ft/s^2
constexpr float AIRBORNE_CLEARANCE = 0.5f;    // feet above the ground at which a rider counts as flying
constexpr float LANDING_PAST_CREST = 14;      // feet down the landing past the far crest a double is jumped to

struct skill {
  const char* file;
  float top;      // ft/s on the straights
  float grip;     // sideways ft/s^2 the riders hold in a bend
  float brake;    // ft/s^2 of slowing before a bend
  float drive;    // ft/s^2 of speeding up after one
  float launch;   // ft/s at the start gate
};

const skill skills[3] = {
    {"lines_novice", 24, 8, 8, 8, 8},
    {"lines_amateur", 29, 11, 10, 10, 9},
    {"lines_expert", 34, 14, 12, 12, 10},
};

struct path_point {
  float x, z;
  float d;      // feet from the path's start
  float lap_s;  // where on the lap it lies (the lap sample's s), -1 on the chute
};

// The racing path: from the start line down the chute to where it meets the lap, then `laps` laps from there.
std::vector<path_point> racing_path(const layout& l, int laps) {
  std::vector<path_point> p;
  auto add = [&p](float x, float z, float lap_s) {
    float d = 0;
    if (!p.empty()) {
      d = p.back().d + dm::hypot(x - p.back().x, z - p.back().z);
      if (d - p.back().d < 0.25f) return;  // a repeated point would give no direction
    }
    p.push_back({x, z, d, lap_s});
  };
  const size_t start = std::min(l.chute.size() - 1, static_cast<size_t>(std::max(0.0f, l.gate_line_s)));
  for (size_t i = start; i < l.chute.size(); ++i) add(l.chute[i].x, l.chute[i].z, -1);
  const size_t n = l.lap.size();
  size_t from = static_cast<size_t>(std::fmod(std::max(0.0f, l.merge_s), l.lap_length) / l.lap_length *
                                    static_cast<float>(n)) % n;
  for (size_t k = 0; k < n * static_cast<size_t>(laps) + (n - from); ++k) {
    const sample& q = l.lap[(from + k) % n];
    add(q.x, q.z, q.s);
  }
  return p;
}

// Unsigned bend (1 / radius) at every path point: the turn of the direction across CURVE_SPAN either side.
std::vector<float> bends(const std::vector<path_point>& p) {
  std::vector<float> k(p.size(), 0);
  size_t a = 0, b = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    while (a < i && p[i].d - p[a].d > CURVE_SPAN) ++a;
    while (b + 1 < p.size() && p[b].d - p[i].d < CURVE_SPAN) ++b;
    if (a == i || b == i) continue;
    float h0 = dm::atan2(p[i].z - p[a].z, p[i].x - p[a].x), h1 = dm::atan2(p[b].z - p[i].z, p[b].x - p[i].x);
    float turn = std::fabs(std::remainder(h1 - h0, 2 * PI_F));
    k[i] = turn / std::max(1.0f, (p[b].d - p[a].d) / 2);
  }
  return k;
}

// Speeds along the path for a skill: held in every bend, braking into it, driving out of it, from the launch.
std::vector<float> speeds(const std::vector<path_point>& p, const std::vector<float>& k, const skill& sk) {
  std::vector<float> v(p.size());
  for (size_t i = 0; i < p.size(); ++i) {
    float worst = k[i];
    for (size_t j = i; j < p.size() && p[j].d - p[i].d < LOOK_AHEAD; ++j) worst = std::max(worst, k[j]);
    v[i] = worst > 0 ? std::min(sk.top, std::sqrt(sk.grip / worst)) : sk.top;
    v[i] = std::max(v[i], 10.0f);
  }
  for (size_t i = p.size() - 1; i-- > 0;)
    v[i] = std::min(v[i], std::sqrt(v[i + 1] * v[i + 1] + 2 * sk.brake * (p[i + 1].d - p[i].d)));
  v[0] = std::min(v[0], sk.launch);
  for (size_t i = 1; i < p.size(); ++i)
    v[i] = std::min(v[i], std::sqrt(v[i - 1] * v[i - 1] + 2 * sk.drive * (p[i].d - p[i - 1].d)));
  return v;
}

// Index of the path point nearest to (x, z) among the first `reach` feet after point `from`.
size_t nearest_after(const std::vector<path_point>& p, size_t from, float x, float z, float reach, float* gap) {
  size_t best = from;
  float best_gap = 1e30f;
  for (size_t i = from; i < p.size() && p[i].d - p[from].d < reach; ++i) {
    float g = dm::hypot(p[i].x - x, p[i].z - z);
    if (g < best_gap) {
      best_gap = g;
      best = i;
    }
  }
  *gap = best_gap;
  return best;
}

// Where a rider riding a line at its speeds leaves the ground: from each point on the ground the flight it would
// take off on (launched along the ground's slope) is followed until it comes down; the points it passes more than
// AIRBORNE_CLEARANCE above the ground are flying, and the lines mark them with a negative speed as the game's own
// learned lines do, so the robots see the jump coming.
std::vector<bool> flying(const layout& l, const std::vector<path_point>& q, const std::vector<float>& qv) {
  std::vector<bool> air(q.size(), false);
  std::vector<float> h(q.size());
  for (size_t i = 0; i < q.size(); ++i) h[i] = layout_height_at(l, q[i].x, q[i].z);
  bool up = false;
  float y = 0, vx = 1, vy = 0;
  for (size_t i = 0; i + 1 < q.size(); ++i) {
    const float dd = q[i + 1].d - q[i].d;
    if (dd <= 0) continue;
    if (!up) {
      const float slope = i > 0 && q[i].d > q[i - 1].d ? (h[i] - h[i - 1]) / (q[i].d - q[i - 1].d) : 0.0f;
      vx = std::max(qv[i], 1.0f) / std::sqrt(1 + slope * slope);
      vy = slope * vx;
      y = h[i];
    }
    const float dt = dd / vx;
    const float next = y + vy * dt - 0.5f * GRAVITY * dt * dt;
    if (next > h[i + 1]) {
      up = true;
      y = next;
      vy -= GRAVITY * dt;
      air[i + 1] = y - h[i + 1] > AIRBORNE_CLEARANCE;
    } else {
      up = false;
    }
  }
  return air;
}

// The ground's slope over the last 2 ft before point i (so a crest's own point launches as its face does).
float slope_before(const std::vector<path_point>& q, const std::vector<float>& h, size_t i) {
  size_t j = i;
  while (j > 0 && q[i].d - q[j].d < 2) --j;
  return q[i].d > q[j].d ? (h[i] - h[j]) / (q[i].d - q[j].d) : 0.0f;
}

// The point where a rider leaving the ground at point i at speed v along the slope comes down again: the first
// later point whose ground the flight does not clear, q.size() when it never does; *highest is the most it rises
// above the ground on the way.
size_t touchdown(const std::vector<path_point>& q, const std::vector<float>& h, size_t i, float slope, float v,
                 float* highest) {
  const float vx = std::max(v, 1.0f) / std::sqrt(1 + slope * slope), vy = slope * vx;
  *highest = 0;
  for (size_t k = i + 1; k < q.size(); ++k) {
    const float t = (q[k].d - q[i].d) / vx;
    const float above = h[i] + vy * t - 0.5f * GRAVITY * t * t - h[k];
    if (above <= 0) return k;
    *highest = std::max(*highest, above);
  }
  return q.size();
}

// The jumps' and rollers' own speeds on a line, its points lying on the lap at lap_s. A double is jumped whole: from
// its lip at the least speed whose flight clears the far face's crest and comes down on the landing (any skill
// rides that fast there, for the gap between the faces and the far face are no place to come down), that speed
// built up over the run-up as the skill drives, held down the landing and given up at its foot as the skill
// brakes. Rollers are rolled at the highest speed that keeps the wheels on the ground over them, braked down to
// before them.
void feature_speeds(const layout& l, const std::vector<path_point>& q, std::vector<float>* v, const skill& sk) {
  std::vector<float> h(q.size());
  for (size_t i = 0; i < q.size(); ++i) h[i] = layout_height_at(l, q[i].x, q[i].z);
  auto on = [&q](size_t i, float s0, float s1) { return q[i].lap_s >= s0 && q[i].lap_s <= s1; };
  std::vector<float> least(q.size(), 0);  // the jumps' speeds, 0 elsewhere
  for (const feature& f : l.features) {
    if (f.kind[0] != 'r') continue;
    for (size_t a = 0; a < q.size(); ++a) {
      if (!on(a, f.s0, f.s1) || (a > 0 && on(a - 1, f.s0, f.s1))) continue;
      size_t b = a;
      while (b + 1 < q.size() && on(b + 1, f.s0, f.s1)) ++b;
      float cap = (*v)[a];
      for (size_t i = a; i <= b; ++i) cap = std::max(cap, (*v)[i]);
      for (; cap > 10; cap -= 0.5f) {
        bool hops = false;
        for (size_t i = a; i <= b && !hops; ++i) {
          float above = 0;
          touchdown(q, h, i, slope_before(q, h, i), cap, &above);
          hops = above > AIRBORNE_CLEARANCE;
        }
        if (!hops) break;
      }
      for (size_t i = a; i <= b; ++i) (*v)[i] = std::min((*v)[i], cap);
    }
  }
  for (const feature& f : l.features) {
    if (f.kind[0] != 'd') continue;
    const float mid = (f.s0 + f.s1) / 2;
    for (size_t a = 0; a < q.size(); ++a) {
      if (!on(a, f.s0, f.s1) || (a > 0 && on(a - 1, f.s0, f.s1))) continue;
      size_t lip = a, crest = a, end = a;
      while (end + 1 < q.size() && on(end + 1, f.s0, f.s1)) ++end;
      for (size_t i = a; i <= end; ++i) {
        if (q[i].lap_s < mid && h[i] > h[lip]) lip = i;
        if (q[i].lap_s >= mid && (crest == a || h[i] > h[crest])) crest = i;
      }
      // The lip launches as the steepest of its face's last 6 ft does: the same on every line across the jump.
      float face = 0;
      for (size_t i = lip; i > a && q[lip].d - q[i].d < 6; --i) face = std::max(face, slope_before(q, h, i));
      float clear = 0;
      for (float s = 20; s <= 80 && clear == 0; s += 0.5f) {
        float above = 0;
        const size_t k = touchdown(q, h, lip, face, s, &above);
        if (k < q.size() && q[k].d > q[crest].d + LANDING_PAST_CREST) clear = s;
      }
      if (clear == 0) continue;
      float above = 0;
      const size_t down = std::max(end, touchdown(q, h, lip, face, clear, &above));  // no braking down the landing
      for (size_t i = 0; i < q.size(); ++i) {
        float want = clear * clear;
        if (i < lip) want -= 2 * sk.drive * (q[lip].d - q[i].d);
        if (i > down && down < q.size()) want -= 2 * sk.brake * (q[i].d - q[down].d);
        if (want > 0) least[i] = std::max(least[i], std::sqrt(want));
      }
    }
  }
  // Braking down to the rollers, driving away from them, then the jumps' speeds on top.
  for (size_t i = q.size() - 1; i-- > 0;)
    (*v)[i] = std::min((*v)[i], std::sqrt((*v)[i + 1] * (*v)[i + 1] + 2 * sk.brake * (q[i + 1].d - q[i].d)));
  for (size_t i = 1; i < q.size(); ++i)
    (*v)[i] = std::min((*v)[i], std::sqrt((*v)[i - 1] * (*v)[i - 1] + 2 * sk.drive * (q[i].d - q[i - 1].d)));
  for (size_t i = 0; i < q.size(); ++i) (*v)[i] = std::max((*v)[i], least[i]);
}

}  // namespace

int write_track_lines(stock_output* out, const layout& l, const std::vector<line_gate>& gates, int sections_first,
                      int sections_normal) {
  const int sections = sections_first + sections_normal;
  std::vector<path_point> path = racing_path(l, 2);
  std::vector<float> bend = bends(path);
  // The path point of every switch point of the sections, in race order, each after the one before.
  std::vector<size_t> cut;
  size_t at = 0;
  for (const line_gate& g : gates) {
    if (static_cast<int>(cut.size()) == sections) break;
    float gap = 0;
    size_t i = nearest_after(path, at, g.x, g.z, 400, &gap);
    if (gap > 6) {
      std::fprintf(stderr, "stockdata: a timing gate at %.1f %.1f lies %.1f ft off the racing path\n", double(g.x),
                   double(g.z), double(gap));
      out->failed = 1;
      return 0;
    }
    at = i;
    if (g.switch_point) cut.push_back(i);
  }
  if (static_cast<int>(cut.size()) != sections) {
    std::fprintf(stderr, "stockdata: %zu switch points on the racing path, %d sections\n", cut.size(), sections);
    out->failed = 1;
    return 0;
  }
  // Every line is the racing path shifted sideways by an offset that may change along it: a robot rides in one of
  // LANES lanes side by side round the lap; from each start gate a line runs straight on beside the others through
  // section 0 and eases over section 1 into the lane nearest to its gate, inside the narrowing chute, so the robots
  // leave the gate side by side and reach the lap spread over the lanes instead of all on one line.
  const size_t chute_from = std::min(l.chute.size() - 1, static_cast<size_t>(std::max(0.0f, l.gate_line_s)));
  const size_t lap_from = cut.size() > 1 ? cut[1] : cut[0];
  auto shifted = [&path](size_t from, size_t to, auto offset) {
    std::vector<path_point> q;
    for (size_t i = from; i <= to; ++i) {
      const size_t a = i > 0 ? i - 1 : 0, b = std::min(i + 1, path.size() - 1);
      const float dx = path[b].x - path[a].x, dz = path[b].z - path[a].z;
      const float len = std::max(dm::hypot(dx, dz), 1e-3f);
      const float o = offset(i);
      // Right of travel seen from above is (-tz, tx), as the start gates stand.
      const float x = path[i].x - dz / len * o, z = path[i].z + dx / len * o;
      const float d = q.empty() ? 0 : q.back().d + dm::hypot(x - q.back().x, z - q.back().z);
      q.push_back({x, z, d, path[i].lap_s});
    }
    return q;
  };
  auto lane_offset = [](int lane) { return (static_cast<float>(lane) - (LANES - 1) / 2.0f) * LANE_SPACING; };
  // The whole path per lane (its speeds start from the launch at the gate like the path's; only the part from
  // section 1's end on is used).
  std::vector<std::vector<path_point>> lanes;
  for (int k = 0; k < LANES; ++k)
    lanes.push_back(shifted(0, path.size() - 1, [&](size_t) { return lane_offset(k); }));
  std::vector<std::vector<path_point>> starts;  // per gate: sections 0 and 1
  std::vector<int> lane_of(START_GATES);
  std::vector<float> lane_gap(START_GATES);       // feet from the gate across to its lane
  for (int g = 0; g < START_GATES; ++g) {
    const float across = (static_cast<float>(g) - (START_GATES - 1) / 2.0f) * GATE_SPACING;
    const int lane = std::clamp(static_cast<int>(std::lround(across / (START_GATES / 2.0f * GATE_SPACING) *
                                                             ((LANES - 1) / 2.0f))) + (LANES - 1) / 2, 0, LANES - 1);
    lane_of[size_t(g)] = lane;
    lane_gap[size_t(g)] = std::fabs(lane_offset(lane) - across);
    const float to = lane_offset(lane), d0 = path[cut[0]].d, d1 = path[lap_from].d;
    starts.push_back(shifted(0, lap_from, [&](size_t i) {
      const float t = d1 > d0 ? std::clamp((path[i].d - d0) / (d1 - d0), 0.0f, 1.0f) : 1.0f;
      const float o = across + (to - across) * t * t * (3 - 2 * t);
      // Inside the chute as it narrows towards the lap: 1 ft from its edge through section 0 (the start lines end
      // more than 3 ft apart, so no robot's pick counts as another's), 3 ft by the end of section 1 unless its lane
      // lies nearer the edge.
      const size_t c = chute_from + i;
      const float half = std::max((c < l.chute.size() ? l.chute[c].width : LAP_WIDTH) / 2 - 1 - 2 * t, std::fabs(to));
      return std::clamp(o, -half, half);
    }));
  }
  auto point_text = [&l](const path_point& p, float speed) {
    return "[" + fixed(p.x, 6) + " " + fixed(layout_height_at(l, p.x, p.z) + RIDE_HEIGHT, 6) + " " + fixed(p.z, 6) +
           "] " + fixed(speed, 6) + " 0.000000\n";
  };
  for (const skill& sk : skills) {
    const std::vector<float> v = speeds(path, bend, sk);
    // Speeds along a line: its own bends, never faster than the racing path's at the same place.
    auto line_speeds = [&](const std::vector<path_point>& q, size_t first) {
      std::vector<float> qv = speeds(q, bends(q), sk);
      for (size_t i = 0; i < q.size(); ++i) qv[i] = std::min(qv[i], v[first + i]);
      feature_speeds(l, q, &qv, sk);
      return qv;
    };
    // Seconds from the line's start to each of its points.
    auto clock = [](const std::vector<path_point>& q, const std::vector<float>& qv) {
      std::vector<float> t(q.size(), 0);
      for (size_t i = 1; i < q.size(); ++i) t[i] = t[i - 1] + 2 * (q[i].d - q[i - 1].d) / (qv[i] + qv[i - 1]);
      return t;
    };
    // One slot: the points of q from a to b (indices into q), a quarter of a second apart at speed, never more than
    // 8 ft, the ends included.
    auto slot_text = [&](const std::vector<path_point>& q, const std::vector<float>& qv, size_t a, size_t b,
                         int32_t section_ticks, int32_t pair_ticks) {
      const std::vector<bool> air = flying(l, q, qv);
      std::vector<size_t> picked = {a};
      for (size_t i = a + 1; i < b; ++i)
        if (q[i].d - q[picked.back()].d >= std::min(8.0f, std::max(3.0f, qv[i] * 0.25f))) picked.push_back(i);
      picked.push_back(b);
      std::string t = std::to_string(picked.size()) + " " + std::to_string(section_ticks) + " " +
                      std::to_string(pair_ticks) + " 0 " + std::to_string(TIME_NONE) + " " +
                      std::to_string(TIME_NONE) + " 0 0 0\n";
      for (size_t i : picked) t += point_text(q[i], air[i] ? -qv[i] : qv[i]);
      return t;
    };
    auto ticks_of = [](float seconds) { return static_cast<int32_t>(std::lround(seconds * TICKS)); };
    std::vector<std::vector<float>> lane_v, lane_t;
    for (const std::vector<path_point>& q : lanes) {
      lane_v.push_back(line_speeds(q, 0));
      lane_t.push_back(clock(q, lane_v.back()));
    }
    // A lap section's time in a lane: from switch point a to b (path indices).
    auto lane_ticks = [&](int k, size_t a, size_t b) { return ticks_of(lane_t[size_t(k)][b] - lane_t[size_t(k)][a]); };
    std::string first_two[2];
    for (int g = 0; g < START_GATES; ++g) {
      const std::vector<path_point>& q = starts[size_t(g)];
      std::vector<float> qv = line_speeds(q, 0);
      // The gates that ease into one lane would meet in it side by side: the one nearest the lane rides on at speed,
      // each further one a little slower through section 1, so they reach the lane one behind the other.
      int rank = 0;
      for (int h = 0; h < START_GATES; ++h)
        if (h != g && lane_of[size_t(h)] == lane_of[size_t(g)] &&
            (lane_gap[size_t(h)] < lane_gap[size_t(g)] || (lane_gap[size_t(h)] == lane_gap[size_t(g)] && h < g)))
          ++rank;
      const float slower = 1 - MERGE_SLOWING * static_cast<float>(rank);
      for (size_t i = cut[0]; i < q.size(); ++i) {
        const float ramp = std::clamp((q[i].d - q[cut[0]].d) / MERGE_RAMP, 0.0f, 1.0f);
        qv[i] = std::max(10.0f, qv[i] * (1 - (1 - slower) * ramp));
      }
      const std::vector<float> t = clock(q, qv);
      const int32_t s0 = ticks_of(t[cut[0]]), s1 = ticks_of(t[lap_from] - t[cut[0]]);
      if (sections < 2) {
        first_two[0] += slot_text(q, qv, 0, cut[0], s0, s0);
        continue;
      }
      // The pair of section 1 runs on in the lane it ends in.
      int lane = 0;
      for (int k = 1; k < LANES; ++k)
        if (std::fabs(lanes[size_t(k)][lap_from].x - q.back().x) + std::fabs(lanes[size_t(k)][lap_from].z - q.back().z) <
            std::fabs(lanes[size_t(lane)][lap_from].x - q.back().x) +
                std::fabs(lanes[size_t(lane)][lap_from].z - q.back().z))
          lane = k;
      const size_t next_to = sections > 2 ? cut[2] : cut[1];
      first_two[0] += slot_text(q, qv, 0, cut[0], s0, s0 + s1);
      first_two[1] += slot_text(q, qv, cut[0], lap_from, s1, s1 + lane_ticks(lane, lap_from, next_to));
    }
    std::string text = "ct03 " + std::to_string(sections) + "\n";
    text += std::to_string(START_GATES) + "\n" + first_two[0];
    if (sections > 1) text += std::to_string(START_GATES) + "\n" + first_two[1];
    for (int c = 2; c < sections; ++c) {
      const size_t from = cut[static_cast<size_t>(c - 1)], to = cut[static_cast<size_t>(c)];
      // The pair runs on into the next section: after the lap's last one, the lap's first.
      const int next = c + 1 < sections ? c + 1 : std::max(sections_first, 2);
      const size_t next_from = cut[static_cast<size_t>(next - 1)], next_to = cut[static_cast<size_t>(next)];
      text += std::to_string(LANES) + "\n";
      for (int k = 0; k < LANES; ++k) {
        const int32_t section_ticks = lane_ticks(k, from, to);
        text += slot_text(lanes[size_t(k)], lane_v[size_t(k)], from, to, section_ticks,
                          section_ticks + lane_ticks(k, next_from, next_to));
      }
    }
    stock_write_text(out, "rabbithill/" + std::string(sk.file), text);
  }
  return !out->failed;
}
