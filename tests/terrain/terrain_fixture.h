// Small hand-made terrains for the terrain tests: a heap record with a grid of chosen heights.
#pragma once
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

#include "support/test_terrain.h"
#include "terrain/terrain.h"

using terrain_ptr = test_terrain_ptr;

// A terrain of size exponent n and cell size cs whose vertex (x, z) has height h(x, z), with shading, shadows
// (all lit), a tile map of tile 0 and the node error arrays; min and max height bracket the grid.
inline terrain_ptr make_terrain(int n, float cs, const std::function<float(int, int)>& h = nullptr) {
  terrain_ptr t = make_test_terrain(n, cs, h);
  t->detail_tolerance = 0.0025f;
  t->lod_level = n;
  const size_t w = size_t(t->grid_side);
  t->shadows = static_cast<uint8_t*>(std::calloc(w * w, 1));
  size_t nodes = size_t(terrain_node_count(n));
  t->current_node_errors = static_cast<float*>(std::calloc(nodes, sizeof(float)));
  t->next_node_errors = static_cast<float*>(std::calloc(nodes, sizeof(float)));
  return t;
}
