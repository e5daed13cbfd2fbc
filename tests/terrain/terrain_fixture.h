// Small hand-made terrains for the terrain tests: a heap record with a grid of chosen heights.
#pragma once
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

#include "terrain/terrain.h"

struct terrain_deleter {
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
using terrain_ptr = std::unique_ptr<terrain_record, terrain_deleter>;

// A terrain of size exponent n and cell size cs whose vertex (x, z) has height h(x, z), with shading, shadows
// (all lit), a tile map of tile 0 and the node error arrays; min and max height bracket the grid.
inline terrain_ptr make_terrain(int n, float cs, const std::function<float(int, int)>& h = nullptr) {
  terrain_record* t = static_cast<terrain_record*>(std::calloc(1, sizeof(terrain_record)));
  terrain_reset(t);
  t->size_exponent = n;
  t->grid_side = 2 * (1 << n) + 1;
  t->cell_size = cs;
  t->tile_size = 2 * cs;
  t->terrain_size = float(t->grid_side - 1) * cs;
  t->detail_tolerance = 0.0025f;
  t->modification_counter = 1;
  t->lod_level = n;
  size_t w = size_t(t->grid_side);
  t->heights = static_cast<float*>(std::calloc(w * w, sizeof(float)));
  t->shading = static_cast<uint8_t*>(std::calloc(w * w * 3, 1));
  t->shadows = static_cast<uint8_t*>(std::calloc(w * w, 1));
  t->tile_map = static_cast<uint8_t*>(std::calloc(size_t(1) << (2 * n), 1));
  size_t nodes = size_t(terrain_node_count(n));
  t->current_node_errors = static_cast<float*>(std::calloc(nodes, sizeof(float)));
  t->next_node_errors = static_cast<float*>(std::calloc(nodes, sizeof(float)));
  t->tile_count = 1;
  t->min_height = 0.0f;
  t->max_height = 0.0f;
  for (size_t z = 0; z < w; ++z)
    for (size_t x = 0; x < w; ++x) {
      float v = h ? h(int(x), int(z)) : 0.0f;
      t->heights[z * w + x] = v;
      if (v < t->min_height || (x == 0 && z == 0)) t->min_height = v;
      if (v > t->max_height || (x == 0 && z == 0)) t->max_height = v;
    }
  return terrain_ptr(t);
}
