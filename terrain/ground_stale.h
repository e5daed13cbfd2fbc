// Which ground texture blocks show a stretch of ground: the clip windows around the viewer and the stale stamps.
#pragma once
#include <cstdint>

struct terrain_record;

// Origin (in level-s blocks) of the 4 x 4 clip window of level s around view cell c of a terrain of size
// exponent n: clamp(((c - 2^s) >> (s + 1)) - 1, 0, 2^(n - s) - 4).
int32_t clip_window_origin(int32_t n, int32_t s, int32_t c);

// Stores the frame stamp in a block's stamp when the block is up to date (stamp 0); the oldest staleness stays.
inline void ground_stamp_stale(int32_t* stamp, int32_t frame_stamp) {
  if (*stamp == 0) *stamp = frame_stamp;
}

// Flags stale every fine block and every block of the current clip windows (levels from the skip setting up
// to 5) whose ground meets the inclusive grid box.
void ground_flag_grid_box(terrain_record* t, int64_t x0, int64_t z0, int64_t x1, int64_t z1);
