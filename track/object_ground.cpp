// The ground under the track's objects.
#include "track/object_ground.h"

#include "terrain/terrain.h"
#include "terrain/terrain_height.h"

float track_ground_height(float x, float z) {
  if (!current_terrain || !current_terrain->heights) return 0.0f;
  return terrain_height_at(current_terrain, x, z);
}
