// Drawing many riders at once: every piece of every rider taken to world coordinates on the processor and gathered
// by program, textures and material (lit) or detail map and colour (reflective), one draw a gathering.
#pragma once
#include <cstdint>

struct bike_record;

// Draws the riders bikes[0..count) in their modes (BIKE_DRAW_*) for a camera at camera, opaque (ghost_alpha is
// not used): the lit pieces of all of them, then their reflective pieces, additive. The model-view matrix must be
// the world-to-eye one. Leaves the same state bike_draw leaves and the rider bodies as it found them. What was drawn
// before is flushed to the renderer first. Triangles GL would draw no pixel of (back faces while GL culls them,
// those that miss every pixel centre) are left out.
void riders_draw(bike_record* const* bikes, const int32_t* modes, int32_t count, const float camera[3]);
// Starts posing the riders (as riders_draw would be given them) on worker threads and returns at once, so that the
// processors pose them while the ground is drawn. The model-view and projection matrices and the culling must be
// those of the riders' pass, and the riders must not move before it: riders_draw with the same riders and camera
// then draws them as posed here, else it poses them again. Until that pass lod_scale is the view's (the riders'
// detail levels are chosen on the workers); the pass puts it back.
void riders_pose_ahead(bike_record* const* bikes, const int32_t* modes, int32_t count, const float camera[3]);

// Whether a triangle with window corners a, b and c (x and y in pixels, all in front of the eye) leaves every
// pixel centre of the viewport (left, bottom, right, top edges) out of its bounding box, with a twentieth of a
// pixel to spare: GL draws no pixel of it, so the riders' batch leaves it out.
bool triangle_misses_pixel_centres(const float* a, const float* b, const float* c, const float viewport[4]);
