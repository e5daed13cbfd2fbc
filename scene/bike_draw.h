// Drawing one rider on his bike: the rigid parts on their bodies, the posed rider, head and plates, lit and then
// reflective; first-person riders lose what would fill the view, ghosts are drawn see-through.
#pragma once
#include <ode/ode.h>

#include <cstdint>

struct bike_record;
struct mesh_part;

// Draw modes of bike_draw.
constexpr int32_t BIKE_DRAW_NORMAL = 0;
constexpr int32_t BIKE_DRAW_FIRST_PERSON_HIDDEN = 1;  // seen from inside, the rider's body left out
constexpr int32_t BIKE_DRAW_FIRST_PERSON = 2;         // seen from inside with the first-person body

// One model of a rider as a frame draws it: where it stands and what it is drawn with.
struct bike_piece {
  mesh_part* model;       // never null
  float position[3];      // world = rotation x model + position
  float rotation[9];      // row by row
  int32_t skinned;        // 1: posed by the rider's bones of the piece set
  uint32_t colour;        // lit pieces: the colour texture (0 none); reflective pieces: unused, 0
  uint32_t normal_map;    // 0 = none
  uint32_t specular_map;  // lit pieces only; 0 = none
};

constexpr int32_t BIKE_PIECES_MAX = 11;  // frame, forks, swingarm, wheels, body, head and the three plates

// Everything one rider draws in one mode: the lit pieces and the reflective ones in drawing order, and the bones
// that pose the skinned ones (in the rider body's frame: centres, translations, rotations in column order).
struct bike_piece_set {
  bike_piece lit[BIKE_PIECES_MAX];
  int32_t lit_count;  // 0..BIKE_PIECES_MAX
  bike_piece reflective[BIKE_PIECES_MAX];  // only models with a reflection to draw
  int32_t reflective_count;                // 0..BIKE_PIECES_MAX
  float centres[27], translations[27], frames[81];
};

// The pieces of the bike in the mode, with the rider posed as drawn (leaned toward the bars while the pieces are
// taken, his body put back afterwards).
void bike_pieces_collect(bike_record* bike, int32_t mode, bike_piece_set* out);

// Riders' detail levels go by their size on the screen: the switch distances are those of a 720-line view with a
// 75-degree field of view, so a view with fewer lines (or a wider field) takes the coarser levels nearer. While one
// lives lod_scale is that of the current viewport and projection (screen_half_extent); it is put back after.
struct rider_detail_for_view {
  float saved;
  rider_detail_for_view();
  ~rider_detail_for_view();
};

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
// The robot's own line as points (for "verbose 2"); nothing for a rider without one.
void bike_line_points_draw(bike_record* bike);
// The lit-pass state of bike_draw: lighting on, the material's diffuse and ambient and the colour white with
// ghost_alpha, blending by source alpha, texturing modulated.
void bike_lit_state_begin();
// The reflective pass's state: lighting off, blending (one, one), the sky's environment picture on unit 0 and,
// with the programs, unit 2 empty.
void bike_reflective_state_begin();
// Before a reflective piece or gathering: its detail map and program, or, far (a level from
// VERTEX_LIGHTING_DISTANCE on), the fixed function with the environment coordinates worked out on the processor at
// the vertices, without the fog, as the environment programs draw. far_shine_end after it.
void far_shine_begin(bool far, uint32_t normal_map);
void far_shine_end(bool far);
// After both passes: with the programs, unit 1 empty, unit 0 active and program slot 0.
void bike_passes_end();
// Four horizontal quads marking a line point inside an open quad batch: a black 3 ft square at its height both
// ways round, and a 2 ft square of the colour h above and h below it.
void draw_line_point_quads(const float point[3], const float colour[3], float h);
