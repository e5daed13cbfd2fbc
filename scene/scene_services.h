// The scene's per-frame records that the lower floors read or add to: the camera of the frame and the render counters.
#pragma once
#include <cstdint>

// The camera of the last 3D frame. The scene frame writes position and rotation before anything is drawn; the view
// that calls it writes the velocity. Model drawing picks detail levels by the distance from position.
struct scene_camera_record {
  float position[3];  // world position of the eye
  float rotation[9];  // row-major 3x3; its columns are the camera's right, up and backward axes in world space
  float velocity[3];  // ft/s
};
extern scene_camera_record scene_camera;

// Counters of the frame being drawn; the scene frame zeroes them at its start and the statistics overlay shows them.
struct render_stats_record {
  int32_t model_triangles;  // triangles of every model part drawn
  int32_t model_vertices;   // vertices of every model part drawn
  int32_t billboards;       // billboards drawn by the billboard pass
  int32_t texture_changes;  // texture binds counted by the drawing that batches them
  int32_t shader_changes;   // actual changes of the current GLSL program
};
extern render_stats_record render_stats;

// Half width and half height of the view at depth 1, set with the projection of every view; 2D overlays and the
// lens flares are laid out in it.
extern float screen_half_extent[2];

// The dirt particles own the first PARTICLE_BILLBOARDS billboards of the track; the track loader creates them and
// records each one's index here, by particle number.
constexpr int32_t PARTICLE_BILLBOARDS = 2000;
extern int32_t particle_billboard[PARTICLE_BILLBOARDS];

// Steps of the scene that lower floors call while they draw a frame of their own. The scene points them at its
// own code; until then the projection only sets screen_half_extent and the loading screen only logs its message.
extern void (*scene_set_projection)(float width, float height, float fov_degrees);
extern void (*loading_screen_draw)(const char* message);  // inside a frame the caller began

// What the bikes ask of the scene; the scene points these at its own code. A particle of a ground tile's dirt
// spray: true when one was free (the default has none). The world positions of the rider's two feet for the pose
// of this tick and how far each is off its peg, 0..1 (the weight outputs are skipped when null): 1 when written
// (the default writes nothing and gives 0, and the bike keeps the feet on the pegs).
struct bike_record;
struct roost_type;
extern bool (*particle_spawn)(const float position[3], const float velocity[3], const roost_type* type);
extern int (*rider_foot_targets)(bike_record* bike, float first[3], float* first_weight, float second[3],
                                 float* second_weight);

// What the race asks of the scene; the scene points these at its own code. The dirt particles: all emptied at race
// start, moved once a tick. Each rider slot's engine sound: set up for a new rider with its bike-graphics texture
// name (null for the bike's default), freed with the rider, and its level (the factor of the synthesised samples,
// 0..1) set by demo playback. The defaults do nothing.
extern void (*particles_clear)();
extern void (*particles_update)();
extern void (*engine_sound_init)(int32_t slot, bike_record* bike, const char* skin_texture);
extern void (*engine_sound_free)(int32_t slot);
extern void (*engine_sound_set_level)(int32_t slot, float level);

extern float field_of_view;            // "Field Of View" slider, degrees (default 110); the views project with it
extern float free_camera_position[3];  // the free camera's eye; race start puts it 5 ft above the viewed rider
