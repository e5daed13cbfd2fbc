// The tile painting brush and the corner rule of the transition tiles.
#include "editor/editor_tilemap.h"

#include <cmath>
#include <cstdlib>

#include "editor/editor_brush.h"
#include "terrain/terrain.h"
#include "terrain/terrain_shading.h"
#include "track/tile_paint.h"

namespace {

// Paints one ground class along a stroke and swaps the surrounding tiles so that the classes meet
// at matching corners. A tile code carries two classes, and its corner bits say which of them each
// corner shows. tilemap_paint stores a tile on each square in reach, then has tile_corner_set look
// for neighbour tiles whose corners agree. Map writes go through store_tile, which drops those
// outside the map or on a frozen terrain.
constexpr int32_t CORNER_BITS[4] = {CORNER_LOW_X_LOW_Z, CORNER_HIGH_X_LOW_Z, CORNER_LOW_X_HIGH_Z,
                                    CORNER_HIGH_X_HIGH_Z};

void corner_classes(tile_code code, int32_t out[4]) {
  int32_t a = (code >> 16) & 255, b = (code >> 8) & 255;
  for (int k = 0; k < 4; ++k) out[k] = code & CORNER_BITS[k] ? b : a;
}

int64_t clamp_index(int64_t v, int64_t last) { return v < 0 ? 0 : v > last ? last : v; }

// Converting a float beyond the integer's range is undefined, so values are limited first; the
// negated test also catches NaN.
float bounded(float v) {
  if (!(v >= -1.0e7f)) return -1.0e7f;
  return v > 1.0e7f ? 1.0e7f : v;
}

void store_tile(terrain_record* t, int64_t x, int64_t z, int32_t tile) {
  int64_t n = terrain_map_side(t);
  if (x < 0 || z < 0 || x >= n || z >= n || t->frozen) return;
  t->heights_changed = 1;
  t->tile_map[z * n + x] = uint8_t(tile);
}

}  // namespace

// Stops at the first tile whose two classes are not both its own index: class pairs (0,0), (1,1),
// (2,3) give 1.
int32_t tilemap_last_plain_tile(const terrain_record* t) {
  int32_t i = 0;
  while (i < t->tile_count && ((t->tile_codes[i] >> 16) & 255) == i && ((t->tile_codes[i] >> 8) & 255) == i) ++i;
  return i > 0 ? i - 1 : 0;
}

void tile_corner_set(terrain_record* t, int64_t x, int64_t z, int32_t c, int32_t corners) {
  if (!t->tile_map || t->tile_count <= 0) return;
  int64_t last = terrain_map_side(t) - 1;
  // A square off the map reads the nearest edge tile, which keeps the index valid; store_tile
  // later drops the write.
  int32_t here = t->tile_map[clamp_index(z, last) * (last + 1) + clamp_index(x, last)];
  int32_t wanted[4];
  corner_classes(here < t->tile_count ? t->tile_codes[here] : 0, wanted);
  int already = 1;
  for (int k = 0; k < 4; ++k)
    if (corners & CORNER_BITS[k]) {
      if (wanted[k] != c) already = 0;
      wanted[k] = c;
    }
  // A square that already fits keeps its tile, so a randomly chosen variant is not replaced by the
  // first match.
  if (already) return;
  for (int32_t tile = 0; tile < t->tile_count; ++tile) {
    int32_t have[4];
    corner_classes(t->tile_codes[tile], have);
    if (have[0] == wanted[0] && have[1] == wanted[1] && have[2] == wanted[2] && have[3] == wanted[3]) {
      store_tile(t, x, z, tile);
      return;
    }
  }
}

void tilemap_paint(terrain_record* t, int32_t tile, float x0, float z0, float x1, float z1, float r) {
  if (!t->tile_map) return;
  float cs = t->cell_size;
  int64_t last = t->grid_side - 2;
  int64_t i0 = clamp_index(int64_t(std::floor(bounded((std::fmin(x0, x1) - r) / cs))), last);
  int64_t i1 = clamp_index(int64_t(std::ceil(bounded((std::fmax(x0, x1) + r) / cs))), last);
  int64_t j0 = clamp_index(int64_t(std::floor(bounded((std::fmin(z0, z1) - r) / cs))), last);
  int64_t j1 = clamp_index(int64_t(std::ceil(bounded((std::fmax(z0, z1) + r) / cs))), last);
  terrain_reshade_rect(t, i0, j0, i1, j1);
  if (tile < 0 || tile >= t->tile_count) return;  // no such class: nothing to paint
  tile_code code = t->tile_codes[tile];
  // The third number is a mask of the neighbour's corners touching the painted square. A side
  // neighbour combines the masks of the two diagonals next to it, as 3 = 1 + 2 and 12 = 4 + 8.
  static const struct {
    int dx, dz, corners;
  } neighbours[8] = {{-1, -1, 1}, {0, -1, 3}, {1, -1, 2}, {-1, 0, 5}, {1, 0, 10}, {-1, 1, 4}, {0, 1, 12}, {1, 1, 8}};
  // A square spans two grid cells each way, so its centre has odd grid indices: i = 5 is the
  // centre of square 2. Setting the low bit moves an even start to the next odd index.
  for (int64_t j = j0 | 1; j < j1; j += 2)
    for (int64_t i = i0 | 1; i < i1; i += 2) {
      if (segment_distance(float(i) * cs, float(j) * cs, x0, z0, x1, z1) > r) continue;
      int64_t x = i / 2, z = j / 2;
      int32_t candidates = 0;
      // Variants are tiles with an identical code. If tiles 3 and 9 share it, a pick of 0 takes 3
      // and a pick of 1 takes 9.
      for (int32_t k = 0; k < t->tile_count; ++k) candidates += t->tile_codes[k] == code;
      int32_t chosen = tile;
      if (candidates >= 2) {
        int32_t pick = std::rand() % candidates;
        for (int32_t k = 0; k < t->tile_count; ++k)
          if (t->tile_codes[k] == code && pick-- == 0) {
            chosen = k;
            break;
          }
      }
      store_tile(t, x, z, chosen);
      // The tile index also serves as the class number, which holds for the leading plain tiles.
      for (const auto& n : neighbours) tile_corner_set(t, x + n.dx, z + n.dz, tile, n.corners);
    }
}
