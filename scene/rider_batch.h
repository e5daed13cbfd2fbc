// Drawing many riders at once: every piece of every rider taken to world coordinates on the processor and gathered
// by program, textures and material (lit) or detail map and colour (reflective), one draw a gathering.
#pragma once
#include <cstdint>

struct bike_record;

// Draws the riders bikes[0..count) in their modes (BIKE_DRAW_*) for a camera at camera, opaque (ghost_alpha is
// not used): the lit pieces of all of them, then their reflective pieces, additive. The model-view matrix must be
// the world-to-eye one. Leaves the same state bike_draw leaves and the rider bodies as it found them.
void riders_draw(bike_record* const* bikes, const int32_t* modes, int32_t count, const float camera[3]);
