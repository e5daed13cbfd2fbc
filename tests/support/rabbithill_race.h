// Helpers for races on the stock track "rabbithill": a scripted rider that rides for its next gate, and the end of
// a race on a real track.
#pragma once
#include <ode/ode.h>

#include <cmath>

#include "base/array.h"
#include "bike/bike_controls.h"
#include "bike/bike_record.h"
#include "bike/bike_setup.h"
#include "physics/physics_world.h"
#include "race/race_services.h"
#include "race/race_timing.h"
#include "terrain/terrain_files.h"
#include "track/timing_gates.h"
#include "track/track_list.h"
#include "track/track_load.h"
#include "track/trackside_cameras.h"

// Held at the gate until it drops, then steered for the next gate's centre at part throttle. The dab assist keeps
// the waiting bike standing (the stock assists leave a bike that stands for long to topple over).
inline void gate_seeking_rider(bike_record* b) {
  const bool go = sim_tick > race_start_tick;
  b->assist_flags |= ASSIST_AUTO_DAB;
  bike_set_clutch(b, go ? 1.0f : 0.0f);
  bike_set_front_brake(b, go ? 0.0f : 1.0f);
  bike_set_rear_brake(b, go ? 0.0f : 1.0f);
  bike_set_throttle(b, go ? 0.6f : 0.0f);
  const int32_t gate = step_gate(b->gates_passed);
  if (gate < 0) return;
  const timing_gate& g = timing_gate_table[gate];
  const dReal* p = dBodyGetPosition(b->frame_body);
  dVector3 f;
  dBodyVectorToWorld(b->frame_body, 0, 0, -1, f);
  const double dx = g.position[0] - p[0], dz = g.position[2] - p[2];
  const double angle = std::atan2(f[0] * dz - f[2] * dx, f[0] * dx + f[2] * dz);
  const dReal* v = dBodyGetLinearVel(b->frame_body);
  const double speed = std::sqrt(v[0] * v[0] + v[2] * v[2]);
  const double lock = speed < 10 ? 0.0 : 0.15;  // no steering from a standstill: the bike would topple
  bike_set_steer(b, float(std::fmax(-lock, std::fmin(lock, 0.4 * angle))));
}

// The end of a race on a real track: every rider freed, the track unloaded and the track list emptied.
inline void race_track_teardown() {
  for (int32_t s = 0; s < MAX_RIDERS; ++s) {
    if (rider_slots[s]) bike_free(rider_slots[s]);
    rider_slots[s] = nullptr;
  }
  if (current_track_name) track_unload();
  current_track_dir = nullptr;
  track_list = {nullptr, nullptr, 0, 0};
  array_free(&trackside_camera_list);
  if (contact_group) dJointGroupEmpty(contact_group);
}
