// The blade of the tracked rig over the height grid: dig, dig and push, fill, smooth.
#include "track/blade_sculpt.h"

#include <ode/ode.h>

#include <cmath>

#include "platform/quav_check.h"
#include "terrain/terrain.h"
#include "terrain/terrain_shading.h"
#include "track/tile_paint.h"
#include "track/tracked_rig.h"

namespace {

// Reshapes the height grid along a straight blade carried ahead of the chassis. blade_sculpt
// derives the blade from the chassis pose and visits the vertices around it; depending on the mode
// it cuts, fills or averages, and terrain_push_material carries loose material downhill. Heights
// are written through set_height, which also tracks the height range and the changed box used for
// reshading. The work is done in place, so later vertices of a pass see the heights that earlier
// ones left.
constexpr float BLADE_AHEAD = 7.0f;       // blade centre ahead of the point below the chassis centre
constexpr float BLADE_BELOW = 2.0f;       // that point below the chassis centre
constexpr float BLADE_HALF_LENGTH = 6.0f;
constexpr int32_t SMOOTH_RADIUS = 10;     // smoothing takes the mean of 21 x 21 vertices
constexpr float NEAR_BLADE_SQ = 0.25f;    // fill and smooth touch vertices within 0.5 of the blade

float& height(terrain_record* t, int64_t x, int64_t z) {
  QUAV_CHECK(x >= 0 && z >= 0 && x < t->grid_side && z < t->grid_side);
  return t->heights[z * t->grid_side + x];
}

int inside(const terrain_record* t, int64_t x, int64_t z) {
  return x >= 0 && z >= 0 && x < t->grid_side && z < t->grid_side;
}

void set_height(terrain_record* t, int64_t x, int64_t z, float h, sculpt_box* changed) {
  height(t, x, z) = h;
  // The range only widens: cutting down the highest vertex leaves max_height as it was, so the two
  // values are bounds, not exact extremes.
  if (h < t->min_height) t->min_height = h;
  if (h > t->max_height) t->max_height = h;
  t->heights_changed = 1;
  if (!changed) return;
  // The first vertex replaces the zeroed box; merging with it would stretch the box to vertex (0,
  // 0).
  if (!changed->any) {
    *changed = {x, z, x, z, 1};
    return;
  }
  if (x < changed->x0) changed->x0 = x;
  if (x > changed->x1) changed->x1 = x;
  if (z < changed->z0) changed->z0 = z;
  if (z > changed->z1) changed->z1 = z;
}

float smoothed(const terrain_record* t, int64_t x, int64_t z) {
  double sum = 0.0;
  int64_t last = t->grid_side - 1;
  for (int64_t j = -SMOOTH_RADIUS; j <= SMOOTH_RADIUS; ++j)
    for (int64_t i = -SMOOTH_RADIUS; i <= SMOOTH_RADIUS; ++i) {
      // Samples outside the grid repeat the edge vertex, which keeps the divisor at 441. At x = 0,
      // 11 of the 21 samples in a row come from column 0.
      int64_t u = x + i < 0 ? 0 : x + i > last ? last : x + i;
      int64_t v = z + j < 0 ? 0 : z + j > last ? last : z + j;
      sum += t->heights[v * t->grid_side + u];
    }
  int64_t n = 2 * SMOOTH_RADIUS + 1;
  return float(sum / double(n * n));
}

}  // namespace

void terrain_push_material(terrain_record* t, int64_t x, int64_t z, float dx, float dz, float amount,
                           int skip_first, sculpt_box* changed) {
  if (t->frozen || !t->heights || !inside(t, x, z)) return;
  // A zero component counts as positive, so there are two neighbours to choose from. The walk
  // never steps back, which guarantees that it ends at a corner of the grid at the latest.
  int64_t sx = dx >= 0.0f ? 1 : -1, sz = dz >= 0.0f ? 1 : -1;
  float cs = t->cell_size;
  for (int first = 1;; first = 0) {
    int a = inside(t, x + sx, z), b = inside(t, x, z + sz);
    float g = height(t, x, z);
    if (!a && !b) {  // the edge of the grid: the rest stays here
      set_height(t, x, z, g + amount, changed);
      return;
    }
    // The lower neighbour takes the material; on a tie the step goes along x. If one neighbour is
    // outside, the walk follows the edge.
    int take_a = a && (!b || height(t, x + sx, z) <= height(t, x, z + sz));
    int64_t nx = take_a ? x + sx : x, nz = take_a ? z : z + sz;
    float e_low = height(t, nx, nz);
    // After a dig the start vertex must not hold the material, or the cut would fill up again.
    if (!(first && skip_first)) {
      float e = g + amount;
      // Example on flat ground at 0 with cell size 2 and amount 3: the limit is 1 above the lower
      // neighbour, so the first vertex keeps 1 and passes on 2, the second keeps 1 and passes on
      // 1, and the third takes the last 1.
      if ((e - e_low) / cs <= 0.5f) {
        set_height(t, x, z, e, changed);
        return;
      }
      // A vertex already above the limit keeps its height and passes the whole amount on; the
      // slide never lowers ground.
      float keep = std::fmax(e_low + cs / 2.0f, g);
      amount -= keep - g;
      if (keep != g) set_height(t, x, z, keep, changed);
    }
    x = nx;
    z = nz;
  }
}

int blade_sculpt(terrain_record* t, const tracked_rig* rig) {
  if (t->frozen || !t->heights) return 0;
  const dReal* rot = dBodyGetRotation(rig->chassis);
  // ODE stores the rotation as rows of four, so elements 2 and 10 are the x and z of the body's z
  // axis; forward is its negative.
  float fx = float(-rot[2]), fz = float(-rot[10]);
  float flat = std::sqrt(fx * fx + fz * fz);
  if (!(flat > 0.0f)) return 0;  // the chassis stands on its end: the blade has no heading
  fx /= flat;
  fz /= flat;
  float length = std::sqrt(fx * fx + rig->blade_tilt * rig->blade_tilt + fz * fz);
  float d[3] = {fx / length, rig->blade_tilt / length, fz / length};
  dVector3 base;
  dBodyGetRelPointPos(rig->chassis, 0, -BLADE_BELOW, 0, base);
  float c[3] = {float(base[0]) + BLADE_AHEAD * d[0], float(base[1]) + BLADE_AHEAD * d[1],
                float(base[2]) + BLADE_AHEAD * d[2]};
  // The blade lies level and at right angles to its heading. It is normalised again because a
  // tilted d has a horizontal part shorter than 1.
  float px = -d[2], pz = d[0];
  float side = std::sqrt(px * px + pz * pz);
  px /= side;
  pz /= side;
  float e0[2] = {c[0] - BLADE_HALF_LENGTH * px, c[2] - BLADE_HALF_LENGTH * pz};
  float seg[2] = {2.0f * BLADE_HALF_LENGTH * px, 2.0f * BLADE_HALF_LENGTH * pz};
  float s = t->tile_size, cs = t->cell_size;
  float b = c[1];

  float x_low = std::fmin(e0[0], e0[0] + seg[0]) - s, x_high = std::fmax(e0[0], e0[0] + seg[0]) + s;
  float z_low = std::fmin(e0[1], e0[1] + seg[1]) - s, z_high = std::fmax(e0[1], e0[1] + seg[1]) + s;
  double last = double(t->grid_side - 1);
  // Limits are clamped before the conversion to integers. The low one may reach last + 1 and the
  // high one -1, so a blade wholly off the grid gives an empty loop.
  auto grid_low = [&](float w) { return int64_t(std::fmax(0.0, std::fmin(last + 1.0, std::ceil(double(w) / cs)))); };
  auto grid_high = [&](float w) { return int64_t(std::fmin(last, std::fmax(-1.0, std::floor(double(w) / cs)))); };
  int64_t ix0 = grid_low(x_low), ix1 = grid_high(x_high), iz0 = grid_low(z_low), iz1 = grid_high(z_high);

  sculpt_box changed = {};
  float seg_sq = seg[0] * seg[0] + seg[1] * seg[1];
  for (int64_t iz = iz0; iz <= iz1; ++iz)
    for (int64_t ix = ix0; ix <= ix1; ++ix) {
      float gx = float(ix) * cs, gz = float(iz) * cs;
      float u = ((gx - e0[0]) * seg[0] + (gz - e0[1]) * seg[1]) / seg_sq;
      // Clamping u to the segment makes r the distance to the nearest end for vertices beyond the
      // blade.
      u = u < 0.0f ? 0.0f : u > 1.0f ? 1.0f : u;
      float ax = gx - (e0[0] + u * seg[0]), az = gz - (e0[1] + u * seg[1]);
      float r_sq = ax * ax + az * az, r = std::sqrt(r_sq);
      float h = height(t, ix, iz);
      // A vertex exactly on the blade has no direction away from it, so its material goes along
      // the heading.
      float away_x = r > 0.0f ? ax : d[0], away_z = r > 0.0f ? az : d[2];
      switch (rig->mode) {
        case BLADE_DIG_AND_PUSH:
        case BLADE_DIG: {
          if (!(r < s)) break;
          // The cut is a round trough of radius s whose bottom touches blade height b, and q is
          // how far the ground stands above it. With s = 5 and r = 3 the root is 4, so the vertex
          // is cut down to b + 1.
          float q = std::sqrt(s * s - r_sq) - (b - h + s);
          if (!(q > 0.0f)) break;
          set_height(t, ix, iz, h - q, &changed);
          tile_set(t, ix / 2, iz / 2, 0);
          if (rig->mode == BLADE_DIG_AND_PUSH) terrain_push_material(t, ix, iz, away_x, away_z, q, 1, &changed);
          break;
        }
        case BLADE_FILL:
          if (r_sq <= NEAR_BLADE_SQ && b > h) {
            terrain_push_material(t, ix, iz, away_x, away_z, b - h, 0, &changed);
            tile_set(t, ix / 2, iz / 2, 0);
          }
          break;
        case BLADE_SMOOTH:
          if (r_sq <= NEAR_BLADE_SQ) set_height(t, ix, iz, smoothed(t, ix, iz), &changed);
          break;
        default:
          break;
      }
    }
  if (!changed.any) return 0;
  // Pushed material can travel beyond the blade's search box, so the changed box decides what is
  // reshaded.
  terrain_reshade_rect(t, changed.x0 - 1, changed.z0 - 1, changed.x1 + 1, changed.z1 + 1);
  ++t->modification_counter;
  return 1;
}
