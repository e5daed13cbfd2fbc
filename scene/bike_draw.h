// Drawing one rider on his bike: the rigid parts on their bodies, the posed rider, head and plates, lit and then
// reflective; first-person riders lose what would fill the view, ghosts are drawn see-through.
#pragma once
#include <ode/ode.h>

#include <cstdint>

struct bike_record;

// Draw modes of bike_draw.
constexpr int32_t BIKE_DRAW_NORMAL = 0;
constexpr int32_t BIKE_DRAW_FIRST_PERSON_HIDDEN = 1;  // seen from inside, the rider's body left out
constexpr int32_t BIKE_DRAW_FIRST_PERSON = 2;         // seen from inside with the first-person body

// Draws the bike for a camera at camera (world), with ghost_alpha in every colour of the lit pass. Leaves the
// rider body's pose as it found it, the matrix stack balanced, lighting off, blending (one, one), program slot 0.
void bike_draw(bike_record* bike, int32_t mode, const float camera[3]);

// Pushes the GL matrix and multiplies it by the body's pose; gives the position and the row-major rotation.
void gl_load_body_transform(dBodyID body, float position[3], float rotation[9]);
// The colour texture on unit 0 and, with the programs in use, the normal and specular maps on units 1 and 2 with
// the lit program they call for (0 = none).
void bind_bike_textures(uint32_t colour, uint32_t normal_map, uint32_t specular_map);
// The normal map of a reflective pass and its environment program (only with the programs in use).
void bind_detail_texture(uint32_t normal_map);
// Four horizontal quads marking a line point inside an open quad batch: a black 3 ft square at its height both
// ways round, and a 2 ft square of the colour h above and h below it.
void draw_line_point_quads(const float point[3], const float colour[3], float h);
