// Tile painting with transition tiles: each tile's corners name ground types through its tile code.
#include "track/tile_paint.h"

#include "platform/quav_check.h"
#include "terrain/terrain.h"

namespace {

// Painting stores a tile and then re-picks its eight neighbours, so that the ground types at the
// shared corners agree. The choice goes through the tile codes: the wanted corner types are worked
// out from the present tile, and the tile list is searched for a code that yields them. Reads
// clamp to the map edge, while writes happen only inside it.
constexpr int32_t CORNERS[4] = {CORNER_LOW_X_LOW_Z, CORNER_HIGH_X_LOW_Z, CORNER_LOW_X_HIGH_Z, CORNER_HIGH_X_HIGH_Z};

int64_t clamp_index(int64_t v, int64_t side) { return v < 0 ? 0 : v >= side ? side - 1 : v; }

int32_t tile_at(const terrain_record* t, int64_t x, int64_t z) {
  int64_t n = terrain_map_side(t);
  QUAV_CHECK(t->tile_map && n >= 1);
  int32_t tile = t->tile_map[clamp_index(z, n) * n + clamp_index(x, n)];
  QUAV_CHECK(tile < t->tile_count);
  return tile;
}

int inside(const terrain_record* t, int64_t x, int64_t z) {
  int64_t n = terrain_map_side(t);
  return x >= 0 && z >= 0 && x < n && z < n;
}

// The ground type of each corner of a tile code, in the order of CORNERS.
void corner_types(tile_code code, int32_t out[4]) {
  // Code 0x030509 holds types 3 and 5 with corner bits 9, giving 5, 3, 3, 5 in CORNERS order.
  int32_t a = (code >> 16) & 255, b = (code >> 8) & 255;
  for (int k = 0; k < 4; ++k) out[k] = code & CORNERS[k] ? b : a;
}

}  // namespace

void tile_pick_transition(terrain_record* t, int64_t x, int64_t z, int32_t b, int32_t mask) {
  if (!t->tile_map) return;
  int32_t wanted[4];
  corner_types(t->tile_codes[tile_at(t, x, z)], wanted);
  for (int k = 0; k < 4; ++k)
    if (mask & CORNERS[k]) wanted[k] = b;
  for (int32_t tile = 0; tile < t->tile_count; ++tile) {
    int32_t corners[4];
    corner_types(t->tile_codes[tile], corners);
    // When no tile has all four wanted corners, the map keeps its present tile.
    if (corners[0] != wanted[0] || corners[1] != wanted[1] || corners[2] != wanted[2] || corners[3] != wanted[3])
      continue;
    if (inside(t, x, z)) t->tile_map[z * terrain_map_side(t) + x] = uint8_t(tile);
    return;
  }
}

void tile_set(terrain_record* t, int64_t x, int64_t z, int32_t b) {
  // Here b is both the tile index to store and the ground type given to the neighbours.
  if (!t->tile_map || b < 0 || b >= t->tile_count || tile_at(t, x, z) == b) return;
  if (inside(t, x, z)) t->tile_map[z * terrain_map_side(t) + x] = uint8_t(b);
  // Each mask names the neighbour's corners that touch the painted tile: the one at (1, 0) touches
  // with its two low-x corners, 8 + 2 = 10.
  static const struct {
    int dx, dz, mask;
  } neighbours[8] = {{-1, -1, 1}, {0, -1, 3}, {1, -1, 2}, {-1, 0, 5}, {1, 0, 10}, {-1, 1, 4}, {0, 1, 12}, {1, 1, 8}};
  for (const auto& n : neighbours) tile_pick_transition(t, x + n.dx, z + n.dz, b, n.mask);
}
