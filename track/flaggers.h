// Flaggers: marshal pictures that wave while a rider's next gate is theirs, the two standing flaggers at start and
// finish, and the "flaggers" file.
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
  // Beside the stored fields: the two picture names as read (interned).
  const char* idle_name;
  const char* active_name;
};

struct start_flagger_record {
  int32_t billboard;                          // -1 when none
  texture_id textures[START_FLAGGER_TEXTURES];
  float first[3];                             // where it stands at the start; y a height offset
  float second[3];                            // where it walks to
  float walk_time;                            // seconds from first to second (default 1)
  // Beside the stored fields, for the writer:
  float size, aspect;                         // of its billboard
  int32_t name_count;                         // names read, 0..5
  const char* names[START_FLAGGER_TEXTURES];  // interned
};

struct finish_flagger_record {
  int32_t billboard;                           // -1 when none
  texture_id textures[FINISH_FLAGGER_TEXTURES];
  // Beside the stored fields, for the writer:
  float position[3];                           // y a height offset
  float size, aspect;
  int32_t name_count;                          // names read, 0..4
  const char* names[FINISH_FLAGGER_TEXTURES];  // interned
};

extern growable_array flagger_table;  // of flagger
extern start_flagger_record start_flagger;
extern finish_flagger_record finish_flagger;

// Empties the flagger list (capacity 16) and gives both standing flaggers their defaults.
void flaggers_create();
void flaggers_free();

// Reads the standing flaggers and then the flagger list, each with its billboard, until a value does not read.
void flaggers_read(stream* s);
// Writes "@" + track folder + "/flaggers" as the reader reads it; 1, or 0 when it cannot be created.
int flaggers_save();

// Once per drawn frame: flags every gate that some touched-down rider has next, and shows each flagger's active
// picture while one of its gates is flagged.
void flaggers_update();
