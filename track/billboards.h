// Billboards: upright pictures on the ground that turn to face the camera, and the track's "billboards" file.
#pragma once
#include <cstdint>

#include "platform/growable_array.h"
#include "terrain/tile_defs.h"

struct stream;

struct billboard {
  float x, y, z;          // foot point; y is the ground height at x, z plus height_offset at creation
  float size;             // height of the picture (particles change it as they grow)
  float height_offset;    // height of the foot point above the ground, as created
  float aspect;           // width of the picture as a fraction of its height
  int32_t depth_key;      // written by the scene drawing every frame for its depth sort
  texture_id texture;     // the picture, 0 when none
  uint8_t colour[4];      // r, g, b, a multiplying the picture; 255, 255, 255, 255 unless the name gave a colour
  // Beside the stored fields:
  const char* picture_name;  // the picture name without its colour prefix (interned), or null for none; kept when
                             // the picture did not load, so that a save writes it back
};

extern growable_array billboard_table;       // of billboard; the first PARTICLE_BILLBOARDS are the dirt particles'
extern growable_array billboard_side_table;  // of uint32_t, two words per billboard: the depth sort's work space
extern int32_t first_editable_billboard;     // index of the first track billboard; "billboards" holds those from here

// Creates both tables empty (capacity 16), first_editable_billboard 0.
void billboards_create();
// Frees both tables, leaving them empty.
void billboards_free();

// Appends a billboard standing on the current terrain and returns its index. A name of the form "#rrggbb#picture"
// gives the colour and the picture; null means no picture.
int32_t billboard_add(float x, float height_offset, float z, float size, float aspect, const char* picture);

// Reads billboards "[ x offset z ] size aspect picture" until one does not parse, adding each.
void billboards_read(stream* s);

// Writes "@" + track folder + "/billboards" from first_editable_billboard on; 1, or 0 when it cannot be created.
int billboards_save();
