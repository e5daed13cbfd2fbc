// The tracked rig's blade: digging, filling and smoothing the ground it passes, and material sliding downhill.
#pragma once
#include <cstdint>

struct terrain_record;
struct tracked_rig;

// An inclusive box of grid vertices that changed; empty while any is 0.
struct sculpt_box {
  int64_t x0, z0, x1, z1;
  int32_t any;  // 1 once a vertex changed
};

// Lets amount of material slide from grid vertex (x, z) downhill through the quadrant of direction (dx, dz):
// each vertex keeps what it can hold at a slope of half a cell and passes the rest on. With skip_first the start
// vertex keeps nothing. The slide stays inside the grid (the last vertex before its edge takes the rest).
void terrain_push_material(terrain_record* t, int64_t x, int64_t z, float dx, float dz, float amount,
                           int skip_first, sculpt_box* changed);

// One pass of the rig's blade over the ground in its mode. Changed heights widen the height range and set the
// heights-changed flag; the changed box is reshaded and one modification counted. 1 when anything changed;
// nothing changes while the terrain is frozen.
int blade_sculpt(terrain_record* t, const tracked_rig* rig);

// One sculpting step of the rig: its wheels against the terrain, then the blade.
void terrain_sculpt_by_body(tracked_rig* rig);
