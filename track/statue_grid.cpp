// The statue grid: cells over the terrain, insertion by bounding radius, and the merged query near a point.
#include "track/statue_grid.h"

#include <cmath>

#include "base/array.h"
#include "physics/collision_shape.h"
#include "platform/quav_check.h"
#include "terrain/terrain.h"
#include "track/statues.h"

// Terrain coordinates become cell numbers, each statue with a shape is listed in the cells its
// bounding square reaches, and a query gathers the lists around a point. Insertion and query share
// one clamped mapping, so positions outside the gridded middle meet in the border cells. Cell
// lists stay ascending because a rebuild inserts by rising index, and the merge depends on that
// order.
growable_array statue_grid[STATUE_GRID_SIDE][STATUE_GRID_SIDE] = {};

namespace {

// Merges ascending lists a and b into out (emptied first), taking equal indices once.
void merge_into(const growable_array* a, const growable_array* b, growable_array* out) {
  // The output must be neither input, since it is emptied before they are read.
  out->count = 0;
  int32_t i = 0, j = 0;
  while (i < a->count && j < b->count) {
    int32_t x = array_get<int32_t>(a, i), y = array_get<int32_t>(b, j);
    if (x == y) {
      array_append(out, &x);
      ++i;
      ++j;
    } else if (x < y) {
      array_append(out, &x);
      ++i;
    } else {
      array_append(out, &y);
      ++j;
    }
  }
  for (; i < a->count; ++i) array_append(out, &array_get<int32_t>(a, i));
  for (; j < b->count; ++j) array_append(out, &array_get<int32_t>(b, j));
}

}  // namespace

void statue_grid_create() {
  for (auto& row : statue_grid)
    for (growable_array& cell : row) cell = array_create(sizeof(int32_t));
}

void statue_grid_free() {
  for (auto& row : statue_grid)
    for (growable_array& cell : row) array_free(&cell);
}

int32_t statue_grid_cell(float p) {
  double size = current_terrain ? current_terrain->terrain_size : 0.0;
  // On a terrain of size 1024, p = 128 gives 0, p = 512 gives 4 and p = 896 gives 8, which is
  // clamped to 7.
  double c = std::floor((double(p) / size - 0.125) * 4.0 / 3.0 * 8.0);
  if (!(c >= 0.0)) return 0;  // NaN (no terrain, or a position that is not a number) lands in the first cell
  if (c > STATUE_GRID_SIDE - 1) return STATUE_GRID_SIDE - 1;
  return int32_t(c);
}

void statue_grid_insert(int32_t i) {
  QUAV_CHECK(i >= 0 && i < statue_table.count);
  const statue& s = array_get<statue>(&statue_table, i);
  if (!s.shape) return;
  float r = shape_radius(s.shape);
  int32_t c0 = statue_grid_cell(s.x - r), c1 = statue_grid_cell(s.x + r);
  int32_t r0 = statue_grid_cell(s.z - r), r1 = statue_grid_cell(s.z + r);
  for (int32_t row = r0; row <= r1; ++row)
    for (int32_t column = c0; column <= c1; ++column) {
      growable_array* cell = &statue_grid[row][column];
      // A cell without storage gets it here, so insertion also works after the grid was freed.
      if (!cell->data) *cell = array_create(sizeof(int32_t));
      array_append(cell, &i);
    }
}

void statue_grid_rebuild() {
  for (auto& row : statue_grid)
    for (growable_array& cell : row) cell.count = 0;
  for (int32_t i = 0; i < statue_table.count; ++i) statue_grid_insert(i);
}

const growable_array* statue_grid_near(float x, float z, float range, growable_array scratch[2]) {
  int32_t c0 = statue_grid_cell(x - range), c1 = statue_grid_cell(x + range);
  int32_t r0 = statue_grid_cell(z - range), r1 = statue_grid_cell(z + range);
  // A query within one cell copies nothing: the result is the live cell list and scratch stays
  // untouched.
  if (c0 == c1 && r0 == r1) return &statue_grid[r0][c0];
  for (int k = 0; k < 2; ++k)
    if (!scratch[k].data) scratch[k] = array_create(sizeof(int32_t));
  // Only the first list needs emptying, as each merge empties its own output. The two then swap
  // roles, the latest result being input to the next merge.
  scratch[0].count = 0;
  int in = 0;
  for (int32_t row = r0; row <= r1; ++row)
    for (int32_t column = c0; column <= c1; ++column) {
      merge_into(&scratch[in], &statue_grid[row][column], &scratch[1 - in]);
      in = 1 - in;
    }
  return &scratch[in];
}
