// Putting a bike back into its build pose and clearing its running state.
#include <cstring>
#include <initializer_list>

#include "bike/bike_bodies.h"
#include "bike/bike_record.h"

namespace {

// The build position of each body, in body index order.
const float* build_position(const stock_bike& s, int32_t body) {
  // The default case covers BODY_RIDER, so an index outside the table would also give the rider's
  // position.
  switch (body) {
    case BODY_FRAME: return s.frame_pos;
    case BODY_FRONT_WHEEL: return s.front_wheel_pos;
    case BODY_REAR_WHEEL: return s.rear_wheel_pos;
    case BODY_FORK_UPPER: return s.fork_upper_pos;
    case BODY_FORK_LOWER: return s.fork_lower_pos;
    case BODY_SWINGARM: return s.swingarm_pos;
    default: return s.rider_pos;
  }
}

}  // namespace

void bike_build_pose(bike_record* b) {
  // Each of the seven indices must stand here once: a missing last entry would become 0, placing
  // the frame twice and leaving one body where it was.
  static constexpr int32_t order[BIKE_BODY_COUNT] = {BODY_FORK_UPPER, BODY_FORK_LOWER, BODY_SWINGARM, BODY_FRAME,
                                                     BODY_FRONT_WHEEL, BODY_REAR_WHEEL, BODY_RIDER};
  // The physics library puts the real part of a quaternion first, so this is no rotation.
  const dQuaternion identity = {1, 0, 0, 0};
  for (int32_t i : order) {
    dBodyID body = bike_body(b, i);
    const float* p = build_position(b->stock, i);
    dBodySetPosition(body, p[0], p[1], p[2]);
    dBodySetQuaternion(body, identity);
    dBodySetLinearVel(body, 0, 0, 0);
    dBodySetAngularVel(body, 0, 0, 0);
    // Forces and torques gathered before the reset would otherwise act on the new pose at the next
    // world step.
    dBodySetForce(body, 0, 0, 0);
    dBodySetTorque(body, 0, 0, 0);
  }
}

void bike_reset(bike_record* b) {
  // Comes first because the rider is placed further down from the frame's pose.
  bike_build_pose(b);

  b->gates_passed = 0;
  // The bodies have just moved, so the cached frame is dropped. The decoder's cached turns may
  // stay, since they depend on axis and angle alone.
  b->cached_frame_valid = 0;
  b->gear = 0;
  b->last_shift = 0;
  b->gate_ticks.count = 0;
  b->path_buffer[0].count = 0;
  b->path_buffer[1].count = 0;
  b->own_line.count = 0;
  b->path_spoiled = 0;
  b->recovery_state = 0;
  b->next_section = 0;
  b->target_index = 0;
  b->last_advance_tick = 0;
  b->personality = 0;
  b->start_timer = 0;
  b->previous_throttle = 0;
  b->speed_limited_tick = -1000000;
  // The old entries of still_track stay in memory; a count of 0 marks none of them as taken.
  b->still_samples = 0;
  b->put_back_gates = -1;
  b->put_back_streak = 0;
  b->throttle = b->clutch = b->front_brake = b->rear_brake = b->steer = 0;
  b->sit_dab = b->foot_blend = b->back_up = b->lean = 0;
  b->drive_angle = 0;
  b->engine_speed = 0;
  std::memset(b->lines_in_use, 0, sizeof b->lines_in_use);
  b->knockdown = 0;
  b->finished = 0;
  b->touchdown_state = 0;
  b->fall_timer = 0;
  b->crash_count = 0;
  b->assist_output = 0;
  b->last_rider_contact_tick = -1;
  b->landing_damping = 1;
  std::memset(b->velocity_history, 0, sizeof b->velocity_history);

  // The rider sits at its build offset from the frame, turned with it, and is held by the rider joint again.
  const stock_bike& s = b->stock;
  // The offset is in the frame's own axes. With the frame at height 3 and the rider at 4, it is 1
  // up, which gives 4 again while the frame is unturned.
  dVector3 at;
  dBodyGetRelPointPos(b->frame_body, dReal(s.rider_pos[0]) - s.frame_pos[0], dReal(s.rider_pos[1]) - s.frame_pos[1],
                      dReal(s.rider_pos[2]) - s.frame_pos[2], at);
  dBodySetPosition(b->rider_body, at[0], at[1], at[2]);
  dBodySetQuaternion(b->rider_body, dBodyGetQuaternion(b->frame_body));
  // Must follow the two calls above, because the joint takes its anchor and axes from the current
  // pose.
  bike_rider_joint_attach(b);

  bike_positions_save(b);
  // Clears the reactions of the last world step, so they are not taken for forces on the new pose.
  for (dJointFeedback& f : b->joint_feedback)
    for (dReal* v : {f.f1, f.t1, f.f2, f.t2}) v[0] = v[1] = v[2] = 0;
  std::memset(b->erosion_ring, 0, sizeof b->erosion_ring);
  b->erosion_read = 0;
  b->erosion_write = 0;
}
