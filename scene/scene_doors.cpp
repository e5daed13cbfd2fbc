// Points the scene's doors at the scene's own code.
#include "scene/scene_doors.h"

#include "scene/loading_screen.h"
#include "scene/particles.h"
#include "scene/rider_pose.h"
#include "scene/scene_projection.h"
#include "scene/scene_services.h"

// Assigns the scene's functions to pointers that other code calls, as scene_draw does with
// scene_set_projection; calls made after it runs reach these functions.
void scene_doors_install() {
  scene_set_projection = scene_projection_set;
  loading_screen_draw = loading_screen_show;
  particle_spawn = particle_pool_spawn;
  particles_clear = particle_pool_reset;
  particles_update = particle_pool_update;
  rider_foot_targets = rider_foot_targets_world;
}
