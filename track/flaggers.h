// Flaggers: marshal pictures that wave while a rider's next gate is theirs, the two standing flaggers at start and
// finish, and the reader of the "flaggers" file.
#pragma once
#include <cstdint>

#include "platform/growable_array.h"
#include "terrain/tile_defs.h"

struct stream;

constexpr int32_t FLAGGER_GATES = 4;
constexpr int32_t START_FLAGGER_TEXTURES = 5;
constexpr int32_t FINISH_FLAGGER_TEXTURES = 4;

struct flagger {
  int32_t billboard;               // index in billboard_table
  texture_id idle_texture;
  texture_id active_texture;
  int32_t gates[FLAGGER_GATES];    // timing gates it watches, -1 none
};

struct start_flagger_record {
  int32_t billboard;                          // -1 when none
  texture_id textures[START_FLAGGER_TEXTURES];
  float first[3];                             // where it stands at the start; y a height offset
  float second[3];                            // where it walks to
  float walk_time;                            // seconds from first to second (default 1)
  float size, aspect;                         // of its billboard
};

struct finish_flagger_record {
  int32_t billboard;                           // -1 when none
  texture_id textures[FINISH_FLAGGER_TEXTURES];
  float position[3];                           // y a height offset
  float size, aspect;                          // of its billboard
};

extern growable_array flagger_table;  // of flagger
extern start_flagger_record start_flagger;
extern finish_flagger_record finish_flagger;

// Empties the flagger list (capacity 16) and gives both standing flaggers their defaults.
void flaggers_create();
void flaggers_free();

// Reads the standing flaggers and then the flagger list, each with its billboard, until a value does not read.
void flaggers_read(stream* s);

// Once per drawn frame: flags every gate that some touched-down rider has next, and shows each flagger's active
// picture while one of its gates is flagged.
void flaggers_update();
