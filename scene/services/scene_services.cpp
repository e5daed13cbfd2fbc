// Storage of the scene records that lower floors read or add to; the scene frame itself fills them.
#include "base/math_constants.h"
#include "scene/scene_services.h"

#include <cmath>

#include "platform/quav_log.h"

float field_of_view = 110.0f;
float free_camera_position[3] = {0.0f, 0.0f, 0.0f};

// The identity rotation has +z as its backward axis, so this camera looks along -z until a frame
// overwrites it.
scene_camera_record scene_camera = {{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f},
                                    {0.0f, 0.0f, 0.0f}};
render_stats_record render_stats = {};
float screen_half_extent[2] = {0.0f, 0.0f};
int32_t particle_billboard[PARTICLE_BILLBOARDS] = {};

namespace {

// Follows the same 4:3 rule as projection_half_extents but makes no OpenGL calls. The default 110
// degrees at 4:3 gives about 1.43 by 1.07.
void half_extents_only(float width, float height, float fov_degrees) {
  float t = std::tan(fov_degrees * 0.5f * PI_F / 180.0f);
  if (height > 0.0f && width / height > 4.0f / 3.0f) {
    screen_half_extent[1] = 0.75f * t;
    screen_half_extent[0] = screen_half_extent[1] * width / height;
  } else {
    screen_half_extent[0] = t;
    screen_half_extent[1] = width > 0.0f ? t * height / width : t;
  }
}

void message_only(const char* message) {
  if (message && *message) quav_log("%s\n", message);
}

bool no_particle(const float*, const float*, const roost_type*) { return false; }
// Returns 0 and leaves the outputs untouched, so the caller must not read them.
int feet_unposed(bike_record*, float*, float*, float*, float*) { return 0; }

}  // namespace

void (*scene_set_projection)(float width, float height, float fov_degrees) = half_extents_only;
void (*loading_screen_draw)(const char* message) = message_only;
bool (*particle_spawn)(const float position[3], const float velocity[3], const roost_type* type) = no_particle;
int (*rider_foot_targets)(bike_record* bike, float first[3], float* first_weight, float second[3],
                          float* second_weight) = feet_unposed;

namespace {
void nothing() {}
void no_sound(int32_t, bike_record*, const char*) {}
void no_slot(int32_t) {}
void no_level(int32_t, float) {}
}  // namespace
void (*particles_clear)() = nothing;
void (*particles_update)() = nothing;
void (*engine_sound_init)(int32_t slot, bike_record* bike, const char* skin_texture) = no_sound;
void (*engine_sound_free)(int32_t slot) = no_slot;
void (*engine_sound_set_level)(int32_t slot, float level) = no_level;
