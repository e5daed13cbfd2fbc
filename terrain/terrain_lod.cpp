// The resumable error pass behind the quadtree's refinement: node deviations, sizes and neighbour bounds.
#include "terrain/terrain_lod.h"

#include <cmath>
#include <cstdint>

#include "terrain/terrain.h"

namespace {

// One triangle of a node: its right-angled corner and the steps along its two legs. Row m lies m steps along
// leg b and holds the vertices 0..side-m along leg a.
struct lod_triangle {
  int64_t cx, cz;      // right-angled corner
  int64_t ax, az;      // unit step along leg a
  int64_t bx, bz;      // unit step along leg b
};

lod_triangle node_triangle(int64_t j, int64_t k, int64_t x0, int64_t z0, int64_t x1, int64_t z1, int32_t phase) {
  if (((j + k) & 1) == 0) {
    // Diagonal from (x1, z0) to (x0, z1): corners (x0, z0) and (x1, z1).
    if (phase == 0) return {x0, z0, 1, 0, 0, 1};
    return {x1, z1, -1, 0, 0, -1};
  }
  // Diagonal from (x0, z0) to (x1, z1): corners (x1, z0) and (x0, z1).
  if (phase == 0) return {x1, z0, -1, 0, 0, 1};
  return {x0, z1, 1, 0, 0, -1};
}

// The largest deviation of row m of the triangle from the plane through its corners.
float row_deviation(const terrain_record* t, const lod_triangle& tri, int64_t side, int64_t m, float largest) {
  const float* h = t->heights;
  int64_t w = t->grid_side;
  float hc = h[tri.cz * w + tri.cx];
  float ha = h[(tri.cz + tri.az * side) * w + tri.cx + tri.ax * side];
  float hb = h[(tri.cz + tri.bz * side) * w + tri.cx + tri.bx * side];
  float inverse_side = 1.0f / float(side);
  float row_base = hc + float(m) * inverse_side * (hb - hc);
  float along = ha - hc;
  int64_t x = tri.cx + tri.bx * m, z = tri.cz + tri.bz * m;
  for (int64_t a = 0; a <= side - m; ++a) {
    float plane = row_base + float(a) * inverse_side * along;
    float d = std::fabs(h[(z + tri.az * a) * w + x + tri.ax * a] - plane);
    if (d > largest) largest = d;
  }
  return largest;
}

float node_value(const terrain_record* t, int32_t level, int64_t j, int64_t k, float deviation) {
  float s = t->terrain_size;
  float half_diagonal = float(s * 0.7071067811865476) * std::ldexp(1.0f, -level);
  float own = deviation / t->detail_tolerance + half_diagonal;
  own = own * own;
  if (level == t->size_exponent) return own;

  const float* next = t->next_node_errors;
  int32_t child_level = level + 1;
  int64_t child_side = int64_t(1) << child_level;
  int64_t cj = 2 * j, ck = 2 * k;
  static const int offsets[8][2] = {{0, -1}, {1, -1}, {2, 0}, {2, 1}, {1, 2}, {0, 2}, {-1, 1}, {-1, 0}};
  float border = 0.0f;
  for (const auto& o : offsets) {
    int64_t nj = cj + o[0], nk = ck + o[1];
    if (nj < 0 || nk < 0 || nj >= child_side || nk >= child_side) continue;
    float e = next[terrain_node_index(child_level, nj, nk)];
    if (e > border) border = e;
  }
  float reach = std::sqrt(border) + s * std::ldexp(1.0f, -child_level) * 3.1622777f * 0.50048828125f;
  float value = own;
  float bound = reach * reach;
  if (bound > value) value = bound;
  for (int64_t dk = 0; dk < 2; ++dk)
    for (int64_t dj = 0; dj < 2; ++dj) {
      float c = next[terrain_node_index(child_level, cj + dj, ck + dk)];
      if (c > value) value = c;
    }
  return value;
}

}  // namespace

int terrain_lod_update(terrain_record* t, int32_t budget) {
  if (t->lod_pass_state >= 0) {
    if (t->lod_pass_state == t->modification_counter) return 1;
    t->lod_pass_state = -t->modification_counter;
  }
  int64_t left = budget;
  int64_t w1 = t->grid_side - 1;
  float partial = t->lod_partial_max;
  int32_t phase = t->lod_phase;
  int64_t row_progress = t->lod_row_progress;
  int64_t j = t->lod_column, k = t->lod_row;
  for (int32_t level = t->lod_level; level >= 0; --level) {
    int64_t nodes = int64_t(1) << level;
    int64_t f = w1 >> (level + 1);
    int64_t side = 2 * f;
    for (; k < nodes; ++k) {
      for (; j < nodes; ++j) {
        int64_t x0 = 2 * j * f, z0 = 2 * k * f;
        for (; phase < 2; ++phase) {
          lod_triangle tri = node_triangle(j, k, x0, z0, x0 + side, z0 + side, phase);
          if (row_progress == 0) left -= 10;
          for (; row_progress <= side; ++row_progress) {
            partial = row_deviation(t, tri, side, row_progress, partial);
            left -= (side - row_progress + 1) - 2;
            if (left < 0) {
              t->lod_level = level;
              t->lod_row = int32_t(k);
              t->lod_column = int32_t(j);
              t->lod_row_progress = int32_t(row_progress + 1);
              t->lod_phase = phase;
              t->lod_partial_max = partial;
              t->lod_budget_left = int32_t(left);
              return 0;
            }
          }
          row_progress = 0;
        }
        t->next_node_errors[terrain_node_index(level, j, k)] = node_value(t, level, j, k, partial);
        phase = 0;
        partial = 0.0f;
      }
      j = 0;
    }
    k = 0;
  }
  float* swap = t->current_node_errors;
  t->current_node_errors = t->next_node_errors;
  t->next_node_errors = swap;
  t->lod_level = t->size_exponent;
  t->lod_row = 0;
  t->lod_column = 0;
  t->lod_row_progress = 0;
  t->lod_phase = 0;
  t->lod_partial_max = 0.0f;
  t->lod_budget_left = int32_t(left < INT32_MIN ? INT32_MIN : left);
  t->lod_pass_state = -t->lod_pass_state;
  return 1;
}
