// The rider's pose from the bodies of a stock bike: feet on the pegs while riding and on the ground at a
// standstill, the fallen feet, elbows and knees whose bones meet, the throttle elbow, the head's look and the lean
// to the bars.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "bike/bike_bodies.h"
#include "bike/ode_vec.h"
#include "scene/rider_pose.h"
#include "scene_fixture.h"
#include "terrain/terrain.h"

namespace {

struct flat_terrain_free {
  void operator()(terrain_record* t) const {
    std::free(t->heights);
    std::free(t);
  }
};

// A stock bike standing upright at (100, 0, 100) on flat ground at height 0, facing -z, at rest.
class RiderPose : public scene_test {
 protected:
  std::unique_ptr<terrain_record, flat_terrain_free> ground;
  scene_bike_ptr bike;
  void SetUp() override {
    scene_test::SetUp();
    ground.reset(static_cast<terrain_record*>(std::calloc(1, sizeof(terrain_record))));
    terrain_record* t = ground.get();
    t->size_exponent = 7, t->grid_side = 257, t->cell_size = 1, t->tile_size = 2, t->terrain_size = 256;
    t->heights = static_cast<float*>(std::calloc(257 * 257, sizeof(float)));
    current_terrain = t;
    bike = scene_make_bike(0);
    ASSERT_NE(bike, nullptr);
    place(0.0f);
  }
  void TearDown() override {
    bike.reset();
    current_terrain = nullptr;
    scene_test::TearDown();
  }
  // Upright, or rolled by angle about the bike's length (negative leans to the right).
  void place(float roll) {
    bike_reset(bike.get());
    if (roll != 0.0f) bike_rotate(bike.get(), 0, 0, 1, roll);
    bike_translate(bike.get(), 100, 0, 100);
  }
  void set_speed(float forward) {
    for (int i = 0; i < BIKE_BODY_COUNT; ++i) dBodySetLinearVel(bike_body(bike.get(), i), 0, 0, -forward);
  }
  vec3 world(dBodyID body, const float* local) const { return body_point(body, v3(local)); }
};

void expect_near(vec3 a, vec3 b, float tolerance, const char* what) {
  EXPECT_NEAR(a.x, b.x, tolerance) << what;
  EXPECT_NEAR(a.y, b.y, tolerance) << what;
  EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

TEST_F(RiderPose, FeetOnThePegsWhileRiding) {
  bike_record* b = bike.get();
  set_speed(30);
  b->foot_blend = 0;
  float l[3], r[3], wl = -1, wr = -1;
  ASSERT_EQ(rider_foot_targets_world(b, l, &wl, r, &wr), 1);
  expect_near(v3(l), world(b->frame_body, b->stock.peg_left), 1e-5f, "left foot");
  expect_near(v3(r), world(b->frame_body, b->stock.peg_right), 1e-5f, "right foot");
  EXPECT_EQ(wl, 0.0f);
  EXPECT_EQ(wr, 0.0f);
  // The legs reach them: thigh and shin meet at the knee.
  rider_bones bones;
  rider_leg_pose(b, &bones);
  for (int side = 0; side < 2; ++side) {
    vec3 hip = world(b->rider_body, side ? b->stock.hip_right : b->stock.hip_left);
    vec3 knee = v3(bones.positions[4 + side]), foot = v3(side ? r : l);
    EXPECT_NEAR(vec3_length(knee - hip), b->stock.thigh_length, 1e-3f) << side;
    EXPECT_NEAR(vec3_length(knee - foot), b->stock.shin_length, 1e-3f) << side;
    EXPECT_LT(knee.z, hip.z) << "knees point forward";
    expect_near(v3(bones.positions[6 + side]), hip, 1e-5f, "thigh bone at the hip");
  }
}

TEST_F(RiderPose, FeetOnTheGroundAtAStandstill) {
  bike_record* b = bike.get();
  b->foot_blend = 1;
  float l[3], r[3], wl = 0, wr = 0;
  rider_foot_targets_world(b, l, &wl, r, &wr);
  EXPECT_NEAR(l[1], 0.125f, 1e-5f);
  EXPECT_NEAR(r[1], 0.125f, 1e-5f);
  EXPECT_FLOAT_EQ(wl, 1.0f);
  EXPECT_FLOAT_EQ(wr, 1.0f);
  // Upright and slow: half the hip width outward of each hip.
  vec3 hl = world(b->rider_body, b->stock.hip_left), hr = world(b->rider_body, b->stock.hip_right);
  float half = 0.5f * (hr.x - hl.x);
  EXPECT_NEAR(l[0], hl.x - half, 1e-4f);
  EXPECT_NEAR(r[0], hr.x + half, 1e-4f);
  EXPECT_NEAR(l[2], hl.z, 1e-4f);
}

TEST_F(RiderPose, LeaningFortyFiveDegreesTheInsideFootGoesUnderItsHip) {
  place(-0.8f);  // leaning right, past 45 degrees
  bike_record* b = bike.get();
  b->foot_blend = 1;
  float l[3], r[3], wl = 0, wr = 0;
  rider_foot_targets_world(b, l, &wl, r, &wr);
  vec3 hr = world(b->rider_body, b->stock.hip_right);
  vec3 n = -body_axis(b->frame_body, {0, 0, 1});
  vec3 under = hr + n * (-0.25f * 2.5f);  // standing still: a little behind the hip
  EXPECT_NEAR(r[0], under.x, 1e-4f);
  EXPECT_NEAR(r[2], under.z, 1e-4f);
  EXPECT_NEAR(r[1], 0.125f, 1e-5f);
  expect_near(v3(l), world(b->frame_body, b->stock.peg_left), 1e-5f, "the outside foot stays on its peg");
  EXPECT_EQ(wl, 0.0f);
}

TEST_F(RiderPose, FallenFeetByTheFallTimer) {
  bike_record* b = bike.get();
  const float fallen_l[3] = {90, 0.2f, 95}, fallen_r[3] = {91, 0.2f, 96};
  for (int c = 0; c < 3; ++c) b->fallen_feet[0][c] = fallen_l[c], b->fallen_feet[2][c] = fallen_r[c];
  b->fall_timer = 200;
  float l[3], r[3], wl = 0, wr = 0;
  rider_foot_targets_world(b, l, &wl, r, &wr);
  expect_near(v3(l), v3(fallen_l), 1e-5f, "left at 200");
  expect_near(v3(r), v3(fallen_r), 1e-5f, "right at 200");
  EXPECT_EQ(wl, 1.0f);
  b->fall_timer = 70;  // v = 12/128 of the way from the lifted pegs
  rider_foot_targets_world(b, l, nullptr, r, nullptr);
  float t = 70.0f / 128, a = (2 * (t - 0.5f)) * 0.5f;
  vec3 peg = world(b->frame_body, b->stock.peg_left) + vec3{-a, 1.75f, t * 4 / 3};
  expect_near(v3(l), peg + (v3(fallen_l) - peg) * (12.0f / 128), 1e-4f, "left at 70");
}

TEST_F(RiderPose, ArmsMeetAtTheElbowsAndTheThrottleDropsTheRightOne) {
  bike_record* b = bike.get();
  rider_bones shut, open;
  b->throttle = 0;
  rider_arm_pose(b, &shut);
  b->throttle = 1;
  rider_arm_pose(b, &open);
  for (int side = 0; side < 2; ++side) {
    vec3 shoulder = world(b->rider_body, side ? b->stock.shoulder_right : b->stock.shoulder_left);
    vec3 grip = world(b->fork_upper_body, side ? b->stock.grip_right : b->stock.grip_left);
    vec3 elbow = v3(shut.positions[side]);
    ASSERT_TRUE(vec3_finite(elbow));
    EXPECT_NEAR(vec3_length(elbow - shoulder), b->stock.upper_arm_length, 1e-3f);
    if (vec3_length(grip - shoulder) < 0.95f * (b->stock.upper_arm_length + b->stock.forearm_length)) {
      EXPECT_NEAR(vec3_length(elbow - grip), b->stock.forearm_length, 1e-3f);
    }
    for (int k = 0; k < 9; ++k) EXPECT_TRUE(std::isfinite(shut.frames[side][k]));
  }
  EXPECT_LT(open.positions[1][1], shut.positions[1][1]);  // right elbow lower at full throttle
  EXPECT_FLOAT_EQ(open.positions[0][1], shut.positions[0][1]);
}

TEST_F(RiderPose, TheHeadLooksTheWayTheBikeGoes) {
  bike_record* b = bike.get();
  for (float speed : {0.0f, 10.0f, 40.0f}) {
    set_speed(speed);
    float p[3], r[9];
    rider_head_pose(b, p, r);
    // Columns right, up and backward: the backward axis points against the travel direction (-z).
    EXPECT_GT(r[8], 0.5f) << speed;
    EXPECT_GT(r[0], 0.9f) << speed;  // right stays right
    EXPECT_GT(r[4], 0.3f) << speed;  // up stays up
    float det = r[0] * (r[4] * r[8] - r[5] * r[7]) - r[1] * (r[3] * r[8] - r[5] * r[6]) +
                r[2] * (r[3] * r[7] - r[4] * r[6]);
    EXPECT_NEAR(det, 1.0f, 1e-4f) << speed;
  }
}

TEST_F(RiderPose, LeanToTheBarsIsUndone) {
  // Drawing must leave the physics as it found it, to the bit: the rider body turned a little about each axis, as
  // the physics leaves it, is leaned and put back.
  bike_record* b = bike.get();
  int leaned = 0;
  for (int k = 0; k < 60; ++k) {
    const double angle = 0.021 * (k + 1), axis[3] = {double(k % 3 == 0), double(k % 3 == 1), double(k % 3 == 2)};
    dQuaternion q;
    dQFromAxisAndAngle(q, axis[0], axis[1], axis[2], k % 2 ? angle : -angle);
    dBodySetQuaternion(b->rider_body, q);
    const dReal* p = dBodyGetPosition(b->rider_body);
    const dReal before[3] = {p[0], p[1], p[2]};
    dQuaternion turn;
    dMatrix3 rotation;
    std::memcpy(turn, dBodyGetQuaternion(b->rider_body), sizeof turn);
    std::memcpy(rotation, dBodyGetRotation(b->rider_body), sizeof rotation);
    rider_saved_pose saved;
    rider_lean_to_bars(b, &saved);
    leaned += saved.changed;
    vec3 hip_after = world(b->rider_body, b->stock.hip_left);
    rider_lean_restore(b, &saved);
    EXPECT_EQ(std::memcmp(dBodyGetPosition(b->rider_body), before, sizeof before), 0) << k;
    EXPECT_EQ(std::memcmp(dBodyGetQuaternion(b->rider_body), turn, sizeof turn), 0) << k;
    EXPECT_EQ(std::memcmp(dBodyGetRotation(b->rider_body), rotation, sizeof rotation), 0) << k;
    if (saved.changed) expect_near(hip_after, world(b->rider_body, b->stock.hip_left), 1e-4f, "the hip stays put");
  }
  EXPECT_GT(leaned, 10);
}

}  // namespace
