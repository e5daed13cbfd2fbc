// Vertex normals, the shading byte rule, the normal-map bytes, and the staleness a reshade causes.
#include "terrain/terrain_shading.h"

#include <cmath>

#include "terrain/ground_stale.h"
#include "terrain/lighting.h"
#include "terrain/terrain.h"
#include "terrain/terrain_height.h"

// Sums the unit normals of the eight triangles fanned around the vertex, so each counts equally
// whatever its steepness. Off the grid the heights are clamped but the positions still step by a
// cell, so edge vertices see level ground outward and no triangle collapses.
void terrain_vertex_normal(const terrain_record* t, int64_t x, int64_t z, float out[3]) {
  // Consecutive entries must stay neighbours around the ring, since each pair spans one triangle
  // with the centre. This order gives a cross product with y = -cs^2, which the sign flip below
  // turns upward.
  static const int ring[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}};
  float cs = t->cell_size;
  float p[3] = {float(x) * cs, terrain_vertex_height(t, x, z), float(z) * cs};
  float n[8][3];
  for (int j = 0; j < 8; ++j) {
    int64_t nx = x + ring[j][0], nz = z + ring[j][1];
    n[j][0] = float(nx) * cs - p[0];
    n[j][1] = terrain_vertex_height(t, nx, nz) - p[1];
    n[j][2] = float(nz) * cs - p[2];
  }
  float sum[3] = {0.0f, 0.0f, 0.0f};
  for (int j = 0; j < 8; ++j) {
    const float* a = n[j];
    const float* b = n[(j + 1) & 7];
    float c[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    if (c[1] < 0.0f) {
      c[0] = -c[0];
      c[1] = -c[1];
      c[2] = -c[2];
    }
    float length = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
    for (int i = 0; i < 3; ++i) sum[i] += c[i] / length;
  }
  float length = std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
  for (int i = 0; i < 3; ++i) out[i] = sum[i] / length;
}

namespace {

uint8_t byte_of(float v) {
  // The negated test also sends NaN to 0, keeping it away from the integer cast.
  if (!(v > 0.0f)) return 0;
  if (v >= 255.0f) return 255;
  return uint8_t(v);
}

int32_t signed_of(float v) {  // clamp(trunc(v * 127), -127, 127)
  float s = v * 127.0f;
  if (!(s > -127.0f)) return -127;
  if (s > 127.0f) return 127;
  return int32_t(s);
}

// The y component is not stored; the middle byte holds the light left by the shadow instead. A
// zero component becomes 128, and the x and z bytes stay within 1..255.
void normal_map_bytes(const float n[3], uint8_t shadow, uint8_t* out) {
  out[0] = uint8_t(signed_of(n[0]) + 128);
  out[1] = uint8_t(255 - shadow);
  out[2] = uint8_t(signed_of(n[2]) + 128);
}

}  // namespace

void terrain_shade_bytes(const float n[3], uint8_t shadow, uint8_t out[3]) {
  const track_lighting_record& l = track_lighting;
  float d = l.sun_vector[0] * n[0] + l.sun_vector[1] * n[1] + l.sun_vector[2] * n[2];
  d = d < 0.0f ? 0.0f : d > 1.0f ? 1.0f : d;
  float lit = d * (1.0f - float(shadow) * (1.0f / 255.0f));
  // The half leaves headroom for sun plus ambient up to 2. Sun colour 1 at full light with no
  // ambient gives 127.5, cut to 127; shadow 255 leaves just the ambient part.
  for (int k = 0; k < 3; ++k) out[k] = byte_of(255.0f * (0.5f * (l.sun_colour[k] * lit + l.ambient[k])));
}

// Both corners are inclusive. Normals read the eight neighbours, so after a height change the
// rectangle must reach one vertex beyond the changed ones.
void terrain_reshade_rect(terrain_record* t, int64_t x0, int64_t z0, int64_t x1, int64_t z1) {
  int64_t last = t->grid_side - 1;
  auto clamp = [last](int64_t v) { return v < 0 ? 0 : v > last ? last : v; };
  x0 = clamp(x0), z0 = clamp(z0), x1 = clamp(x1), z1 = clamp(z1);
  int64_t w = t->grid_side;
  for (int64_t z = z0; z <= z1; ++z)
    for (int64_t x = x0; x <= x1; ++x) {
      float n[3];
      terrain_vertex_normal(t, x, z, n);
      int64_t i = z * w + x;
      uint8_t shadow = t->shadows ? t->shadows[i] : 0;
      terrain_shade_bytes(n, shadow, t->shading + 3 * i);
      if (t->normal_maps_on && t->normal_map) normal_map_bytes(n, shadow, t->normal_map + 3 * i);
    }
  terrain_shading_upload(t, x0, z0, x1, z1);
}

void terrain_normal_map_fill(terrain_record* t) {
  int64_t w = t->grid_side;
  for (int64_t z = 0; z < w; ++z)
    for (int64_t x = 0; x < w; ++x) {
      float n[3];
      terrain_vertex_normal(t, x, z, n);
      int64_t i = z * w + x;
      normal_map_bytes(n, t->shadows ? t->shadows[i] : 0, t->normal_map + 3 * i);
    }
}

// Copies no pixels: it marks the ground textures covering the rectangle as stale, by the path in
// use.
void terrain_shading_upload(terrain_record* t, int64_t x0, int64_t z0, int64_t x1, int64_t z1) {
  if (t->ground_path == GROUND_PATH_CPU) {
    ground_flag_grid_box(t, x0, z0, x1, z1);
    return;
  }
  if (t->ground_path != GROUND_PATH_COPY && t->ground_path != GROUND_PATH_FBO) return;
  if (!t->low_detail_stale) return;
  int64_t last = t->low_detail_per_side - 1;
  auto texture = [last](int64_t g) { g = g < 0 ? 0 : g / LOW_DETAIL_STEP; return g > last ? last : g; };
  for (int64_t r = texture(z0); r <= texture(z1); ++r)
    for (int64_t c = texture(x0); c <= texture(x1); ++c) {
      // Row-major bit index: texture 13 is bit 5 of byte 1.
      int64_t bit = r * (last + 1) + c;
      t->low_detail_stale[bit >> 3] |= uint8_t(1u << (bit & 7));
    }
}
