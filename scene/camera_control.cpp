// Steering the cameras by the controls when the viewed rider is not ridden here: the orbit of the third-person
// view, the free camera's flight, the trackside cameras' aim and their choice by digit key and by track section.
#include <ode/ode.h>

#include <algorithm>
#include <cmath>

#include "base/math_constants.h"
#include "bike/bike_identity.h"
#include "race/race_state.h"
#include "race/race_timing.h"
#include "scene/cameras.h"
#include "scene/scene_services.h"
#include "terrain/terrain.h"
#include "track/timing_gates.h"

// Turns one tick of control channels into camera state for the drawing code. camera_take_channels
// sends view 3 to the orbit and view 4 to the trackside control, which picks a camera by the
// viewed rider's section, aims it and then flies the free camera. A digit key only sets the index
// and requests a snap, consumed by the next trackside tick.
trackside_camera free_camera = {0, 0, 0, 0, 0, 0, 0, 90, 0};
float free_camera_speed = 0.0f;
int32_t trackside_camera_index = -1;
int32_t cameras_paused = 0;

namespace {

float previous_sit = 0.0f;  // the sit/dab channel of the last tick, for the follow toggle's edge
int32_t snap_pending = 1;   // a new camera jumps onto its target on its first tick

int32_t camera_count() { return trackside_camera_list.data ? trackside_camera_list.count : 0; }

}  // namespace

int32_t section_camera(int32_t n) {
  if (!gate_sequence || n < 0) return -1;
  int32_t step;
  if (n < first_lap_steps) {
    step = n;
  } else {
    // Later laps repeat the normal steps after those of the first lap: with 12 first and 10 normal
    // steps, n = 25 gives 12 + 13 % 10 = 15. The check keeps the modulo from dividing by zero.
    if (normal_lap_steps <= 0) return -1;
    step = first_lap_steps + (n - first_lap_steps) % normal_lap_steps;
  }
  int32_t gate = gate_sequence[step];
  // An entry raised by the offset is looked up as the same gate without it.
  if (gate >= AI_SWITCH_OFFSET) gate -= AI_SWITCH_OFFSET;
  if (gate < 0 || gate >= CAMERA_GATE_TABLE) return -1;
  return trackside_camera_of_gate[gate];
}

void orbit_camera_control(const float ch[9]) {
  // A channel value of 1 turns 1/1024 of a circle, so a full turn takes 8 s at 128 ticks a second.
  // A single wrap is enough as long as one tick turns less than a circle.
  orbit_camera.angle += ch[0] * 2 * PI_F / 1024;
  if (orbit_camera.angle > PI_F) orbit_camera.angle -= 2 * PI_F;
  if (orbit_camera.angle < -PI_F) orbit_camera.angle += 2 * PI_F;
  if (ch[1] > 0.5f) orbit_camera.distance = std::max(orbit_camera.distance - 1.0f / 64, 0.25f);
  if (ch[2] > 0.5f) orbit_camera.distance += 1.0f / 64;
  orbit_camera.height += ch[4] / 128;
}

void trackside_camera_control(const float ch[9]) {
  if (previous_sit < 0.5f && ch[6] >= 0.5f) trackside_follow = !trackside_follow;
  previous_sit = ch[6];
  // The request is taken and cleared here, so it lasts one tick; a section switch below sets only
  // the local copy.
  int snap = snap_pending;
  snap_pending = 0;
  bike_record* rider = viewed_slot >= 0 && viewed_slot < MAX_RIDERS ? rider_slots[viewed_slot] : nullptr;
  for (int i = 0; i < 3; ++i) (&free_camera.x)[i] = free_camera_position[i];
  if (rider && trackside_follow) {
    int32_t wanted = section_camera(rider_gates_passed(rider));
    // Index -1 keeps the free camera in use whatever the section, and a section without a camera
    // keeps the last one.
    if (wanted != -1 && trackside_camera_index != -1 && wanted != trackside_camera_index) {
      trackside_camera_index = wanted;
      snap = 1;
    }
  }
  float target[3] = {free_camera.x, free_camera.y, free_camera.z}, velocity[3] = {0, 0, 0};
  dBodyID frame = rider ? bike_frame_body(rider) : nullptr;
  if (frame) {
    const dReal* p = dBodyGetPosition(frame);
    const dReal* v = dBodyGetLinearVel(frame);
    for (int i = 0; i < 3; ++i) target[i] = float(p[i]), velocity[i] = cameras_paused ? 0.0f : float(v[i]);
  }
  trackside_camera* camera = trackside_camera_index >= 0 && trackside_camera_index < camera_count()
                                 ? static_cast<trackside_camera*>(trackside_camera_list.data) + trackside_camera_index
                                 : &free_camera;
  // Without a rider to follow, a following camera holds still rather than aiming at nothing.
  if (frame || !trackside_follow) camera_aim_trackside(camera, ch, target, velocity, snap);

  if (ch[1] > 0.5f) free_camera_speed = std::min(free_camera_speed + 80.0f / 128, 100.0f);
  if (ch[2] > 0.5f) free_camera_speed = std::max(free_camera_speed - 80.0f / 128, -100.0f);
  // Drag of 60/128 against a push of 80/128 leaves a net 20/128 a tick, or 20 ft/s gained each
  // second. Clamping at 0 brings the camera to rest instead of letting the drag reverse it.
  if (free_camera_speed > 0) free_camera_speed = std::max(free_camera_speed - 60.0f / 128, 0.0f);
  else free_camera_speed = std::min(free_camera_speed + 60.0f / 128, 0.0f);
  if (std::fabs(free_camera_speed) > 0.0001f) {
    float step = free_camera_speed / 128;
    // Yaw 0 flies along +z, yaw pi/2 along +x, and a positive pitch climbs.
    free_camera.x += std::sin(free_camera.yaw) * std::cos(free_camera.pitch) * step;
    free_camera.y += std::sin(free_camera.pitch) * step;
    free_camera.z += std::cos(free_camera.yaw) * std::cos(free_camera.pitch) * step;
    free_camera.y = std::max(free_camera.y, terrain_height_avg(current_terrain, free_camera.x, free_camera.z, 10) + 2);
  }
  free_camera.fov = field_of_view;
  for (int i = 0; i < 3; ++i) free_camera_position[i] = (&free_camera.x)[i];
}

void camera_take_channels(int32_t view, const float channels[9]) {
  if (view == 3) orbit_camera_control(channels);
  else if (view == 4) trackside_camera_control(channels);
}

void trackside_camera_select(int32_t digit) {
  if (digit < 0 || digit > 9) return;
  // With 5 cameras, digit 3 gives index 2, 9 gives 4 and 0 gives -1; with an empty list the result
  // is -1 for each digit.
  int32_t index = std::min(digit, camera_count()) - 1;
  if (index != trackside_camera_index) snap_pending = 1;
  trackside_camera_index = index;
}
