// Terrains made in memory for tests: a heap record with a grid of chosen heights, one tile of dirt grip.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>

#include "terrain/terrain.h"

// Frees every array a test terrain may have been given, then the record.
struct test_terrain_deleter {
  void operator()(terrain_record* t) const {
    std::free(t->heights);
    std::free(t->shading);
    std::free(t->shadows);
    std::free(t->normal_map);
    std::free(t->tile_map);
    std::free(t->current_node_errors);
    std::free(t->next_node_errors);
    std::free(t->fine_block_stamps);
    std::free(t->low_detail_stale);
    std::free(t);
  }
};
using test_terrain_ptr = std::unique_ptr<terrain_record, test_terrain_deleter>;

// A terrain of size exponent n and cell size cs whose vertex (x, z) has height h(x, z), flat at 0 without h: shading
// bytes (zero, for edits and ruts to reshade), a tile map of tile 0, min and max height bracketing the grid and
// modification counter 1. Tile 0 grips like dirt: friction 1 at slip 1, rolling resistance 2 to 6 below 1 ft/s.
inline test_terrain_ptr make_test_terrain(int n, float cs, const std::function<float(int, int)>& h = nullptr) {
  terrain_record* t = static_cast<terrain_record*>(std::calloc(1, sizeof(terrain_record)));
  terrain_reset(t);
  t->size_exponent = n;
  t->grid_side = 2 * (1 << n) + 1;
  t->cell_size = cs;
  t->tile_size = 2 * cs;
  t->terrain_size = float(t->grid_side - 1) * cs;
  t->modification_counter = 1;
  const size_t w = size_t(t->grid_side);
  t->heights = static_cast<float*>(std::calloc(w * w, sizeof(float)));
  t->shading = static_cast<uint8_t*>(std::calloc(w * w * 3, 1));
  t->tile_map = static_cast<uint8_t*>(std::calloc(size_t(1) << (2 * n), 1));
  t->tile_count = 1;
  t->friction_coefficient[0][0] = 1;
  t->friction_slip[0][0] = 1;
  t->roll_resist[0][0][0] = 2;
  t->roll_resist[0][0][1] = 6;
  t->roll_resist_speed[0][0] = 1;
  t->min_height = 0.0f;
  t->max_height = 0.0f;
  for (size_t z = 0; z < w; ++z)
    for (size_t x = 0; x < w; ++x) {
      float v = h ? h(int(x), int(z)) : 0.0f;
      t->heights[z * w + x] = v;
      if (v < t->min_height || (x == 0 && z == 0)) t->min_height = v;
      if (v > t->max_height || (x == 0 && z == 0)) t->max_height = v;
    }
  return test_terrain_ptr(t);
}
