// The cameras the race is seen from: first person on a body, the chase and orbit cameras of the third-person view,
// the trackside view (a track camera, the free camera or a keyframed flight) with its aiming, and the per-tick
// steering of the orbit, free and trackside cameras when the viewed rider is not ridden here.
#pragma once
#include <cstdint>

#include "platform/growable_array.h"
#include "track/trackside_cameras.h"

struct bike_record;
struct dxBody;
struct terrain_record;

// One key of a keyframed camera flight; the list is kept sorted by tick.
struct camera_keyframe {
  float position[3];
  float quaternion[4];  // x, y, z, w; need not be normalised
  float fov;            // degrees
  int32_t tick;
};
extern growable_array camera_keyframes;  // of camera_keyframe; data null until the first key is added
extern int32_t keycam_on;                // 1: the trackside view flies the keyframes (when there are any)

// The orbit around a rider not ridden here: angle in -pi..pi, distance >= 0.25, height unbounded.
struct orbit_camera_record {
  float angle;
  float height;
  float distance;
};
extern orbit_camera_record orbit_camera;   // (0, 5, 10) at start
extern float chase_center[3];              // the third-person aim in the frame body's coordinates (0, 2.52, 0.52)
extern trackside_camera free_camera;       // position mirrored with free_camera_position (race start moves it)
extern float free_camera_speed;            // ft/s along the free camera's view, -100..100
extern int32_t trackside_camera_index;     // the track camera in use; -1 (or outside the list): the free camera
extern int32_t trackside_follow;           // 1: the camera switches by section and aims at the viewed rider
extern int32_t camera_print_orientation;   // 1: the first-person view prints its camera on the standard output

constexpr float FIRST_PERSON_LOW[3] = {0.0f, 0.5f, -0.4f};
constexpr float FIRST_PERSON_HIGH[3] = {0.0f, 1.058383f, -1.1933695f};

// The interpolated keyframe camera at tick: position, rotation (row-major, columns right, up, back) and fov.
// 0 when there are no keyframes.
int camera_keyframe_pose(const camera_keyframe* keys, int32_t count, int32_t tick, float position[3],
                         float rotation[9], float* fov);
// The keyframe that replays a camera at position looking by yaw and pitch (radians) with fov.
camera_keyframe camera_keyframe_from_yaw_pitch(const float position[3], float yaw, float pitch, float fov,
                                               int32_t tick);

// One tick of a trackside camera's aim: manual by channels 0 (steer) and 4 (shift) unless trackside_follow, else
// towards the target leading by its velocity; snap jumps onto the target at once.
void camera_aim_trackside(trackside_camera* camera, const float controls[9], const float target[3],
                          const float target_velocity[3], int snap);
// The terrain height at (x, z) averaged over a disc of radius r (grid points in a ring one cell wide fade out).
float terrain_height_avg(const terrain_record* terrain, float x, float z, float radius);

// The chase camera's direction on the ground (not normalised) for the frame's forward and the ground velocity.
void chase_direction(const float forward[3], const float velocity[3], int rigid, float out[3]);
// The third-person eye: distance along the normalised ground direction from target, height above it but at least
// 5 above the ground averaged over 10 ft around the eye.
void chase_eye(const float target[3], const float direction[3], float height, float distance,
               const terrain_record* terrain, float eye[3]);
// The camera rotation looking from eye towards target with the world's y axis up; the previous one kept when the
// two points meet or stand straight above one another.
void camera_look_rotation(const float eye[3], const float target[3], float rotation[9]);

// The views the frame loop draws.
void camera_first_person_draw(dxBody* body, int32_t slot);  // view 0
void camera_third_person_draw(bike_record* viewed);         // view 3
void camera_trackside_draw();                               // view 4 with its broadcast overlay

// The controls of views 3 and 4 when the viewed rider is not ridden here, once a tick.
void camera_take_channels(int32_t view, const float channels[9]);
void orbit_camera_control(const float channels[9]);
void trackside_camera_control(const float channels[9]);
// A digit key 0..9: 0 the free camera, k the k-th track camera (the last one beyond it).
void trackside_camera_select(int32_t digit);
// The track camera for the viewed rider's gates passed; -1 when its section has none.
int32_t section_camera(int32_t gates_passed);
extern int32_t cameras_paused;  // 1 while the race is paused: a followed rider counts as standing still
