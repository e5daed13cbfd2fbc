// Deformation of the height field inside a circle with a smooth falloff.
#include "terrain/terrain_deform.h"

#include <cmath>
#include <cstdint>

#include "terrain/terrain.h"
#include "terrain/terrain_height.h"
#include "terrain/terrain_shading.h"

void terrain_deform(terrain_record* t, float x, float z, float radius, float amount) {
  if (amount == 0.0f) return;
  float inverse = 1.0f / t->cell_size;
  float rc = radius * inverse;
  float fx = x * inverse, fz = z * inverse;
  // A centre or radius that cannot be a grid position would make the square below meaningless, and an amount
  // that is not a number would turn every height it reaches into one.
  if (!std::isfinite(rc) || !std::isfinite(fx) || !std::isfinite(fz) || !std::isfinite(amount)) return;
  if (std::fabs(fx) > 1.0e9f || std::fabs(fz) > 1.0e9f || rc > 1.0e9f) return;
  int64_t half = int64_t(std::ceil(rc));
  int64_t ix = int64_t(std::floor(fx)), iz = int64_t(std::floor(fz));
  int64_t w = t->grid_side;
  // Vertices of the square that are off the grid change nothing, so only the part on the grid is visited.
  int64_t c0 = ix - half + 1, c1 = ix + half, r0 = iz - half + 1, r1 = iz + half;
  if (c0 < 0) c0 = 0;
  if (r0 < 0) r0 = 0;
  if (c1 > w - 1) c1 = w - 1;
  if (r1 > w - 1) r1 = w - 1;
  if (!t->frozen) {
    for (int64_t row = r0; row <= r1; ++row)
      for (int64_t col = c0; col <= c1; ++col) {
        float dx = fx - float(col), dz = fz - float(row);
        float dist = std::sqrt(dx * dx + dz * dz);
        float weight = 0.0f;
        if (!(dist > rc)) {
          float s = dist / rc;
          weight = 2.0f * s * s * s - 3.0f * s * s + 1.0f;
        }
        float h = t->heights[row * w + col] + amount * weight;
        t->heights_changed = 1;
        if (h > t->max_height) t->max_height = h;
        if (h < t->min_height) t->min_height = h;
        t->heights[row * w + col] = h;
      }
  }
  terrain_reshade_rect(t, ix - half, iz - half, ix + half + 1, iz + half + 1);
  t->modification_counter = t->modification_counter == INT32_MAX ? 1 : t->modification_counter + 1;
}
