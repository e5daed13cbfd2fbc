// The brush along a stroke segment with its weights and targets, "Snap", the level samplers of the working heights,
// and the gate and billboard drags.
#include "editor/editor_brush.h"

#include <cmath>

#include "base/array.h"
#include "editor/editor_gradient.h"
#include "graphics/texture_cache.h"
#include "terrain/terrain.h"
#include "terrain/terrain_shading.h"
#include "track/billboards.h"
#include "track/timing_gates.h"

namespace {

// Turns cursor positions into terrain edits, reading heights from a working copy and writing the
// live ones in t->heights. brush_apply and snap_apply walk a box of vertices, derive each target
// from the working copy, store it with terrain_write_height, then reshade and count the box in
// count_edit. The working copy has to stay as it was when the stroke began, since brush_apply
// measures from it how far a vertex has already moved. gate_drag and billboard_trail edit their
// own tables instead and write no heights.
int64_t clamp_index(int64_t v, int64_t last) { return v < 0 ? 0 : v > last ? last : v; }

float height_of(const terrain_record* t, const float* heights, int64_t x, int64_t z) {
  int64_t last = t->grid_side - 1;
  return heights[clamp_index(z, last) * t->grid_side + clamp_index(x, last)];
}

// Grid coordinates far outside the grid are pulled in to where floor() still fits an integer (NaN to the lower
// bound); the clamped heights there are the edge heights all the same.
float bounded(float v) {
  // Negated because comparisons with NaN are false; v < -1.0e7f would let NaN through to the
  // integer cast.
  if (!(v >= -1.0e7f)) return -1.0e7f;
  return v > 1.0e7f ? 1.0e7f : v;
}

// The triangle rule of one block of side b at its corner (x0, z0), with offsets fx, fz inside it.
float block_interpolate(const terrain_record* t, const float* h, int64_t x0, int64_t z0, int64_t b, float fx,
                        float fz) {
  int64_t x1 = x0 + b, z1 = z0 + b;
  float bf = float(b);
  auto H = [&](int64_t x, int64_t z) { return height_of(t, h, x, z); };
  // Blocks alternate their diagonal like a chessboard: an even one is split from (x0, z0) to (x1,
  // z1), an odd one from (x1, z0) to (x0, z1). & 1 gives the parity of negative block numbers too.
  if (((x0 / b + z0 / b) & 1) == 0) {
    // Each triangle starts from its right-angle corner and adds the slopes along its two legs.
    // With b = 4, fx = 3, fz = 1 the weights are 1/2 for (x1, z0) and 1/4 each for (x0, z0) and
    // (x1, z1).
    if (fz <= fx) return H(x1, z0) + (H(x0, z0) - H(x1, z0)) * (bf - fx) / bf + (H(x1, z1) - H(x1, z0)) * fz / bf;
    return H(x0, z1) + (H(x1, z1) - H(x0, z1)) * fx / bf + (H(x0, z0) - H(x0, z1)) * (bf - fz) / bf;
  }
  if (fx + fz <= bf) return H(x0, z0) + (H(x1, z0) - H(x0, z0)) * fx / bf + (H(x0, z1) - H(x0, z0)) * fz / bf;
  return H(x1, z1) + (H(x0, z1) - H(x1, z1)) * (bf - fx) / bf + (H(x1, z0) - H(x1, z1)) * (bf - fz) / bf;
}

int64_t floor_to_multiple(int64_t v, int64_t b) {  // b a power of two; rounds towards minus infinity
  return v & ~(b - 1);
}

int64_t level_block(const terrain_record* t, int32_t level) {
  int32_t shift = t->size_exponent - level;
  if (shift < 0) shift = 0;
  if (shift > 30) shift = 30;
  return int64_t(1) << shift;
}

// The running disc mean of "Smooth" along one row of the box.
struct smooth_disc {
  int32_t r;
  // r is at most 1024, so at most 2 * 1024 - 1 = 2047 entries are used.
  int32_t half_width[2048];  // per disc row k + r - 1
  double sum;
  int64_t count;
  int64_t last_x, last_z;    // the vertex the sum stands for; last_x < -1 before the first
};

void smooth_init(smooth_disc* d, float amount) {
  float a = std::floor(amount);
  d->r = a < 1.0f ? 1 : a > 1024.0f ? 1024 : int32_t(a);
  for (int32_t k = -(d->r - 1); k <= d->r - 1; ++k)
    d->half_width[k + d->r - 1] = int32_t(std::sqrt(double(d->r) * d->r - double(k) * k));
  // No vertex from x = 0 on has -2 to its left, so the first call sums in full. brush_apply's disc
  // is static and could otherwise slide on from an earlier application's sum.
  d->last_x = -2;
  d->last_z = -2;
}

float smooth_mean(smooth_disc* d, const terrain_record* t, const float* h, int64_t x, int64_t z) {
  // A step to the right only swaps the ends of each disc row: with hw = 2, moving to x = 5 adds
  // vertex 7 and drops vertex 2. count depends on r alone and stays. Any other move needs the full
  // sum.
  if (d->last_z == z && d->last_x == x - 1) {
    for (int32_t k = -(d->r - 1); k <= d->r - 1; ++k) {
      int32_t hw = d->half_width[k + d->r - 1];
      d->sum += double(height_of(t, h, x + hw, z + k)) - double(height_of(t, h, x - hw - 1, z + k));
    }
  } else {
    d->sum = 0.0;
    d->count = 0;
    for (int32_t k = -(d->r - 1); k <= d->r - 1; ++k) {
      int32_t hw = d->half_width[k + d->r - 1];
      for (int32_t m = -hw; m <= hw; ++m) d->sum += double(height_of(t, h, x + m, z + k));
      d->count += 2 * hw + 1;
    }
  }
  d->last_x = x;
  d->last_z = z;
  return float(d->sum / double(d->count));
}

// Averages the working surface every half cell from the vertex back along the drag, short of
// amount cells: amount 2 samples at 0, 0.5, 1 and 1.5 cells.
float smudge_mean(const terrain_record* t, const float* h, const brush_stroke& s, float vx, float vz) {
  float cs = t->cell_size, limit = s.amount * cs;
  double sum = 0.0;
  int64_t n = 0;
  for (int64_t k = 0;; ++k) {
    float step = float(k) * cs * 0.5f;
    if (!(step < limit)) break;
    sum += double(terrain_height_sample(t, h, t->size_exponent, vx + s.smudge_x * step, vz + s.smudge_z * step));
    ++n;
  }
  return n ? float(sum / double(n)) : height_of(t, h, int64_t(std::floor(vx / cs)), int64_t(std::floor(vz / cs)));
}

void count_edit(terrain_record* t, const grid_box& b) {
  terrain_reshade_rect(t, b.x0, b.z0, b.x1, b.z1);
  ++t->modification_counter;
}

}  // namespace

float segment_distance(float vx, float vz, float p0x, float p0z, float qx, float qz) {
  float dx = qx - p0x, dz = qz - p0z, l2 = dx * dx + dz * dz;
  float t = (vx - p0x) * dx + (vz - p0z) * dz;
  float ex, ez;
  // When p0 and q meet, t and l2 are both 0 and this case takes them, so the division below never
  // sees l2 = 0.
  if (t >= l2) {
    ex = vx - qx, ez = vz - qz;
  } else if (t > 0.0f) {
    ex = vx - (p0x + dx * t / l2), ez = vz - (p0z + dz * t / l2);
  } else {
    ex = vx - p0x, ez = vz - p0z;
  }
  return std::sqrt(ex * ex + ez * ez);
}

float working_height_at_level(const terrain_record* t, const float* heights, int32_t level, int64_t x, int64_t z) {
  int64_t b = level_block(t, level);
  int64_t x0 = floor_to_multiple(x, b), z0 = floor_to_multiple(z, b);
  return block_interpolate(t, heights, x0, z0, b, float(x - x0), float(z - z0));
}

float terrain_height_sample(const terrain_record* t, const float* heights, int32_t level, float x, float z) {
  int64_t b = level_block(t, level);
  float gx = bounded(x / t->cell_size), gz = bounded(z / t->cell_size);
  int64_t x0 = floor_to_multiple(int64_t(std::floor(gx)), b), z0 = floor_to_multiple(int64_t(std::floor(gz)), b);
  return block_interpolate(t, heights, x0, z0, b, gx - float(x0), gz - float(z0));
}

void terrain_write_height(terrain_record* t, int64_t x, int64_t z, float value) {
  int64_t w = t->grid_side;
  if (x < 0 || z < 0 || x >= w || z >= w || t->frozen || !std::isfinite(value)) return;
  t->heights_changed = 1;
  // The range only widens here: lowering the highest vertex leaves max_height as it was, so these
  // are bounds, not exact extremes.
  if (value > t->max_height) t->max_height = value;
  if (value < t->min_height) t->min_height = value;
  t->heights[z * w + x] = value;
}

grid_box brush_apply(terrain_record* t, const float* working, const brush_stroke& s) {
  float cs = t->cell_size;
  int64_t last = t->grid_side - 1;
  float r = s.outer_radius, ri = s.inner_radius;
  grid_box box;
  box.x0 = clamp_index(int64_t(std::floor(bounded((std::fmin(s.qx, s.p0x) - r) / cs))), last);
  box.x1 = clamp_index(int64_t(std::ceil(bounded((std::fmax(s.qx, s.p0x) + r) / cs))), last);
  box.z0 = clamp_index(int64_t(std::floor(bounded((std::fmin(s.qz, s.p0z) - r) / cs))), last);
  box.z1 = clamp_index(int64_t(std::ceil(bounded((std::fmax(s.qz, s.p0z) + r) / cs))), last);
  bool gradient_tool = s.tool >= TOOL_GRADIENT_LINEAR_PAINT && s.tool <= TOOL_GRADIENT_RADIAL_ADD;
  static smooth_disc disc;  // large; the editor runs on the game thread only
  if (s.tool == TOOL_SMOOTH) smooth_init(&disc, s.amount);
  for (int64_t z = box.z0; z <= box.z1; ++z)
    for (int64_t x = box.x0; x <= box.x1; ++x) {
      float vx = float(x) * cs, vz = float(z) * cs;
      float h0 = working[z * t->grid_side + x];
      // The disc's running sum follows every vertex of the row, skipped or not.
      float smooth = s.tool == TOOL_SMOOTH ? smooth_mean(&disc, t, working, x, z) : 0.0f;
      float e = segment_distance(vx, vz, s.p0x, s.p0z, s.qx, s.qz);
      if (!(e < r)) continue;
      float w = 1.0f;
      // The weight eases from 1 at ri to 0 at r: ri = 2, r = 6, e = 3 gives u = 0.25 and w =
      // 0.84375. With ri = r no vertex gets here, so r - ri is not 0.
      if (!(e < ri)) {
        float u = (e - ri) / (r - ri);
        w = 1.0f - 3.0f * u * u + 2.0f * u * u * u;
      }
      float ht = t->heights[z * t->grid_side + x];
      float target;
      switch (s.tool) {
        case TOOL_RAISE: target = h0 + s.amount; break;
        case TOOL_LOWER: target = h0 - s.amount; break;
        case TOOL_SMOOTH: target = smooth; break;
        case TOOL_SMUDGE: target = smudge_mean(t, working, s, vx, vz); break;
        case TOOL_GRADIENT_LINEAR_PAINT: target = gradient_linear_height(s.shape, vx, vz); break;
        case TOOL_GRADIENT_LINEAR_ADD: target = h0 + gradient_linear_height(s.shape, vx, vz); break;
        case TOOL_GRADIENT_RADIAL_PAINT: target = gradient_radial_height(s.shape, vx, vz); break;
        case TOOL_GRADIENT_RADIAL_ADD: target = h0 + gradient_radial_height(s.shape, vx, vz); break;
        default: target = h0; break;
      }
      float n = h0 + (target - h0) * w;
      // Keeps overlapping applications from adding up: with h0 = 10 and a live height of 12, n =
      // 11 is skipped and n = 13 written. Only distance counts, so n = 7 would replace the 12 too.
      if (!(std::fabs(n - h0) > std::fabs(ht - h0))) continue;
      float value = n;
      // Here amount is the share of the way covered per application. With h0 = 10, n = 14 and
      // amount 0.25 the live height goes 11, 12, 13, 14, and fmin or fmax stops it at n.
      if (gradient_tool) {
        float f = s.amount < 0.0f ? 0.0f : s.amount > 1.0f ? 1.0f : s.amount;
        float g = (n - h0) * f;
        value = g >= 0.0f ? std::fmin(n, ht + g) : std::fmax(n, ht + g);
      }
      if (s.sub_mode == SUBMODE_RAISE_ONLY && value < h0) value = h0;
      if (s.sub_mode == SUBMODE_LOWER_ONLY && value > h0) value = h0;
      terrain_write_height(t, x, z, value);
    }
  count_edit(t, box);
  return box;
}

grid_box snap_apply(terrain_record* t, const float* working, float amount, float cx, float cz) {
  float cs = t->cell_size;
  // Doubles the block until it is at least amount wide or n reaches size_exponent: cells of 2 with
  // amount 10 give n = 3, a block 16 units wide.
  int32_t n = 0;
  while (n < t->size_exponent && cs * std::ldexp(1.0f, n) < amount) ++n;
  int64_t b = int64_t(1) << n;
  int64_t last = t->grid_side - 1;
  int64_t x0 = clamp_index(floor_to_multiple(int64_t(std::floor(bounded(cx / cs))), b), last);
  int64_t z0 = clamp_index(floor_to_multiple(int64_t(std::floor(bounded(cz / cs))), b), last);
  int64_t x1 = clamp_index(x0 + b, last), z1 = clamp_index(z0 + b, last);
  int32_t level = t->size_exponent - n;
  // Reading the working heights keeps vertices written earlier in the loop from bending the later
  // ones.
  for (int64_t z = z0; z <= z1; ++z)
    for (int64_t x = x0; x <= x1; ++x) terrain_write_height(t, x, z, working_height_at_level(t, working, level, x, z));
  // One vertex wider than the block on each side and not clamped: a block at the origin gives x0 =
  // -1.
  grid_box box = {x0 - 1, z0 - 1, x1 + 1, z1 + 1};
  count_edit(t, box);
  return box;
}

int smudge_trail(float* sx, float* sz, float qx, float qz) {
  float dx = *sx - qx, dz = *sz - qz, d2 = dx * dx + dz * dz;
  if (!(d2 >= 1.0f)) return 0;
  // A trail point at (0, 0) with the cursor at (3, 4) has d = 5 and moves to (2.4, 3.2).
  float d = std::sqrt(d2);
  *sx = qx + dx / d;
  *sz = qz + dz / d;
  return 1;
}

void gate_drag(terrain_record* t, int32_t gate, int32_t part, float cx, float cz) {
  if (t->frozen || !timing_gate_table || gate < 0 || gate >= timing_gate_count) return;
  timing_gate& g = timing_gate_table[gate];
  if (part == 1) {
    g.position[0] = cx;
    g.position[1] = 0.0f;
    g.position[2] = cz;
  } else if (part == 2) {
    float dx = cx - g.position[0], dz = cz - g.position[2];
    float length = std::sqrt(dx * dx + dz * dz);
    if (length > 0.0f) {  // a cursor on the centre keeps the crossing direction
      // Not normalised: centre (10, 10) and cursor (13, 14) store (3, 0, 4) with radius 5.
      g.direction[0] = dx;
      g.direction[1] = 0.0f;
      g.direction[2] = dz;
    }
    g.radius = length;
  } else {
    return;
  }
  t->heights_changed = 1;
}

int32_t billboard_trail(int32_t selected, int32_t placed, float spacing, float cx, float cz) {
  int32_t first = first_editable_billboard, count = billboard_table.count;
  if (!billboard_table.data || selected < first || selected >= count || placed < first || placed >= count) return -1;
  const billboard& last = array_get<billboard>(&billboard_table, placed);
  // Measured in widths of the billboard placed last: spacing 1.5, size 2 and aspect 0.5 give 1.5.
  // Exactly that distance passes.
  float d = spacing * last.size * last.aspect;
  auto near = [&](const billboard& b) {
    float dx = b.x - cx, dz = b.z - cz;
    return dx * dx + dz * dz < d * d;
  };
  if (near(last)) return -1;
  int32_t editable = count - first;
  for (int32_t k = 1; k <= editable; ++k) {
    // Goes once round the editable billboards, ending with the selected one: first = 2, count = 5,
    // selected = 3 gives 4, 2, 3.
    int32_t i = first + (selected - first + k) % editable;
    if (near(array_get<billboard>(&billboard_table, i))) return -1;
  }
  // The source by value: adding a billboard may move the table.
  billboard source = array_get<billboard>(&billboard_table, selected);
  const char* name = source.picture_name ? source.picture_name : texture_name(source.texture);
  int32_t index = billboard_add(cx, source.height_offset, cz, source.size, source.aspect, name);
  if (index < 0 || index >= billboard_table.count) return -1;
  // Looked up after the add, which may move the table. billboard_add takes no colour, so it is
  // copied here.
  billboard& b = array_get<billboard>(&billboard_table, index);
  b.colour[0] = source.colour[0];
  b.colour[1] = source.colour[1];
  b.colour[2] = source.colour[2];
  return index;
}
