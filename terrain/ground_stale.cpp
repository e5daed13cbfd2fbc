// Clip window origins and the flagging of ground texture blocks that show a changed grid box.
#include "terrain/ground_stale.h"

#include "terrain/ground_settings.h"
#include "terrain/terrain.h"

// Places each level's 4 x 4 clip window around the view cell and stamps the blocks that a changed
// grid box meets. The flagging recomputes the window origins from the view cell stored in the
// terrain, so the slots must already be shifted to that cell. With n = 8, s = 2 and c = 100 the
// origin is ((100 - 4) >> 3) - 1 = 11, within 0..60.
int32_t clip_window_origin(int32_t n, int32_t s, int32_t c) {
  int64_t o = ((int64_t(c) - (int64_t(1) << s)) >> (s + 1)) - 1;
  int64_t last = (int64_t(1) << (n - s)) - 4;
  if (o > last) o = last;
  if (o < 0) o = 0;
  return int32_t(o);
}

void ground_flag_grid_box(terrain_record* t, int64_t x0, int64_t z0, int64_t x1, int64_t z1) {
  if (t->fine_block_stamps) {
    int64_t last = terrain_fine_per_side(t) - 1;
    // Fine blocks are 128 grid cells wide; coordinates off the terrain count as the nearest edge
    // block.
    auto block = [last](int64_t g) { g >>= 7; return g < 0 ? 0 : g > last ? last : g; };
    for (int64_t r = block(z0); r <= block(z1); ++r)
      for (int64_t c = block(x0); c <= block(x1); ++c)
        ground_stamp_stale(&t->fine_block_stamps[r * (last + 1) + c], t->frame_stamp);
  }
  if (t->view_cell_x < -999999) return;  // no clip windows yet
  int32_t skip = ground_texture_skip < 0 ? 0 : ground_texture_skip;
  for (int32_t s = skip; s < CLIP_LEVELS; ++s) {
    int64_t wx = clip_window_origin(t->size_exponent, s, t->view_cell_x);
    int64_t wz = clip_window_origin(t->size_exponent, s, t->view_cell_z);
    int64_t span = int64_t(2) << s;  // grid cells per level-s block
    for (int32_t row = 0; row < CLIP_SIDE; ++row) {
      int64_t gz0 = (wz + row) * span, gz1 = gz0 + span;
      // A block touching the box only at its border is flagged too.
      if (gz1 < z0 || gz0 > z1) continue;
      for (int32_t column = 0; column < CLIP_SIDE; ++column) {
        int64_t gx0 = (wx + column) * span, gx1 = gx0 + span;
        if (gx1 < x0 || gx0 > x1) continue;
        ground_stamp_stale(&t->clip_stamps[s][row][column], t->frame_stamp);
      }
    }
  }
}
