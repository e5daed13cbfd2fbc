// Statues: the solid props of a track, their "statues" file, placement on the ground and orientation.
#pragma once
#include <cstdint>

#include "platform/growable_array.h"
#include "terrain/tile_defs.h"

struct collision_shape;
struct mesh_part;
struct stream;

constexpr float STATUE_FAR_HEADING = 3.25f;  // from this heading up a statue is unrotated and faces a far camera

struct statue {
  mesh_part* model;          // the model drawn (owned by the model cache), or null: not drawn
  collision_shape* shape;    // private copy owned by the statue, or null: never collides
  texture_id texture;        // the model's picture, 0 none (the statue is then not drawn)
  texture_id normal_map;     // 0 none; looked up only while the GLSL programs are in use
  texture_id specular_map;   // 0 none; likewise
  float x, y, z;             // position; y is the ground height at x, z plus height_offset
  float height_offset;       // height above the ground
  float heading;             // radians; >= 3.25 unrotated with a far size, <= -2 pi turned but upright
  float frame[9];            // row-major 3x3 whose columns are the statue's x, y and z axes
  float far_size;            // 2^heading when heading >= 3.25, else 0
  int32_t contact_tick;      // sim_tick of the last tick a bike touched it, 0 before
  // Beside the stored fields: the names as given (interned), null for none. A statue whose model, picture or
  // shape did not load keeps the name, so that a save writes it back.
  const char* model_name;
  const char* texture_name;
  const char* shape_name;
};

extern growable_array statue_table;    // of statue; the start-gate statues first
extern int32_t first_editable_statue;  // statue count once the start-gate statues exist; "statues" holds the rest

// Creates the table empty (capacity 16), first_editable_statue 0.
void statues_create();
// Frees every statue's private shape, then the table, leaving it empty.
void statues_free();

// Appends a statue and returns its index; each name may be null.
int32_t statue_add(float x, float height_offset, float z, float heading, const char* model, const char* texture,
                   const char* shape);
// Puts a moved statue back on the ground and orients it again.
void statue_reseat(statue* s);
// The orientation of a statue at x, z with that heading (frame row-major, columns the statue's axes).
void terrain_aligned_frame(float frame[9], float x, float z, float heading);
// The texture of name with its ending tail replaced by new_tail; 0 when name does not end in tail or nothing loads.
texture_id texture_load_with_suffix(const char* name, const char* tail, const char* new_tail);

// Reads statues "[ x offset z ] heading model texture shape" until one does not parse ("null" is none).
void statues_read(stream* s);
// Writes "@" + track folder + "/statues" from first_editable_statue on; 1, or 0 when it cannot be created.
int statues_save();
