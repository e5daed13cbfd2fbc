// Decals laid over the ground tiles, and the 8 x 8 grid of buckets that finds the decals over a stretch of ground.
#pragma once
#include <cstdint>

#include "platform/growable_array.h"
#include "terrain/tile_defs.h"

struct terrain_record;

struct decal {
  uint8_t* pixels;             // CPU path: RGBA mip chain owned by the image cache, else null
  int32_t pixel_width;         // level-0 size of pixels
  int32_t pixel_height;
  texture_id texture;          // paths 2 and 3: the picture, else 0
  texture_id normal_texture;   // the "_tnorm" picture, or 0
  texture_id specular_texture; // the "_tspec" picture, or 0
  float x;                     // world position of the centre
  float z;
  float angle;                 // radians; the first axis runs along (cos, -sin) in world x and z
  float size;                  // length of the second axis; the first is size * aspect long
  float aspect;
  float sine;                  // sin(angle)
  float cosine;                // cos(angle)
  // Beside the stored fields:
  const char* name;            // the picture name as the decal file gave it (interned), or null for a decal
                               // placed since; a decal whose picture did not load keeps it so that a save keeps it
};

constexpr int32_t DECAL_GRID_SIDE = 8;

// Bounding half-extents of a decal's rectangle in world x and z.
void decal_half_extents(const decal* d, float* ex, float* ez);

// Creates the empty decal list, its grid buckets and the two query lists (capacity 16 each).
void decal_list_create(terrain_record* t);
// Frees them all, leaving each with no data, capacity 0 and count 0.
void decal_list_free(terrain_record* t);

void decal_grid_add(terrain_record* t, int32_t i);      // decal i (already in the list) enters its buckets
void decal_grid_remove(terrain_record* t, int32_t i);   // decal i, still at its added position, leaves them
void decal_grid_shift(terrain_record* t, int32_t a, int32_t b);  // every stored index >= a gets b added
void decal_grid_rebuild(terrain_record* t);             // empties the buckets and adds every decal in order

// Ascending indices, without repeats, of the decals in the buckets that the world rectangle meets. The list
// belongs to the terrain and stays valid until the next query.
const growable_array* decal_grid_query(terrain_record* t, float x0, float z0, float x1, float z1);

// Flags stale every ground texture block under decal i's bounding box.
void decal_touch_ground(terrain_record* t, int32_t i);
