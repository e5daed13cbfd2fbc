// Falls and crashes: impact tests, the knock-out table, down and back in the saddle, realigning, fallen feet.
#include <cmath>

#include "autopilot/autopilot_services.h"
#include "base/array.h"
#include "base/math_constants.h"
#include "bike/bike_physics_step.h"
#include "track/timing_gates.h"
#include "ride_harness.h"

namespace {

void set_velocity(dBodyID body, float x, float y, float z) { dBodySetLinearVel(body, x, y, z); }

// The rider moving at v while four ticks of history say the same, so only the relative speed counts.
void rider_moving(bike_record* b, float vx, float vy, float vz) {
  set_velocity(b->rider_body, vx, vy, vz);
  for (auto& e : b->velocity_history) e[0] = vx, e[1] = vy, e[2] = vz;
}

int joints_of_type(dBodyID body, int type) {
  int n = 0;
  for (int i = 0; i < dBodyGetNumJoints(body); ++i) n += dJointGetType(dBodyGetJoint(body, i)) == type;
  return n;
}

bool rider_attached(bike_record* b) {
  return dJointGetBody(b->rider_joint, 0) == b->rider_body && dJointGetBody(b->rider_joint, 1) == b->frame_body;
}

}  // namespace

class CrashTest : public ride_test {
 protected:
  void SetUp() override {
    ride_test::SetUp();
    ride(256);  // standing on the ground
    for (int32_t& k : knockout_table) k = 0;
  }
  void TearDown() override {
    for (int32_t& k : knockout_table) k = 0;
    ride_test::TearDown();
  }
};

// The crash, the fall and the recovery on flat ground and on the stock track.
class CrashOnGround : public CrashTest, public ::testing::WithParamInterface<bool> {
 protected:
  bool on_stock_track() const override { return GetParam(); }
};

TEST_P(CrashOnGround, RelativeSpeedCrashesFromAbove31) {
  struct Case {
    float speed, knockdown;
    int32_t fall_timer;
  };
  const Case cases[] = {{31, 0, 0}, {32, 0, CRASH_DOWN_TICKS}, {40, -3, 0}};  // knocked (below 0): no crash
  for (const Case& c : cases) {
    bike = place_bike(0, start.x, start.z, start.heading);
    ride(256);
    for (int32_t i = 0; i < BIKE_BODY_COUNT; ++i) {  // the bike stands exactly still
      set_velocity(bike_body(bike.get(), i), 0, 0, 0);
      dBodySetAngularVel(bike_body(bike.get(), i), 0, 0, 0);
    }
    bike->knockdown = c.knockdown;
    rider_moving(bike.get(), c.speed, 0, 0);
    bike_physics_step(bike.get(), 1);
    EXPECT_EQ(bike->fall_timer, c.fall_timer) << c.speed;
    EXPECT_EQ(rider_attached(bike.get()), c.fall_timer == 0) << c.speed;
    dJointGroupEmpty(contact_group);
  }
}

TEST_F(CrashTest, SuddenStopsCrashAndFreeFallDoesNot) {
  bike_record* b = bike.get();
  struct Case {
    float from_speed;
    bool crash;
  };
  // Four ticks ago the rider moved at from_speed along x; now he stands with the bike: the mean deceleration is
  // from_speed x 32, crashing above 1376.
  for (const Case& c : {Case{42, false}, Case{43, true}}) {
    set_velocity(b->rider_body, 0, 0, 0);
    for (auto& e : b->velocity_history) e[0] = c.from_speed, e[1] = 0, e[2] = 0;
    b->fall_timer = 0;
    bike_physics_step(b, 1);
    EXPECT_EQ(b->fall_timer > 0, c.crash) << c.from_speed;
    if (b->fall_timer > 0) bike_rider_reattach(b);
    dJointGroupEmpty(contact_group);
  }
  // Falling freely with the bike: the history is 4 x 1/4 ft/s faster upward, which gravity explains exactly.
  b->fall_timer = 0;
  b->crash_count = 0;
  const dReal* fv = dBodyGetLinearVel(b->frame_body);
  for (int32_t i = 0; i < BIKE_BODY_COUNT; ++i) set_velocity(bike_body(b, i), float(fv[0]), -40, float(fv[2]));
  for (auto& e : b->velocity_history) e[0] = float(fv[0]), e[1] = -39, e[2] = float(fv[2]);
  bike_physics_step(b, 1);
  EXPECT_EQ(b->fall_timer, 0);
}

TEST_F(CrashTest, KnockoutEntriesByCrashCount) {
  for (int i = 0; i < 16; ++i) knockout_table[i] = 100 * i;
  knockout_table[3] = -50;         // nothing below zero
  knockout_table[4] = 2000000000;  // a server's absurd value is held to a minute
  struct Case {
    int32_t crash_count, fall_timer;
  };
  const Case cases[] = {{2, 512 + 200}, {3, 512}, {4, 512 + KNOCKOUT_MAX_TICKS}, {20, 512 + 1500}, {-7, 512}};
  for (const Case& c : cases) {
    bike->crash_count = c.crash_count;
    bike->fall_timer = 0;
    bike_crash(bike.get());
    EXPECT_EQ(bike->fall_timer, c.fall_timer) << c.crash_count;
    EXPECT_EQ(bike->crash_count, c.crash_count + 1);
    bike_rider_reattach(bike.get());
  }
  // Offline every crash lasts the base time.
  for (int32_t& k : knockout_table) k = 0;
  bike->fall_timer = 0;
  bike_crash(bike.get());
  EXPECT_EQ(bike->fall_timer, CRASH_DOWN_TICKS);
}

TEST_P(CrashOnGround, TheRiderLiesDownIsPutBackAndTheBikeIsHelpedUp) {
  bike_record* b = bike.get();
  const dReal* fv = dBodyGetLinearVel(b->frame_body);
  rider_moving(b, float(fv[0]) + 40, float(fv[1]) + 10, float(fv[2]));
  bike_physics_step(b, 1);
  ASSERT_EQ(b->fall_timer, CRASH_DOWN_TICKS);
  ASSERT_FALSE(rider_attached(b));

  ride_input in;
  in.sit_dab = 1;  // held all along; the setter keeps it at 0 while the rider is down
  int ticks = 0, held_while_sliding = 0;
  float farthest = 0;
  while (b->fall_timer > 0 && ticks < 2000) {
    const int32_t before = b->fall_timer;
    const dReal* rv = dBodyGetLinearVel(b->rider_body);
    const bool sliding = rv[0] * rv[0] + rv[1] * rv[1] + rv[2] * rv[2] >= 4;
    ride(1, in);
    ++ticks;
    if (sliding && b->fall_timer == before) ++held_while_sliding;
    EXPECT_EQ(b->sit_dab, 0.0f);
    const dReal* rp = dBodyGetPosition(b->rider_body);
    const dReal* fp = dBodyGetPosition(b->frame_body);
    farthest = std::fmax(farthest, float(std::hypot(rp[0] - fp[0], rp[2] - fp[2])));
    if (b->fall_timer > 0) {
      EXPECT_FALSE(rider_attached(b));
    }
  }
  EXPECT_GT(held_while_sliding, 10);   // the timer stood still while the rider slid
  EXPECT_GE(ticks, CRASH_DOWN_TICKS);  // and counted down only slowly otherwise
  EXPECT_LT(farthest, 8.0f);           // held near the bike by the leashes
  ASSERT_EQ(b->fall_timer, 0);
  EXPECT_TRUE(rider_attached(b));
  const float lying = std::fabs(body_lean_angle(b->frame_body));
  EXPECT_GT(lying, 1.0f);  // the bike fell over without its rider

  // Back in the saddle, with the foot down the upright help stands the bike up again.
  ride(384, in);
  EXPECT_LT(std::fabs(body_lean_angle(b->frame_body)), 0.2f);
  EXPECT_EQ(b->fall_timer, 0);
}

INSTANTIATE_TEST_SUITE_P(ground, CrashOnGround, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param_info) { return param_info.param ? "rabbithill" : "flat"; });

namespace {
float aim[3];
int aim_at(bike_record*, int32_t, float out[3]) {
  out[0] = aim[0], out[1] = aim[1], out[2] = aim[2];
  return 1;
}
}  // namespace

TEST_F(CrashTest, RealignTurnsAFallenBikeTowardTheTrack) {
  // A bike lying at 60 degrees, still, with the foot down, on a track with gates, after the first gate.
  bike = place_bike(0, 512, 700, 0.0f);
  bike_record* b = bike.get();
  bike_reset(b);
  bike_rotate(b, 0, 0, 1, float(PI / 3));
  bike_translate(b, 512, 1.0f, 700);
  timing_gate_count = 1;
  first_lap_steps = normal_lap_steps = 1;
  b->gates_passed = 1;
  b->sit_dab = 1;
  b->front_wheel.contact.depth = b->rear_wheel.contact.depth = 0.1f;
  const dReal* fp = dBodyGetPosition(b->frame_body);
  aim[0] = float(fp[0]), aim[1] = 0, aim[2] = float(fp[2]) + 50;  // straight behind
  int (*saved)(bike_record*, int32_t, float*) = autopilot_target_point;
  autopilot_target_point = aim_at;

  for (float knockdown : {0.0f, -10.0f}) {
    b->knockdown = knockdown;
    dBodySetForce(b->rear_wheel_body, 0, 0, 0);
    dab_and_align_assist(b);
    ASSERT_EQ(joints_of_type(b->frame_body, dJointTypeAMotor), 1);
    dJointID motor = nullptr;
    for (int i = 0; i < dBodyGetNumJoints(b->frame_body); ++i)
      if (dJointGetType(dBodyGetJoint(b->frame_body, i)) == dJointTypeAMotor) motor = dBodyGetJoint(b->frame_body, i);
    dVector3 axis;
    dJointGetAMotorAxis(motor, 0, axis);
    EXPECT_NEAR(axis[1], 1.0, 1e-6);
    EXPECT_NEAR(std::fabs(dJointGetAMotorParam(motor, dParamVel)), knockdown < 0 ? PI : PI / 2, 1e-6);
    EXPECT_NEAR(dJointGetAMotorParam(motor, dParamFMax), 320.0 * b->total_mass, 1e-2);
    EXPECT_NEAR(dBodyGetForce(b->rear_wheel_body)[1], 32.0 * b->total_mass, 1e-2);  // unloaded to turn
    dJointGroupEmpty(contact_group);
  }

  // After the winner's finish (one lap: his tick at step 0) a rider whose last completed lap ended no earlier is
  // done instead of realigned; one whose lap ended before it is realigned.
  bike_ptr leader = place_bike(1, 300, 300);
  const int32_t leader_tick = 700;
  array_append(&leader->gate_ticks, &leader_tick);
  race_results[0] = {1, 5, 900};
  race_result_count = 1;
  final_lap = 1;
  b->gates_passed = 2;
  b->knockdown = 0;
  struct Case {
    int32_t last_lap_tick, finished, motors;
  };
  for (const Case& c : {Case{950, 1, 0}, Case{600, 0, 1}}) {
    b->gate_ticks.count = 0;
    const int32_t ticks[2] = {500, c.last_lap_tick};
    array_append(&b->gate_ticks, &ticks[0]);
    array_append(&b->gate_ticks, &ticks[1]);
    b->finished = 0;
    dab_and_align_assist(b);
    EXPECT_EQ(b->finished, c.finished) << c.last_lap_tick;
    EXPECT_EQ(joints_of_type(b->frame_body, dJointTypeAMotor), c.motors) << c.last_lap_tick;
    dJointGroupEmpty(contact_group);
  }
  b->finished = 0;

  autopilot_target_point = saved;
  rider_slots[1] = nullptr;
  leader.reset();
  race_result_count = 0;
  final_lap = 1000000;
  timing_gate_count = first_lap_steps = normal_lap_steps = 0;
}

TEST_F(CrashTest, PullsLeashesAndFeet) {
  bike_record* b = bike.get();
  // body_pull_toward: nothing below an error of 0.25, full strength from 1.5.
  const float still[3] = {0, 0, 0};
  for (float speed : {0.2f, 1.5f, 4.0f}) {
    dBodySetForce(b->frame_body, 0, 0, 0);
    dBodySetLinearVel(b->frame_body, speed, 0, 0);
    body_pull_toward(b->frame_body, 1000, still);
    const float want = speed < 0.25f ? 0.0f : -1000.0f * std::fmin(1.0f, (speed - 0.25f) * 0.8f);
    EXPECT_NEAR(dBodyGetForce(b->frame_body)[0], want, 1e-3) << speed;
  }
  dBodySetForce(b->frame_body, 0, 0, 0);

  // leash_points: points exactly length apart make no joint, farther apart they do.
  const float at[3] = {0, 0, 0};
  const int before = dBodyGetNumJoints(b->rider_body);
  const dReal* rp = dBodyGetPosition(b->rider_body);
  const dReal* fp = dBodyGetPosition(b->frame_body);
  const float apart = float(std::sqrt((rp[0] - fp[0]) * (rp[0] - fp[0]) + (rp[1] - fp[1]) * (rp[1] - fp[1]) +
                                      (rp[2] - fp[2]) * (rp[2] - fp[2])));
  leash_points(b->frame_body, at, b->rider_body, at, apart * 1.001f);
  EXPECT_EQ(dBodyGetNumJoints(b->rider_body), before);
  leash_points(b->frame_body, at, b->rider_body, at, apart * 0.5f);
  EXPECT_EQ(dBodyGetNumJoints(b->rider_body), before + 1);
  dJointGroupEmpty(contact_group);

  // The recovery leashes shorten from 5 at a timer of 512 to 0 at 128: a rider 3 ft from his rest point is
  // leashed from 320 on (2.5) but not at 512.
  bike_crash(b);
  const stock_bike& s = b->stock;
  dVector3 rest;
  dBodyGetRelPointPos(b->frame_body, s.rider_pos[0] - s.frame_pos[0], s.rider_pos[1] - s.frame_pos[1],
                      s.rider_pos[2] - s.frame_pos[2], rest);
  dBodySetPosition(b->rider_body, rest[0] + 3, rest[1], rest[2]);
  for (int32_t timer : {512, 320}) {
    b->fall_timer = timer;
    const int n = dBodyGetNumJoints(b->rider_body);
    fallen_rider_recovery(b);
    EXPECT_EQ(dBodyGetNumJoints(b->rider_body) > n, timer == 320) << timer;
    dJointGroupEmpty(contact_group);
  }

  // A fallen foot below the ground comes up 0.25 above it and stops; one beyond the leg's reach comes back.
  b->fall_timer = 300;
  dBodySetPosition(b->rider_body, rest[0], 2.5, rest[2]);
  dBodySetLinearVel(b->rider_body, 0, 0, 0);
  dBodySetAngularVel(b->rider_body, 0, 0, 0);
  float* foot = b->fallen_feet[0];
  float* foot_v = b->fallen_feet[1];
  foot[0] = float(rest[0]) - 0.3f, foot[1] = -2, foot[2] = float(rest[2]);
  foot_v[0] = 5, foot_v[1] = -5, foot_v[2] = 0;
  fallen_feet_step(b);
  EXPECT_FLOAT_EQ(foot[1], 0.25f);
  EXPECT_EQ(foot_v[0], 0.0f);
  const float hip[3] = {float(rest[0]), 2.5f, float(rest[2])};
  float far[3] = {hip[0] + 20, hip[1], hip[2]}, far_v[3] = {3, 0, 0};
  constrain_distance(b->rider_body, hip, 3.0f, far, far_v);
  EXPECT_NEAR(far[0], hip[0] + 3.0f, 1e-4f);  // onto the sphere around the hip, along the same line
  EXPECT_NEAR(far_v[0], 0.0f, 1e-5f);         // the body's velocity along the leg (at rest: none)
  b->fall_timer = 0;
  bike_rider_reattach(b);
}

TEST_F(CrashTest, LeanOfABikePointingStraightUpIsZero) {
  bike_record* b = bike.get();
  bike_reset(b);
  bike_rotate(b, 1, 0, 0, float(PI / 2));  // nose straight up
  const float lean = body_lean_angle(b->frame_body);
  EXPECT_TRUE(std::isfinite(lean));
  EXPECT_EQ(lean, 0.0f);
  bike_reset(b);
  bike_rotate(b, 0, 0, 1, 0.3f);  // leaning 0.3 rad to the left (toward -x)
  EXPECT_NEAR(body_lean_angle(b->frame_body), 0.3f, 1e-5f);
}
