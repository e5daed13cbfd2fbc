// One fuzz input as a rider state frame, decoded into a real bike: the physics world, a GL context and a bike on a
// terrain must be ready (fuzz_state_frame_bike names the bike).
#pragma once
#include <ode/ode.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "bike/bike_bodies.h"
#include "bike/bike_record.h"
#include "bike/bike_services.h"
#include "bike/rider_state_frame.h"
#include "race/race_services.h"
#include "terrain/terrain.h"

// The bike the frames pose, placed by whoever runs the harness.
inline bike_record*& fuzz_state_frame_bike() {
  static bike_record* bike = nullptr;
  return bike;
}

// The first byte picks the version (bit 0: 4, else 5), the ticks the velocities spread over (bits 1-2) and a race
// clock running or not (bit 3); the rest, filled up with zero bytes, is the frame. Every body of the posed bike must
// have a finite position inside the terrain's box (with the rider's reach), a unit orientation and finite
// velocities; gear, throttle and fall timer stay in their ranges. Always returns 0.
inline int fuzz_state_frame(const uint8_t* data, size_t size) {
  bike_record* b = fuzz_state_frame_bike();
  if (!b || size < 1 || !current_terrain) return 0;
  const int32_t version = (data[0] & 1) ? 4 : 5;
  const int32_t ticks = (data[0] >> 1) & 3;
  uint8_t frame[RIDER_STATE_FRAME_BYTES] = {};
  std::memcpy(frame, data + 1, size - 1 < sizeof frame ? size - 1 : sizeof frame);

  const int32_t tick_before = sim_tick;
  sim_tick = (data[0] & 8) ? 100 : 0;
  bike_reset(b);
  bike_translate(b, 100, 20, 100);
  rider_state_decode(b, frame, version, ticks);
  rider_state_decode(b, frame, version, ticks);  // again from its own pose: the velocities of no change
  sim_tick = tick_before;

  const float reach = 2 * RIDER_OFFSET_RANGE + 20;  // bodies hang from the frame within a few feet of it
  const float size_ft = current_terrain->terrain_size, y0 = rider_state_height_origin;
  for (int32_t i = 0; i < BIKE_BODY_COUNT; ++i) {
    dBodyID body = bike_body(b, i);
    const dReal* p = dBodyGetPosition(body);
    const dReal* q = dBodyGetQuaternion(body);
    const dReal* v = dBodyGetLinearVel(body);
    const dReal* w = dBodyGetAngularVel(body);
    for (int k = 0; k < 3; ++k)
      if (!std::isfinite(p[k]) || !std::isfinite(v[k]) || !std::isfinite(w[k])) std::abort();
    if (p[0] < -reach || p[0] > size_ft + reach || p[2] < -reach || p[2] > size_ft + reach || p[1] < y0 - reach ||
        p[1] > y0 + size_ft + reach)
      std::abort();
    double norm = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
    if (!(std::fabs(norm - 1) < 1e-3)) std::abort();
  }
  if (b->gear < 0 || b->gear > 5 || !(b->throttle >= 0 && b->throttle <= 1) || b->fall_timer < 0) std::abort();
  return 0;
}
