// Smooth local raising and lowering of the ground: the ruts and piles of the wheels.
#pragma once

struct terrain_record;

// Raises the ground around world (x, z) by amount at the centre, falling smoothly (2t^3 - 3t^2 + 1) to 0 at
// radius; keeps the height range and the change flags, reshades the ground around, and counts a modification.
void terrain_deform(terrain_record* t, float x, float z, float radius, float amount);
