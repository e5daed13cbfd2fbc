// The one terrain record of the program and its reset to the empty state.
#include <cstddef>
#include <cstring>

#include "terrain/terrain.h"

terrain_record* current_terrain = nullptr;

terrain_record terrain_instance;

void terrain_reset(terrain_record* t) {
  // Everything but the raster buffer goes back to zero; the buffer is scratch and is not worth 4 MiB of writes.
  constexpr size_t raster_begin = offsetof(terrain_record, raster);
  constexpr size_t raster_end = raster_begin + sizeof t->raster;
  std::memset(t, 0, raster_begin);
  std::memset(reinterpret_cast<char*>(t) + raster_end, 0, sizeof *t - raster_end);
  t->view_cell_x = VIEW_CELL_NONE;
  t->view_cell_z = VIEW_CELL_NONE;
  t->ground_path = GROUND_PATH_NONE;
  t->block_size = 128;
}
