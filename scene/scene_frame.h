// The scene frame: one complete 3D frame of the race from a given camera, in its fixed order, and the pieces of it
// that are pure rules (flagger pictures, rider visibility).
#pragma once
#include <cstdint>

#include "race/race_services.h"

struct bike_record;
struct terrain_record;

// Draws the race from the camera at position with rotation (row-major; columns right, up, backward) and the field
// of view in degrees, inside the frame the caller began, at frame_width x frame_height. first_person_slot is the
// slot seen from inside (any other value for none). Order: flaggers, sky, fog, light, terrain, riders, statues,
// billboards, ghost riders, learned-line strips (verbose level 2), lens flares.
void scene_draw(const float position[3], const float rotation[9], float fov_degrees, int32_t first_person_slot);

// The passes scene_draw calls, in the order it calls them; the defaults are the game's own drawing (tests and
// benchmarks may point them elsewhere).
struct scene_passes_record {
  void (*sky)();                                     // the sky box around the eye (not with "--fugly")
  void (*terrain)(terrain_record* terrain);          // the ground, lit and fogged
  void (*bike)(bike_record* bike, int32_t mode, const float camera[3]);  // one ghost rider, see-through
  // The riders drawn opaque, all at once (count >= 1, each with its draw mode), before the statues.
  void (*riders)(bike_record* const* bikes, const int32_t* modes, int32_t count, const float camera[3]);
  void (*statues)(const float camera[3]);
  void (*billboards)(const float position[3], const float rotation[9], int32_t lookahead);
  void (*flares)(const float position[3], const float rotation[9]);
};
extern scene_passes_record scene_passes;

// 1 except while a ghost rider is drawn: the alpha of everything bike_draw draws.
extern float ghost_alpha;

// The starter's picture 0..4 at time t seconds with the warm-up of warmup_seconds and the walk's duration: 0 before
// S + 0.1, 1 before S + 0.4, 2 before S + 1, 4 from the end of the walk on, 3 during it.
int32_t starter_flagger_picture(float t, float warmup_seconds, float duration);
// How far along its walk the starter is, 0..1 (a walk of no duration is done the moment it begins).
float starter_flagger_walk(float t, float warmup_seconds, float duration);
// The lap board's picture 0..3 for the leader's gates passed: 3 from the final lap on, 2 on the lap before, 1 on
// the half-distance lap, else 0. A track without normal-lap steps counts every lap after the first as lap 1.
int32_t lap_board_picture(int32_t gates_passed, int32_t first_steps, int32_t normal_steps, int32_t last_lap,
                          int32_t half_lap);

// Each slot's visibility this frame: 1 drawn with the riders, 0 not drawn, between them a ghost drawn after the
// billboards with that alpha. Offline a replayed rider fades in from half the fade distance of the first local
// rider to the full distance; online a remote rider without a state for a second is not drawn.
void scene_rider_alphas(float alpha[MAX_RIDERS], float ghost_fade_distance);
