// The bytes of everything a state frame's decode leaves in a bike, for tests that ask whether two ways of posing
// a bike leave it the same to the bit.
#pragma once
#include <ode/ode.h>

#include <cstdint>
#include <vector>

#include "bike/bike_record.h"

// Each body's position, quaternion, rotation and velocities, the rider joint, the fields of the state byte, the
// fallen feet, the saved positions and the cached frame.
inline std::vector<uint8_t> bike_state_bytes(bike_record* b) {
  std::vector<uint8_t> out;
  auto put = [&out](const void* p, size_t n) {
    const uint8_t* bytes = static_cast<const uint8_t*>(p);
    out.insert(out.end(), bytes, bytes + n);
  };
  for (int32_t i = 0; i < BIKE_BODY_COUNT; ++i) {
    dBodyID body = bike_body(b, i);
    put(dBodyGetPosition(body), 3 * sizeof(dReal));
    put(dBodyGetQuaternion(body), 4 * sizeof(dReal));
    put(dBodyGetRotation(body), 12 * sizeof(dReal));
    put(dBodyGetLinearVel(body), 3 * sizeof(dReal));
    put(dBodyGetAngularVel(body), 3 * sizeof(dReal));
  }
  const uint8_t attached =
      dJointGetBody(b->rider_joint, 0) == b->rider_body && dJointGetBody(b->rider_joint, 1) == b->frame_body;
  put(&attached, 1);
  put(&b->fall_timer, sizeof b->fall_timer);
  put(&b->gear, sizeof b->gear);
  put(&b->throttle, sizeof b->throttle);
  put(&b->foot_blend, sizeof b->foot_blend);
  put(&b->engine_speed, sizeof b->engine_speed);
  put(b->fallen_feet, sizeof b->fallen_feet);
  put(b->saved_positions, sizeof b->saved_positions);
  put(&b->cached_frame_valid, 1);
  if (b->cached_frame_valid) {
    put(b->cached_frame, sizeof b->cached_frame);
    put(b->cached_pose, sizeof b->cached_pose);
    put(b->cached_scales, sizeof b->cached_scales);
  }
  return out;
}
