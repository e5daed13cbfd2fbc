// Posing the rider from the bodies: the two-bone reach, the arms on the grips, the feet on the pegs or the ground,
// the head looking where the bike goes, and the rider's lean toward the bars.
#pragma once
#include <ode/ode.h>

#include <cstdint>

#include "base/vec3.h"

struct bike_record;

constexpr int32_t RIDER_BONES = 9;  // 0, 1 forearms; 2, 3 upper arms; 4, 5 shins; 6, 7 thighs; 8 torso (left first)

// The nine bones of the skinned rider in world coordinates: each a position and a frame of three unit axes (the
// axes one after the other, so nine floats in column order).
struct rider_bones {
  float positions[RIDER_BONES][3];
  float frames[RIDER_BONES][9];
};

// The middle joint of a chain root - joint - target with bone lengths l1 and l2, bent toward the pole. The reach is
// held between a hair above |l1 - l2| and 0.95 (l1 + l2); a target at the root or a pole on the root-target line
// still gives a finite joint at distance l1 from the root.
vec3 two_bone_ik(vec3 root, float l1, vec3 target, float l2, vec3 pole);

// Bones 0 to 3: the elbows between shoulders and grips.
void rider_arm_pose(bike_record* bike, rider_bones* bones);
// The world positions of the feet for this frame (on the pegs, dabbing, or going to the fallen positions) and how
// far each is off its peg (0..1); the weight outputs may be null. Always 1.
int rider_foot_targets_world(bike_record* bike, float left[3], float* left_weight, float right[3],
                             float* right_weight);
// Bones 4 to 7: the knees between hips and feet.
void rider_leg_pose(bike_record* bike, rider_bones* bones);
// Bone 8: the torso from the hips toward the shoulders.
void rider_torso_pose(bike_record* bike, rider_bones* bones);
// The head's world position and rotation (row-major; columns right, up and backward, as every rotation here).
void rider_head_pose(bike_record* bike, float position[3], float rotation[9]);

// The rider body's pose as it was before rider_lean_to_bars changed it.
struct rider_saved_pose {
  int32_t changed;  // 1 when the lean moved the body and the pose below must be put back
  dReal position[3];
  dQuaternion orientation;  // the body's own quaternion: put back through it, the rotation comes out as it was
};
// Tilts the rider body toward the bars when his shoulders are within 1.25 ft of them, keeping the hip in place.
void rider_lean_to_bars(bike_record* bike, rider_saved_pose* saved);
// Puts the body back where rider_lean_to_bars found it.
void rider_lean_restore(bike_record* bike, const rider_saved_pose* saved);
