// Whole-bike body operations: translation, rotation, enabling, saved velocities, extrapolation and pose snapshots.
#include "bike/bike_bodies.h"

#include <cmath>

#include "base/math_constants.h"
#include "bike/bike_record.h"
#include "race/race_services.h"
#include "terrain/terrain.h"
#include "terrain/terrain_height.h"

// Each function walks the bodies through bike_body(b, i) and treats them as one group, mostly by
// direct calls on the live ODE bodies. Translating and rotating move those bodies and then refresh
// saved_positions. Extrapolation goes the other way: it reads saved_positions and writes only live
// positions, so repeated calls start from the same place and do not add up. Restoring velocities
// needs an earlier save, since it writes back whatever the arrays hold.
void bike_positions_save(bike_record* b) {
  for (int32_t i = 0; i < BIKE_BODY_COUNT; ++i) {
    const dReal* p = dBodyGetPosition(bike_body(b, i));
    for (int k = 0; k < 3; ++k) b->saved_positions[i][k] = static_cast<float>(p[k]);
  }
}

void bike_translate(bike_record* b, float dx, float dy, float dz) {
  for (int32_t i = 0; i < BIKE_BODY_COUNT; ++i) {
    dBodyID body = bike_body(b, i);
    const dReal* p = dBodyGetPosition(body);
    dBodySetPosition(body, p[0] + dx, p[1] + dy, p[2] + dz);
  }
  bike_positions_save(b);
}

// The orientation is replaced while positions are turned from where they stand: two calls of 90
// degrees leave orientations at 90 but positions at 180.
void bike_rotate(bike_record* b, float ax, float ay, float az, float angle) {
  dMatrix3 r;
  dRFromAxisAndAngle(r, ax, ay, az, angle);
  for (int32_t i = 0; i < BIKE_BODY_COUNT; ++i) {
    dBodyID body = bike_body(b, i);
    const dReal* p = dBodyGetPosition(body);
    dVector3 q;
    dMultiply0_331(q, r, p);
    dBodySetRotation(body, r);
    dBodySetPosition(body, q[0], q[1], q[2]);
  }
  bike_positions_save(b);
}

void bike_disable(bike_record* b) {
  for (int32_t i = 0; i < BIKE_BODY_COUNT; ++i) dBodyDisable(bike_body(b, i));
}

void bike_enable(bike_record* b) {
  for (int32_t i = 0; i < BIKE_BODY_COUNT; ++i) dBodyEnable(bike_body(b, i));
}

void bike_velocities_save(bike_record* b) {
  for (int32_t i = 0; i < BIKE_BODY_COUNT; ++i) {
    const dReal* v = dBodyGetLinearVel(bike_body(b, i));
    const dReal* w = dBodyGetAngularVel(bike_body(b, i));
    for (int k = 0; k < 3; ++k) {
      b->saved_linear_velocities[i][k] = static_cast<float>(v[k]);
      b->saved_angular_velocities[i][k] = static_cast<float>(w[k]);
    }
  }
}

void bike_velocities_restore(bike_record* b) {
  for (int32_t i = 0; i < BIKE_BODY_COUNT; ++i) {
    const float* v = b->saved_linear_velocities[i];
    const float* w = b->saved_angular_velocities[i];
    dBodySetLinearVel(bike_body(b, i), v[0], v[1], v[2]);
    dBodySetAngularVel(bike_body(b, i), w[0], w[1], w[2]);
  }
}

void bike_extrapolate(bike_record* b, int32_t ticks) {
  const dReal* v = dBodyGetLinearVel(b->frame_body);
  const float s = static_cast<float>(ticks) * TICK_SECONDS;
  float offset[3] = {static_cast<float>(v[0]) * s, static_cast<float>(v[1]) * s, static_cast<float>(v[2]) * s};
  dVector3 down;
  // The wheel's lowest point is taken along the frame's own down axis, so it tilts with a leaning
  // bike.
  dBodyVectorToWorld(b->frame_body, 0, -b->rear_wheel.wheel_radius, 0, down);
  const float* rear = b->saved_positions[BODY_REAR_WHEEL];
  float bottom[3];
  for (int k = 0; k < 3; ++k) bottom[k] = rear[k] + offset[k] + static_cast<float>(down[k]);
  if (current_terrain) {
    float h = terrain_height_at(current_terrain, bottom[0], bottom[2]);
    // The lift goes into the shared offset, so the whole bike rises and keeps its shape: wheel
    // bottom 2.0 over ground 2.5 adds 0.5 to every body.
    if (h > bottom[1]) offset[1] += h - bottom[1];
  }
  for (int32_t i = 0; i < BIKE_BODY_COUNT; ++i) {
    const float* p = b->saved_positions[i];
    dBodySetPosition(bike_body(b, i), p[0] + offset[0], p[1] + offset[1], p[2] + offset[2]);
  }
}

// Each body writes three position and four quaternion floats, so out must hold all
// BIKE_POSE_FLOATS. Engine speed goes from radians per second to rpm: 100 becomes about 955.
void bike_pose_save(bike_record* b, float out[BIKE_POSE_FLOATS]) {
  float* o = out;
  for (int32_t i = 0; i < BIKE_BODY_COUNT; ++i) {
    const dReal* p = dBodyGetPosition(bike_body(b, i));
    const dReal* q = dBodyGetQuaternion(bike_body(b, i));
    for (int k = 0; k < 3; ++k) *o++ = static_cast<float>(p[k]);
    for (int k = 0; k < 4; ++k) *o++ = static_cast<float>(q[k]);
  }
  *o++ = b->throttle;
  *o = static_cast<float>(b->engine_speed * (60.0 / (2.0 * PI)));
}
