// The track's light: sun, ambient, clipping planes, fog and the dynamic lighting flag, read from "lighting".
#pragma once
#include <cstdint>

#include "platform/growable_array.h"
#include "terrain/tile_defs.h"

struct track_lighting_record {
  float sun_vector[3];       // towards the sun; unit length after a load (default 1, 1, 1 normalised)
  float sun_colour[3];       // default 1, 1, 1
  float ambient[3];          // default 0.5, 0.5, 0.5
  float global_ambient[3];   // default 0.2, 0.2, 0.2
  float near_plane;          // 2^-10 .. 0.875 after a load (default 0.25)
  float far_plane;           // near_plane .. 1048576 after a load (default 5000)
  int32_t dynamic_lighting;  // 1 when lighting is computed per pixel, else 0
};

extern track_lighting_record track_lighting;
extern float fog_colour[4];  // r, g, b, a; initially 1, 1, 1, 1 (a never changes)
extern float fog_density;    // 0 at every load

// Resets the lighting and the lens flares, then reads name (Part of the track, e.g. "@folder/lighting").
// A missing file leaves the defaults with no sky pictures and no fog set.
void lighting_load(const char* name);

// Linear depth 0 (near plane) .. 1 (far plane) of a depth-buffer value d in 0..1.
float depth_to_distance(float d);
