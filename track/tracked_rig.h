// The tracked rig: a box chassis on eight motor-driven wheels, steered by running its sides at different speeds,
// with a blade ahead that sculpts the ground.
#pragma once
#include <cstdint>

struct dxBody;   // dBodyID
struct dxJoint;  // dJointID

constexpr int32_t RIG_WHEELS = 8;  // even on the left, odd on the right, front to back in pairs

enum blade_mode : int32_t { BLADE_DIG_AND_PUSH = 0, BLADE_DIG = 1, BLADE_FILL = 2, BLADE_SMOOTH = 3 };

struct tracked_rig {
  dxBody* wheels[RIG_WHEELS];
  dxBody* chassis;
  dxJoint* hinges[RIG_WHEELS];  // hinge i joins the chassis to wheel i
  float turn_offset;            // wheel speed taken off the left side and added to the right
  float blade_tilt;             // -1..1: vertical part of the blade's direction before normalising
  float target_tilt;
  float tilt_rate;              // tilt change per second; 0 lets the tilt follow the target
  int32_t mode;                 // blade_mode
};

// Creates the nine bodies and eight hinges in physics_world at the start position; null when memory is short.
tracked_rig* tracked_rig_create();
void tracked_rig_destroy(tracked_rig* rig);
// Back to the start position, upright and without spin; turn offset 0, tilts 0.5, tilt rate 0, mode 0.
void tracked_rig_reset(tracked_rig* rig);
void tracked_rig_translate(tracked_rig* rig, float dx, float dy, float dz);
// Hinge motors: base - turn offset on the left, base + turn offset on the right.
void tracked_rig_set_wheel_speeds(tracked_rig* rig, float base);
// Per tick: moves the blade tilt toward the target as the rig moves, or by the tilt rate.
void tracked_rig_update_throttle(tracked_rig* rig);
void tracked_rig_set_turn_offset(tracked_rig* rig, float offset);
void tracked_rig_set_target_tilt(tracked_rig* rig, float tilt);
void tracked_rig_set_tilt_rate(tracked_rig* rig, float rate);
void tracked_rig_set_mode(tracked_rig* rig, int32_t mode);
dxBody* tracked_rig_chassis(const tracked_rig* rig);
