// The camera rules without drawing: keyframe interpolation, trackside aiming, the disc-averaged ground height, the
// chase direction and the look-at rotation.
#include <algorithm>
#include <cmath>

#include "base/math_constants.h"
#include "race/race_services.h"
#include "scene/cameras.h"
#include "scene/scene_projection.h"
#include "terrain/terrain.h"
#include "terrain/terrain_height.h"

// Works out where cameras stand and where they point. Recorded cameras go through
// camera_keyframe_pose, which blends the two keyframes around a tick, and
// camera_keyframe_from_yaw_pitch makes keyframes in the same convention. A trackside camera keeps
// its angles and rates between calls, and camera_aim_trackside moves them on by one tick, by hand
// or after a target as trackside_follow says. For a chase view, chase_direction gives a heading,
// chase_eye places the eye above the averaged ground and camera_look_rotation turns it to the
// target.
growable_array camera_keyframes = {nullptr, 0, 0, int32_t(sizeof(camera_keyframe))};
int32_t keycam_on = 0;
int32_t trackside_follow = 0;

namespace {

// Into (-pi, pi].
float wrap_angle(float a) {
  // A non-finite angle becomes 0. After fmod the value is within one turn of 0, so a single
  // correction is enough: 3.5 becomes about -2.78, and -pi becomes pi.
  if (!std::isfinite(a)) return 0.0f;
  a = std::fmod(a, 2 * PI_F);
  if (a > PI_F) a -= 2 * PI_F;
  if (a <= -PI_F) a += 2 * PI_F;
  return a;
}

// Moves value toward goal by at most step, stopping on it.
float approach(float value, float goal, float step) {
  if (value < goal) return std::min(value + step, goal);
  return std::max(value - step, goal);
}

// The rate is dropped when it turns the camera against the error.
float wanted_rate(float error_part, float error, float rate) {
  // error_part is the pull toward the goal and rate the goal's own motion. With a pull and error
  // of 0.2 and a rate of -1 the result is 0.2, not -0.8.
  if ((rate > 0 && error < 0) || (rate < 0 && error > 0)) rate = 0;
  return error_part + rate;
}

}  // namespace

int camera_keyframe_pose(const camera_keyframe* keys, int32_t count, int32_t tick, float position[3],
                         float rotation[9], float* fov) {
  if (!keys || count <= 0) return 0;
  // Finds the first key later than tick, so keys must be in ascending tick order. With keys at 100
  // and 200, tick 150 gives b = 1 and a blend of 0.5; before the first key or from the last one
  // on, that key's pose is held.
  int32_t b = 0;
  while (b < count && keys[b].tick <= tick) ++b;
  float q[4];
  if (b == 0 || b == count) {
    const camera_keyframe& k = keys[b == 0 ? 0 : count - 1];
    for (int i = 0; i < 3; ++i) position[i] = k.position[i];
    for (int i = 0; i < 4; ++i) q[i] = k.quaternion[i];
    *fov = k.fov;
  } else {
    const camera_keyframe& a = keys[b - 1];
    const camera_keyframe& c = keys[b];
    float f = c.tick == a.tick ? 0.0f : std::clamp(float(tick - a.tick) / float(c.tick - a.tick), 0.0f, 1.0f);
    for (int i = 0; i < 3; ++i) position[i] = a.position[i] + (c.position[i] - a.position[i]) * f;
    *fov = a.fov + (c.fov - a.fov) * f;
    float dot = 0;
    for (int i = 0; i < 4; ++i) dot += a.quaternion[i] * c.quaternion[i];
    // q and -q are the same rotation, so the first key is negated when the two point apart; the
    // blend then takes the shorter way round.
    float sign = dot < 0 ? -1.0f : 1.0f;
    for (int i = 0; i < 4; ++i) q[i] = sign * a.quaternion[i] + (c.quaternion[i] - sign * a.quaternion[i]) * f;
  }
  // A straight blend of two unit quaternions is shorter than 1 and has to be scaled back. A length
  // near 0 has no direction, so the identity takes its place.
  float n = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
  if (!(n > 1e-12f)) q[0] = q[1] = q[2] = 0, q[3] = 1, n = 1;
  for (float& v : q) v /= n;
  rotation_from_quaternion(rotation, q[3], q[0], q[1], q[2]);
  // Negating the first and third rows is a half turn about the vertical axis, so the result is
  // still a proper rotation.
  for (int i = 0; i < 3; ++i) rotation[i] = -rotation[i], rotation[6 + i] = -rotation[6 + i];
  return 1;
}

camera_keyframe camera_keyframe_from_yaw_pitch(const float position[3], float yaw, float pitch, float fov,
                                               int32_t tick) {
  // The keyframe rotation is the quaternion's matrix with its first and third rows negated: take the quaternion
  // of the wanted rotation with those rows negated.
  float r[9];
  rotation_from_yaw_pitch(r, pitch, yaw);
  for (int i = 0; i < 3; ++i) r[i] = -r[i], r[6 + i] = -r[6 + i];
  float w, x, y, z;
  float trace = r[0] + r[4] + r[8];
  // Each branch divides by four times a quaternion component chosen to be well away from 0. The
  // identity has trace 3, so s = 4 and w = 1; the half turn with diagonal -1, 1, -1 has trace -1
  // and takes the third branch, with y = 1 and w = 0.
  if (trace > 0) {
    float s = std::sqrt(trace + 1.0f) * 2;
    w = 0.25f * s, x = (r[7] - r[5]) / s, y = (r[2] - r[6]) / s, z = (r[3] - r[1]) / s;
  } else if (r[0] > r[4] && r[0] > r[8]) {
    float s = std::sqrt(1.0f + r[0] - r[4] - r[8]) * 2;
    w = (r[7] - r[5]) / s, x = 0.25f * s, y = (r[1] + r[3]) / s, z = (r[2] + r[6]) / s;
  } else if (r[4] > r[8]) {
    float s = std::sqrt(1.0f + r[4] - r[0] - r[8]) * 2;
    w = (r[2] - r[6]) / s, x = (r[1] + r[3]) / s, y = 0.25f * s, z = (r[5] + r[7]) / s;
  } else {
    float s = std::sqrt(1.0f + r[8] - r[0] - r[4]) * 2;
    w = (r[3] - r[1]) / s, x = (r[2] + r[6]) / s, y = (r[5] + r[7]) / s, z = 0.25f * s;
  }
  camera_keyframe k{};
  for (int i = 0; i < 3; ++i) k.position[i] = position[i];
  k.quaternion[0] = x, k.quaternion[1] = y, k.quaternion[2] = z, k.quaternion[3] = w;
  k.fov = fov;
  k.tick = tick;
  return k;
}

void camera_aim_trackside(trackside_camera* camera, const float controls[9], const float target[3],
                          const float target_velocity[3], int snap) {
  const float dt = TICK_SECONDS;
  float want_yaw_rate, want_pitch_rate;
  // By hand, a control value of 1 asks for 3 pi / 8 radians a second of yaw or pi / 4 of pitch.
  if (!trackside_follow) {
    want_yaw_rate = controls[0] * 3 * PI_F / 8;
    want_pitch_rate = controls[4] * PI_F / 4;
  } else {
    float d[3], lead[3];
    for (int i = 0; i < 3; ++i) {
      // Indexing from &camera->x needs x, y and z to stay three adjacent floats in
      // trackside_camera.
      d[i] = target[i] - (&camera->x)[i];
      lead[i] = target[i] + target_velocity[i] * dt - (&camera->x)[i];
    }
    float yaw = std::atan2(d[0], d[2]);
    // The turn that keeps up with the target, from its direction now and one tick ahead. The
    // difference is wrapped before the division, or a target crossing behind the camera would look
    // like almost a full turn in one tick.
    float yaw_rate = std::clamp(wrap_angle(std::atan2(lead[0], lead[2]) - yaw) / dt, -2 * PI_F, 2 * PI_F);
    // On a snap the error counts as 0, so the wanted rate is the target's motion alone.
    float e = snap ? 0.0f : wrap_angle(yaw - camera->yaw);
    want_yaw_rate = wanted_rate(std::clamp(e, -PI_F / 2, PI_F / 2), e, yaw_rate);

    float flat = std::sqrt(d[0] * d[0] + d[2] * d[2]);
    float pitch = std::atan2(d[1], flat);
    float lead_pitch = std::atan2(lead[1], std::sqrt(lead[0] * lead[0] + lead[2] * lead[2]));
    float pitch_rate = std::clamp((lead_pitch - pitch) / dt, -2 * PI_F, 2 * PI_F);
    float ep = snap ? 0.0f : pitch - camera->pitch;
    want_pitch_rate = wanted_rate(ep * PI_F / 4, ep, pitch_rate);

    // The rates are set along with the angles, so the limited steps below find them at their goal,
    // and the last step moves the aim on to the target's place one tick ahead, unless a clamp cut
    // the rate.
    if (snap) {
      camera->yaw = yaw, camera->pitch = pitch;
      camera->yaw_rate = want_yaw_rate, camera->pitch_rate = want_pitch_rate;
    }
    if (camera->autofov_size > 0) {
      float distance = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
      // Twice the angle that autofov_size spans at that distance, in degrees: size 10 at distance
      // 100 gives about 11.4.
      float fov = std::atan2(camera->autofov_size, distance) * 360 / PI_F;
      // Without a snap the view closes in at twice the difference plus 1 degree a second, so 10
      // degrees off means 21 a second, and the last part does not drag.
      if (snap) camera->fov = fov;
      else camera->fov = approach(camera->fov, fov, (2 * std::fabs(fov - camera->fov) + 1) * dt);
    }
  }
  // The rates and angles are kept from tick to tick, so one NaN let in here would stay in the
  // camera.
  if (!std::isfinite(want_yaw_rate)) want_yaw_rate = 0;
  if (!std::isfinite(want_pitch_rate)) want_pitch_rate = 0;
  // The rates change by at most pi radians a second each second, which smooths starts and stops;
  // the angles then use the new rates.
  camera->yaw_rate = approach(camera->yaw_rate, want_yaw_rate, PI_F * dt);
  camera->pitch_rate = approach(camera->pitch_rate, want_pitch_rate, PI_F * dt);
  camera->yaw = wrap_angle(camera->yaw + camera->yaw_rate * dt);
  camera->pitch = std::clamp(camera->pitch + camera->pitch_rate * dt, -PI_F / 2, PI_F / 2);
}

float terrain_height_avg(const terrain_record* terrain, float x, float z, float r) {
  if (!terrain || !terrain->heights || !(terrain->cell_size > 0)) return 0.0f;
  const float g = terrain->cell_size;
  if (!std::isfinite(x) || !std::isfinite(z) || !(r >= 0) || !std::isfinite(r)) return 0.0f;
  // Keep the index range bounded: a disc wider than a few terrains weighs the same edge heights, and far positions
  // stay within the integer range.
  r = std::min(r, 4 * float(terrain->grid_side) * g);
  x = std::clamp(x, -1e9f, 1e9f), z = std::clamp(z, -1e9f, 1e9f);
  // The rounding outward takes in all the vertices within r plus one cell, the full reach of the
  // weights below.
  int64_t i0 = int64_t(std::floor((x - r) / g)), i1 = int64_t(std::ceil((x + r) / g));
  int64_t j0 = int64_t(std::floor((z - r) / g)), j1 = int64_t(std::ceil((z + r) / g));
  double sum = 0, weights = 0;
  for (int64_t j = j0; j <= j1; ++j) {
    for (int64_t i = i0; i <= i1; ++i) {
      double dx = double(i) * g - x, dz = double(j) * g - z;
      double d2 = dx * dx + dz * dz;
      double w = 0;
      // Full weight inside the disc, then a straight fall to 0 over one cell, so the average does
      // not jump as vertices enter. With r = 10 and cells of 4, a vertex 12 away weighs 0.5.
      if (d2 < double(r) * r) w = 1;
      else if (d2 < double(r + g) * (r + g)) w = (r + g - std::sqrt(d2)) / g;
      if (w <= 0) continue;
      sum += w * terrain_vertex_height(terrain, i, j);
      weights += w;
    }
  }
  if (weights <= 0) return terrain_vertex_height(terrain, i0, j0);
  return float(sum / weights);
}

// Below a speed of 10 the view follows the bike's heading, from 30 on its velocity, with a mix
// between: at 20, half of each. The result is level but not normalised, and its length can be as
// large as the speed.
void chase_direction(const float forward[3], const float velocity[3], int rigid, float out[3]) {
  float f[3] = {forward[0], 0.0f, forward[2]};
  float v[3] = {velocity[0], 0.0f, velocity[2]};
  float s2 = v[0] * v[0] + v[2] * v[2];
  if (rigid) {
    for (int i = 0; i < 3; ++i) out[i] = f[i];
  } else if (s2 >= 900) {
    for (int i = 0; i < 3; ++i) out[i] = v[i];
  } else {
    float w = std::clamp((std::sqrt(s2) - 10) * 0.05f, 0.0f, 1.0f);
    for (int i = 0; i < 3; ++i) out[i] = f[i] + (v[i] - f[i]) * w;
  }
}

void camera_look_rotation(const float eye[3], const float target[3], float rotation[9]) {
  float e[3] = {eye[0] - target[0], eye[1] - target[1], eye[2] - target[2]};
  float right[3] = {e[2], 0.0f, -e[0]};
  float lr = std::sqrt(right[0] * right[0] + right[2] * right[2]);
  float le = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
  // With the eye on the target or straight above or below it there is no horizontal right vector,
  // so rotation is left untouched; the caller must have a usable one in it already.
  if (!(lr > 1e-6f) || !(le > 1e-6f) || !std::isfinite(lr) || !std::isfinite(le)) return;
  for (float& c : right) c /= lr;
  // Backward crossed with right. An eye at (0, 0, 10) looking at the origin gets right (1, 0, 0)
  // and up (0, 1, 0).
  float up[3] = {e[1] * right[2] - e[2] * right[1], e[2] * right[0] - e[0] * right[2],
                 e[0] * right[1] - e[1] * right[0]};
  float lu = std::sqrt(up[0] * up[0] + up[1] * up[1] + up[2] * up[2]);
  for (float& c : up) c /= lu;
  for (int i = 0; i < 3; ++i) {
    rotation[3 * i] = right[i];
    rotation[3 * i + 1] = up[i];
    rotation[3 * i + 2] = e[i] / le;
  }
}

void chase_eye(const float target[3], const float direction[3], float height, float distance,
               const terrain_record* terrain, float eye[3]) {
  // x and z come first because the ground is sampled under the eye, not under the target. The
  // direction is added, so with a positive distance it has to point from the target to the eye.
  eye[0] = target[0] + direction[0] * distance;
  eye[2] = target[2] + direction[2] * distance;
  // At least 5 above the ground averaged over a radius of 10: target height 20, height 4 and
  // ground 22 give 27, not 24. Without a terrain the average is 0, so the eye stays at 5 or
  // higher.
  eye[1] = std::max(target[1] + height, terrain_height_avg(terrain, eye[0], eye[2], 10) + 5);
}
