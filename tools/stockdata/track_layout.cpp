// The course of "rabbithill": a closed spline through hand-placed points over a hill, smoothed in height, with
// jumps and rollers on its straights and berms in its turns; a start chute beside the main straight; then the
// height field cut from the land around both, quantised as the game reads it, and the ground of every vertex.
#include "tools/stockdata/track_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/math_constants.h"
#include "tools/stockdata/det_math.h"
#include "tools/stockdata/noise.h"

namespace track {

namespace {

float smoothstep(float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

// The lap's points, in order of travel. The main straight runs east along z = 862; the course climbs the hill to
// the north, comes back down the west side and turns onto the straight again.
constexpr float lap_points[][2] = {
    {130, 862}, {290, 863}, {450, 864}, {610, 865}, {770, 866}, {880, 820}, {900, 700}, {850, 600},
    {740, 580}, {620, 640}, {500, 700}, {380, 690}, {320, 600}, {360, 480}, {500, 450}, {660, 470},
    {820, 430}, {900, 320}, {880, 180}, {760, 110}, {600, 130}, {470, 220}, {330, 250}, {210, 170},
    {110, 260}, {120, 420}, {190, 540}, {130, 680}, {90, 790},
};
constexpr int LAP_POINTS = sizeof lap_points / sizeof lap_points[0];

constexpr float FINISH_X = 360;      // the finish line crosses the main straight here
constexpr float CHUTE_BACK = 130;    // the chute starts this far behind the finish line (along the lap)
constexpr float MERGE_AFTER = 300;   // and joins the lap this far after it
constexpr float CHUTE_OFFSET = 60;   // feet between the chute's centre line and the lap's beside it
constexpr float EASE_LENGTH = 160;   // the stretch over which the chute swings into the lap
constexpr float PAD_WIDTH = 64;      // the start pad, wide enough for the gates
constexpr float GATE_LINE = 110;     // the gates stand this far along the chute; ten rows fit behind them
constexpr float PAD_AHEAD = 40;      // flat pad ahead of the gates

float catmull_rom(float p0, float p1, float p2, float p3, float t) {
  float t2 = t * t, t3 = t2 * t;
  return 0.5f * (2 * p1 + (-p0 + p2) * t + (2 * p0 - 5 * p1 + 4 * p2 - p3) * t2 + (-p0 + 3 * p1 - 3 * p2 + p3) * t3);
}

// A polyline through points (x, z pairs) resampled every foot: tangents, arc length, curvature.
std::vector<sample> resample(const std::vector<float>& xz, bool closed) {
  std::vector<float> dense_x, dense_z;
  size_t n = xz.size() / 2;
  size_t segments = closed ? n : n - 1;
  for (size_t i = 0; i < segments; ++i)
    for (int k = 0; k < 64; ++k) {
      float t = static_cast<float>(k) / 64;
      auto at = [&](long j, int c) {
        long m = static_cast<long>(n);
        if (closed) j = ((j % m) + m) % m;
        else j = std::clamp(j, 0L, m - 1);
        return xz[static_cast<size_t>(j) * 2 + static_cast<size_t>(c)];
      };
      long a = static_cast<long>(i);
      dense_x.push_back(catmull_rom(at(a - 1, 0), at(a, 0), at(a + 1, 0), at(a + 2, 0), t));
      dense_z.push_back(catmull_rom(at(a - 1, 1), at(a, 1), at(a + 1, 1), at(a + 2, 1), t));
    }
  if (!closed) {
    dense_x.push_back(xz[2 * (n - 1)]);
    dense_z.push_back(xz[2 * (n - 1) + 1]);
  } else {
    dense_x.push_back(dense_x[0]);
    dense_z.push_back(dense_z[0]);
  }
  // Arc length along the dense line, then one sample per foot.
  std::vector<double> length(dense_x.size(), 0);
  for (size_t i = 1; i < dense_x.size(); ++i)
    length[i] = length[i - 1] + dm::hypot(dense_x[i] - dense_x[i - 1], dense_z[i] - dense_z[i - 1]);
  double total = length.back();
  size_t count = static_cast<size_t>(std::floor(total));
  std::vector<sample> out;
  size_t j = 0;
  for (size_t k = 0; k < count; ++k) {
    double s = static_cast<double>(k) * total / static_cast<double>(count);
    while (j + 2 < length.size() && length[j + 1] < s) ++j;
    double f = (s - length[j]) / std::max(1e-9, length[j + 1] - length[j]);
    sample p{};
    p.x = static_cast<float>(dense_x[j] + f * (dense_x[j + 1] - dense_x[j]));
    p.z = static_cast<float>(dense_z[j] + f * (dense_z[j + 1] - dense_z[j]));
    p.s = static_cast<float>(s);
    out.push_back(p);
  }
  size_t m = out.size();
  for (size_t k = 0; k < m; ++k) {
    size_t prev = k ? k - 1 : (closed ? m - 1 : 0), next = k + 1 < m ? k + 1 : (closed ? 0 : m - 1);
    float dx = out[next].x - out[prev].x, dz = out[next].z - out[prev].z;
    float len = dm::hypot(dx, dz);
    out[k].tx = dx / len;
    out[k].tz = dz / len;
  }
  for (size_t k = 0; k < m; ++k) {
    size_t prev = k ? k - 1 : (closed ? m - 1 : 0), next = k + 1 < m ? k + 1 : (closed ? 0 : m - 1);
    float cross = out[prev].tx * out[next].tz - out[prev].tz * out[next].tx;
    float dot = out[prev].tx * out[next].tx + out[prev].tz * out[next].tz;
    float ds = next > prev ? out[next].s - out[prev].s : static_cast<float>(total) / static_cast<float>(m) * 2;
    out[k].curvature = dm::atan2(cross, dot) / std::max(ds, 1e-3f);
  }
  return out;
}

// Gaussian smoothing of one value along a path (closed paths wrap).
template <class Get, class Set>
void smooth_along(std::vector<sample>* path, bool closed, float sigma, Get get, Set set) {
  long m = static_cast<long>(path->size());
  long reach = static_cast<long>(3 * sigma);
  std::vector<float> in(path->size()), out(path->size());
  for (long k = 0; k < m; ++k) in[static_cast<size_t>(k)] = get((*path)[static_cast<size_t>(k)]);
  for (long k = 0; k < m; ++k) {
    double sum = 0, weight = 0;
    for (long d = -reach; d <= reach; ++d) {
      long j = k + d;
      if (closed) j = ((j % m) + m) % m;
      else if (j < 0 || j >= m) continue;
      double w = dm::exp(-0.5 * (static_cast<double>(d) * d) / (sigma * sigma));
      sum += w * in[static_cast<size_t>(j)];
      weight += w;
    }
    out[static_cast<size_t>(k)] = static_cast<float>(sum / weight);
  }
  for (long k = 0; k < m; ++k) set(&(*path)[static_cast<size_t>(k)], out[static_cast<size_t>(k)]);
}

// The profile of each feature as a function of the distance u from its start.
float ramp(float u, float length, float height, float power) {  // rises to `height` at `length`, steepening
  return height * dm::pow(std::clamp(u / length, 0.0f, 1.0f), power);
}

float table_profile(float u, float up, float top, float down, float h) {
  if (u < up) return ramp(u, up, h, 1.6f);
  if (u < up + top) return h;
  return h * (1 - smoothstep((u - up - top) / down));
}

float double_profile(float u, float up, float h, float gap, float land) {
  float back = 8;
  if (u < up) return ramp(u, up, h, 1.7f);
  if (u < up + back) return h * (1 - smoothstep((u - up) / back));
  float face = 6, l0 = up + back + gap;
  if (u < l0) return 0;
  if (u < l0 + face) return h * smoothstep((u - l0) / face);
  return h * (1 - smoothstep((u - l0 - face) / land));
}

float rollers_profile(float u, float spacing, int count, float h) {
  float end = spacing * static_cast<float>(count);
  if (u < 0 || u > end) return 0;
  float wave = 0.5f - 0.5f * dm::cos(2 * PI_F * u / spacing);
  float fade = smoothstep(u / spacing) * smoothstep((end - u) / spacing);
  return h * wave * (0.4f + 0.6f * fade);
}

struct placed_feature {
  const char* kind;
  float s0, length;
  float a, b, c, d, e;  // the profile's parameters
};

float feature_height(const placed_feature& f, float s) {
  float u = s - f.s0;
  if (u < 0 || u > f.length) return 0;
  if (f.kind[0] == 't') return table_profile(u, f.a, f.b, f.c, f.d);
  if (f.kind[0] == 'd') return double_profile(u, f.a, f.b, f.c, f.d);
  if (f.kind[0] == 'r') return rollers_profile(u, f.a, static_cast<int>(f.b), f.c);
  return table_profile(u, f.a, f.b, f.c, f.d);  // "step": a long table climbing the hill
}

float berm_height(float curvature) {
  // Tight turns get tall berms: about 4 ft at a 50 ft radius, nothing from 200 ft up.
  float k = std::fabs(curvature);
  return std::clamp((k * 100 - 0.5f) * 3.0f, 0.0f, 4.5f);
}

struct nearest {
  float distance;  // unsigned distance to the centre line
  float side;      // signed lateral distance: positive to the right of travel seen from above
  const sample* at;
};

// A bucket grid over the samples of one path for nearest-sample searches.
struct sample_grid {
  static constexpr float BUCKET = 32;
  int32_t side = 0;
  std::vector<std::vector<int32_t>> buckets;
  const std::vector<sample>* path = nullptr;

  void build(const std::vector<sample>* p) {
    path = p;
    side = static_cast<int32_t>(std::ceil(TERRAIN_SIZE / BUCKET)) + 1;
    buckets.assign(static_cast<size_t>(side * side), {});
    for (size_t i = 0; i < p->size(); ++i) {
      int32_t bx = std::clamp(static_cast<int32_t>((*p)[i].x / BUCKET), 0, side - 1);
      int32_t bz = std::clamp(static_cast<int32_t>((*p)[i].z / BUCKET), 0, side - 1);
      buckets[static_cast<size_t>(bz * side + bx)].push_back(static_cast<int32_t>(i));
    }
  }

  // The nearest sample within `reach` buckets, or none (at = null).
  nearest find(float x, float z, int32_t reach) const {
    nearest best{1e30f, 0, nullptr};
    int32_t bx = static_cast<int32_t>(std::floor(x / BUCKET)), bz = static_cast<int32_t>(std::floor(z / BUCKET));
    for (int32_t j = bz - reach; j <= bz + reach; ++j)
      for (int32_t i = bx - reach; i <= bx + reach; ++i) {
        if (i < 0 || j < 0 || i >= side || j >= side) continue;
        for (int32_t k : buckets[static_cast<size_t>(j * side + i)]) {
          const sample& q = (*path)[static_cast<size_t>(k)];
          float d = dm::hypot(x - q.x, z - q.z);
          if (d < best.distance) best = {d, 0, &q};
        }
      }
    if (best.at) best.side = best.at->tx * (z - best.at->z) - best.at->tz * (x - best.at->x);
    return best;
  }
};

// The surface the track gives a point beside its centre sample: flat across, raised towards the outside of turns.
float surface_height(const sample& q, float side) {
  float half = q.width / 2;
  float outer = q.curvature > 0 ? -side : side;  // positive on the outside of the turn
  float h = q.height;
  if (outer > 0) {
    float t = std::min(outer / half, 1.3f);
    h += q.bank * t * t;
  }
  return h;
}

}  // namespace

float base_height(float x, float z) {
  // The hill the course is named after rises north of the start; a lower knoll in the south-west; rolling ground.
  float dx = x - 600, dz = z - 280;
  float hill = 58 * dm::exp(-(dx * dx + dz * dz) / (2 * 210.0f * 210.0f));
  float kx = x - 230, kz = z - 640;
  float knoll = 14 * dm::exp(-(kx * kx + kz * kz) / (2 * 120.0f * 120.0f));
  float roll = 10 * (fractal_noise2(x / 180, z / 180, 0, 4, 77) - 0.5f);
  float slope = 0.01f * (z - 512);
  return 30 + hill + knoll + roll - slope;
}

int layout_build(layout* l) {
  std::vector<float> xz;
  for (int i = 0; i < LAP_POINTS; ++i) {
    xz.push_back(lap_points[i][0]);
    xz.push_back(lap_points[i][1]);
  }
  std::vector<sample> lap = resample(xz, true);
  // Start the lap at the finish line.
  size_t finish = 0;
  for (size_t i = 0; i < lap.size(); ++i)
    if (lap[i].z > 800 && std::fabs(lap[i].x - FINISH_X) < std::fabs(lap[finish].x - FINISH_X)) finish = i;
  std::rotate(lap.begin(), lap.begin() + static_cast<long>(finish), lap.end());
  float step = lap.size() > 1 ? lap[1].s - lap[0].s : 1;
  for (size_t i = 0; i < lap.size(); ++i) lap[i].s = static_cast<float>(i) * step;
  float lap_length = static_cast<float>(lap.size()) * step;
  smooth_along(&lap, true, 12, [](const sample& p) { return p.curvature; },
               [](sample* p, float v) { p->curvature = v; });
  for (sample& p : lap) {
    p.width = LAP_WIDTH;
    p.height = base_height(p.x, p.z);
  }
  // Follow the land, but smoothly: no bumps shorter than a few bike lengths, and grades a bike can climb.
  smooth_along(&lap, true, 45, [](const sample& p) { return p.height; }, [](sample* p, float v) { p->height = v; });
  for (int pass = 0; pass < 4; ++pass)
    for (size_t i = 0; i < lap.size(); ++i) {
      size_t j = (i + 1) % lap.size();
      float limit = 0.2f * step;
      lap[j].height = std::clamp(lap[j].height, lap[i].height - limit, lap[i].height + limit);
    }
  smooth_along(&lap, true, 8, [](const sample& p) { return p.height; }, [](sample* p, float v) { p->height = v; });
  std::vector<float> plain_height(lap.size());
  for (size_t i = 0; i < lap.size(); ++i) plain_height[i] = lap[i].height;

  float L = lap_length;
  // Jumps and rollers, each on a stretch of lap that runs straight.
  // Distances along the lap of the straighter stretches, found from the lap's turn radii.
  std::vector<placed_feature> features = {
      {"table", 940, 20 + 35 + 30, 20, 35, 30, 5.5f, 0},
      {"step", 1580, 30 + 45 + 70, 30, 45, 70, 6.0f, 0},
      {"rollers", 1765, 7 * 18.0f, 18, 7, 2.2f, 0, 0},
      {"double", 2650, 20 + 8 + 34 + 6 + 34, 20, 7.0f, 34, 34, 0},
      {"rollers", 3225, 6 * 16.0f, 16, 6, 1.8f, 0, 0},
      {"table", 3545, 18 + 25 + 26, 18, 25, 26, 4.5f, 0},
  };
  for (placed_feature& f : features) {
    // Slide the feature forward to the straightest stretch nearby, so the lip and landing point along the lap.
    float best_s = f.s0, best_turn = 1e30f;
    for (float shift = -30; shift <= 30; shift += 2) {
      float s0 = f.s0 + shift, worst = 0;
      for (float s = s0 - 20; s <= s0 + f.length + 20; s += 2) {
        size_t k = static_cast<size_t>(std::fmod(std::fmod(s, L) + L, L) / step) % lap.size();
        worst = std::max(worst, std::fabs(lap[k].curvature));
      }
      if (worst < best_turn) {
        best_turn = worst;
        best_s = s0;
      }
    }
    f.s0 = best_s;
    if (best_turn > 1.0f / 130) {
      std::fprintf(stderr, "stockdata: the %s at %.0f ft lies on a turn of radius %.0f ft\n", f.kind, f.s0,
                   1 / best_turn);
      return 0;
    }
    l->features.push_back({f.kind, f.s0, f.s0 + f.length});
  }
  for (sample& p : lap) {
    for (const placed_feature& f : features) p.height += feature_height(f, p.s);
    p.bank = berm_height(p.curvature);
  }

  // The start chute: beside the main straight, CHUTE_OFFSET to the left of the lap, then swinging into it.
  std::vector<sample> chute;
  float s_start = L - CHUTE_BACK, s_merge = MERGE_AFTER;
  float total = CHUTE_BACK + MERGE_AFTER;
  for (float u = 0; u <= total; u += step) {
    float s_lap = std::fmod(s_start + u, L);
    size_t k = static_cast<size_t>(s_lap / step) % lap.size();
    const sample& q = lap[k];
    float ease = u < total - EASE_LENGTH ? 1.0f : 1 - smoothstep((u - (total - EASE_LENGTH)) / EASE_LENGTH);
    float offset = CHUTE_OFFSET * ease;
    sample c = q;
    c.x = q.x + q.tz * offset;  // to the left of travel seen from above (x east, z south)
    c.z = q.z - q.tx * offset;
    c.curvature = 0;
    c.bank = 0;
    float narrow = smoothstep((u - GATE_LINE - PAD_AHEAD) / 150);
    c.width = PAD_WIDTH + (LAP_WIDTH - PAD_WIDTH) * narrow;
    // Level with the lap beside it, then the land in between, and flat over the pad.
    c.height = plain_height[k] + (1 - ease) * (lap[k].height - plain_height[k]);
    chute.push_back(c);
  }
  for (size_t i = 0; i < chute.size(); ++i) {
    chute[i].s = static_cast<float>(i) * step;
    size_t next = std::min(i + 1, chute.size() - 1), prev = i ? i - 1 : 0;
    float dx = chute[next].x - chute[prev].x, dz = chute[next].z - chute[prev].z;
    float len = dm::hypot(dx, dz);
    chute[i].tx = dx / len;
    chute[i].tz = dz / len;
  }
  size_t gate_index = static_cast<size_t>(GATE_LINE / step);
  float pad_level = chute[gate_index].height;
  for (sample& c : chute) {
    float flat = 1 - smoothstep((c.s - GATE_LINE - PAD_AHEAD) / 60);
    c.height = pad_level + (c.height - pad_level) * (1 - flat);
  }

  // Rules the layout must keep: on the terrain, and no two stretches of the lap closer than their edges allow.
  for (const std::vector<sample>* path : {&lap, &chute})
    for (const sample& p : *path)
      if (p.x < p.width + BLEND || p.z < p.width + BLEND || p.x > TERRAIN_SIZE - p.width - BLEND ||
          p.z > TERRAIN_SIZE - p.width - BLEND) {
        std::fprintf(stderr, "stockdata: the course leaves the terrain at (%.0f, %.0f)\n", p.x, p.z);
        return 0;
      }
  for (size_t i = 0; i < lap.size(); i += 4)
    for (size_t j = i + 4; j < lap.size(); j += 4) {
      float along = std::fabs(lap[i].s - lap[j].s);
      along = std::min(along, L - along);
      if (along < 260) continue;  // neighbours along the lap (the two sides of a hairpin included)
      if (dm::hypot(lap[i].x - lap[j].x, lap[i].z - lap[j].z) < LAP_WIDTH + 2 * BLEND) {
        std::fprintf(stderr, "stockdata: the lap passes itself at (%.0f, %.0f)\n", lap[i].x, lap[i].z);
        return 0;
      }
    }

  // The height field: the land, pulled to the track surface on and beside each path.
  sample_grid lap_grid, chute_grid;
  lap_grid.build(&lap);
  chute_grid.build(&chute);
  l->heights.assign(static_cast<size_t>(GRID) * GRID, 0);
  l->grounds.assign(static_cast<size_t>(GRID) * GRID, GRASS);
  l->track_weight.assign(static_cast<size_t>(GRID) * GRID, 0);
  std::vector<float> raw(static_cast<size_t>(GRID) * GRID);
  for (int32_t zi = 0; zi < GRID; ++zi)
    for (int32_t xi = 0; xi < GRID; ++xi) {
      float x = static_cast<float>(xi) * CELL, z = static_cast<float>(zi) * CELL;
      float land = base_height(x, z);
      float weights = 0, pull = 0;
      uint8_t ground = GRASS;
      float best_inside = 1e30f;
      for (const sample_grid* g : {&lap_grid, &chute_grid}) {
        nearest n = g->find(x, z, 2);
        if (!n.at) continue;
        float half = n.at->width / 2;
        float edge = n.distance - half;  // negative on the track
        float w = edge <= 0 ? 1.0f : 1 - smoothstep(edge / BLEND);
        if (w <= 0) continue;
        float target = surface_height(*n.at, std::clamp(n.side, -half * 1.3f, half * 1.3f));
        weights += w;
        pull += w * (target - land);
        if (edge < best_inside) {
          best_inside = edge;
          if (edge < 2) ground = g == &chute_grid && n.at->s < GATE_LINE + PAD_AHEAD + 100 && edge < -2 ? HARDPACK : DIRT;
        }
      }
      size_t idx = static_cast<size_t>(zi) * GRID + static_cast<size_t>(xi);
      raw[idx] = land + (weights > 1 ? pull / weights : pull);
      l->grounds[idx] = ground;
      l->track_weight[idx] = std::min(1.0f, weights);
    }
  // Quantise as "terrain.hf" stores them, and keep what the game will read back.
  float lo = *std::min_element(raw.begin(), raw.end()), hi = *std::max_element(raw.begin(), raw.end());
  l->min_height = std::floor(lo) - 1;
  l->max_height = std::ceil(hi) + 1;
  l->samples.resize(raw.size());
  double range = static_cast<double>(l->max_height) - l->min_height;
  for (size_t i = 0; i < raw.size(); ++i) {
    long v = std::lround((raw[i] - l->min_height) / range * 65535.0);
    l->samples[i] = static_cast<uint16_t>(std::clamp(v, 0L, 65535L));
    l->heights[i] = static_cast<float>(l->min_height + l->samples[i] * range * 1.5259021896696422e-05);
  }
  l->lap = lap;
  l->chute = chute;
  l->lap_length = L;
  l->merge_s = s_merge;
  l->gate_line_s = GATE_LINE;
  return 1;
}

float layout_height_at(const layout& l, float x, float z) {
  auto H = [&](int32_t i, int32_t j) {
    i = std::clamp(i, 0, GRID - 1);
    j = std::clamp(j, 0, GRID - 1);
    return l.heights[static_cast<size_t>(j) * GRID + static_cast<size_t>(i)];
  };
  float fx = x * (1 / CELL), fz = z * (1 / CELL);
  int32_t ix = static_cast<int32_t>(std::floor(fx)), iz = static_cast<int32_t>(std::floor(fz));
  float u = fx - static_cast<float>(ix), v = fz - static_cast<float>(iz);
  if ((ix + iz) & 1) {
    if (u + v <= 1) return H(ix, iz) + u * (H(ix + 1, iz) - H(ix, iz)) + v * (H(ix, iz + 1) - H(ix, iz));
    return H(ix + 1, iz + 1) + (1 - u) * (H(ix, iz + 1) - H(ix + 1, iz + 1)) +
           (1 - v) * (H(ix + 1, iz) - H(ix + 1, iz + 1));
  }
  if (v <= u) return H(ix + 1, iz) + (1 - u) * (H(ix, iz) - H(ix + 1, iz)) + v * (H(ix + 1, iz + 1) - H(ix + 1, iz));
  return H(ix, iz + 1) + u * (H(ix + 1, iz + 1) - H(ix, iz + 1)) + (1 - v) * (H(ix, iz) - H(ix, iz + 1));
}

}  // namespace track
