// The stock robot lines of "rabbithill": the racing path (the chute from the gates, then the lap round and round)
// sampled every few feet, a speed at every point from the bend ahead and the skill's grip, braking and drive, cut
// at the switch points into the sections of the game's line store, one slot each.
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
  float d;  // feet from the path's start
};

// The racing path: from the start line down the chute to where it meets the lap, then `laps` laps from there.
std::vector<path_point> racing_path(const layout& l, int laps) {
  std::vector<path_point> p;
  auto add = [&p](float x, float z) {
    float d = 0;
    if (!p.empty()) {
      d = p.back().d + dm::hypot(x - p.back().x, z - p.back().z);
      if (d - p.back().d < 0.25f) return;  // a repeated point would give no direction
    }
    p.push_back({x, z, d});
  };
  const size_t start = std::min(l.chute.size() - 1, static_cast<size_t>(std::max(0.0f, l.gate_line_s)));
  for (size_t i = start; i < l.chute.size(); ++i) add(l.chute[i].x, l.chute[i].z);
  const size_t n = l.lap.size();
  size_t from = static_cast<size_t>(std::fmod(std::max(0.0f, l.merge_s), l.lap_length) / l.lap_length *
                                    static_cast<float>(n)) % n;
  for (size_t k = 0; k < n * static_cast<size_t>(laps) + (n - from); ++k) {
    const sample& q = l.lap[(from + k) % n];
    add(q.x, q.z);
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
  for (const skill& sk : skills) {
    std::vector<float> v = speeds(path, bend, sk);
    // The section times along the path, to give every slot its expected section and pair times.
    std::vector<float> seconds(path.size(), 0);
    for (size_t i = 1; i < path.size(); ++i)
      seconds[i] = seconds[i - 1] + 2 * (path[i].d - path[i - 1].d) / (v[i] + v[i - 1]);
    auto ticks = [&](size_t a, size_t b) { return static_cast<int32_t>(std::lround((seconds[b] - seconds[a]) * TICKS)); };
    std::string text = "ct03 " + std::to_string(sections) + "\n";
    for (int c = 0; c < sections; ++c) {
      size_t from = c == 0 ? 0 : cut[static_cast<size_t>(c - 1)], to = cut[static_cast<size_t>(c)];
      // The pair runs on into the next section: after the lap's last one, the lap's first.
      const int next = c + 1 < sections ? c + 1 : sections_first;
      const size_t next_from = next == 0 ? 0 : cut[static_cast<size_t>(next - 1)], next_to = cut[static_cast<size_t>(next)];
      // Points a quarter of a second apart at speed, never more than 8 ft, the section's ends included.
      std::vector<size_t> picked = {from};
      for (size_t i = from + 1; i < to; ++i) {
        float gap = path[i].d - path[picked.back()].d;
        if (gap >= std::min(8.0f, std::max(3.0f, v[i] * 0.25f))) picked.push_back(i);
      }
      picked.push_back(to);
      int32_t section_ticks = ticks(from, to), pair_ticks = section_ticks + ticks(next_from, next_to);
      text += "1\n" + std::to_string(picked.size()) + " " + std::to_string(section_ticks) + " " +
              std::to_string(pair_ticks) + " 0 " + std::to_string(TIME_NONE) + " " + std::to_string(TIME_NONE) +
              " 0 0 0\n";
      for (size_t i : picked)
        text += "[" + fixed(path[i].x, 6) + " " + fixed(layout_height_at(l, path[i].x, path[i].z) + RIDE_HEIGHT, 6) +
                " " + fixed(path[i].z, 6) + "] " + fixed(v[i], 6) + " 0.000000\n";
    }
    stock_write_text(out, "rabbithill/" + std::string(sk.file), text);
  }
  return !out->failed;
}
