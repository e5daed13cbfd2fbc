// The level-of-detail error values of the terrain quadtree, computed by a resumable pass with a work budget.
#pragma once
#include <cstdint>

#include "platform/quav_check.h"

struct terrain_record;

// Continues (or starts, when the ground changed) the error pass with budget work units. 1 when the current
// error values are complete for the current modification counter, 0 when the pass stopped for lack of budget.
int terrain_lod_update(terrain_record* t, int32_t budget);

// Index of quadtree node (column j, row k) of level i: 0 <= level <= 12, 0 <= j, k < 2^level.
inline int64_t terrain_node_index(int32_t level, int64_t j, int64_t k) {
  QUAV_CHECK(level >= 0 && level <= 12 && j >= 0 && k >= 0 && j < (int64_t(1) << level) && k < (int64_t(1) << level));
  return ((int64_t(1) << (2 * level)) - 1) / 3 + k * (int64_t(1) << level) + j;
}
