// Lens flares: sun glints drawn over the finished scene when their source is bright and unhidden on screen.
#pragma once
#include <cstdint>

#include "platform/growable_array.h"
#include "terrain/tile_defs.h"

constexpr int32_t FLARE_ELEMENTS = 8;

struct flare_source {
  float source[3];                      // world position, or a direction seen from the camera
  float screen[2];                      // where the source falls on the view plane at depth 1, every frame
  float offsets[FLARE_ELEMENTS][2];     // (u, v) of each element
  float colours[FLARE_ELEMENTS][3];     // default 1, 1, 1
  float sizes[FLARE_ELEMENTS];          // half the side of the element's square at depth 1 (default 1)
  texture_id textures[FLARE_ELEMENTS];  // default 0
  int32_t element_count;                // 0..8
  int32_t is_direction;                 // 1 when source is a direction, 0 a position
  float visibility;                     // 0..1, every frame
};

extern growable_array lens_flare_list;  // flare_source records of the track

flare_source flare_source_empty();                  // no elements, a direction of 0, elements at their defaults
void lens_flare_list_reset();                        // empties the list (creating it with capacity 16)
void lens_flare_append(const flare_source* flare);   // appends a copy; dropped when the list cannot grow
void lens_flares_free();                             // frees the list

// Draws every visible flare: the scene has loaded the identity model-view matrix and set the depth test to
// always pass. camera_rotation is row-major; its columns are the camera's right, up and backward axes.
void lens_flares_draw(const float camera_position[3], const float camera_rotation[9]);

// The fade, 0..1, of coordinate p of the view plane against half extent s within m of the frame edges.
float lens_flare_edge_fade(float p, float s, float m);

extern int32_t lens_flare;  // "Enable Lens Flares" 0 off, 1 on (default 1)
