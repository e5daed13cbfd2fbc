// The physics step: replayed riders, knock-down decay, start check, walking back, dab hold, fall timer, fork.
#include <cmath>

#include "base/math_constants.h"
#include "bike/bike_physics_step.h"
#include "bike/bike_setup.h"
#include "bike/steering_assist.h"
#include "ride_harness.h"

class PhysicsStepTest : public ride_test {
 protected:
  void SetUp() override {
    ride_test::SetUp();
    ride(256);
  }
  void all_bodies_moving(float vx, float vy, float vz) {
    for (int32_t i = 0; i < BIKE_BODY_COUNT; ++i) {
      dBodySetLinearVel(bike_body(bike.get(), i), vx, vy, vz);
      dBodySetAngularVel(bike_body(bike.get(), i), 0, 0, 0);
    }
  }
};

TEST_F(PhysicsStepTest, AReplayedRiderOnlyLosesItsForces) {
  bike_record* b = bike.get();
  b->knockdown = 3;
  b->fall_timer = 40;
  b->gear = 2;
  float history[4][3];
  std::memcpy(history, b->velocity_history, sizeof history);
  for (int32_t i = 0; i < BIKE_BODY_COUNT; ++i) {
    dBodyAddForce(bike_body(b, i), 1, 2, 3);
    dBodyAddTorque(bike_body(b, i), 4, 5, 6);
  }
  bike_physics_step(b, 0);
  for (int32_t i = 0; i < BIKE_BODY_COUNT; ++i)
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(dBodyGetForce(bike_body(b, i))[k], 0.0);
      EXPECT_EQ(dBodyGetTorque(bike_body(b, i))[k], 0.0);
    }
  EXPECT_EQ(b->knockdown, 3.0f);
  EXPECT_EQ(b->fall_timer, 40);
  EXPECT_EQ(b->gear, 2);
  EXPECT_EQ(std::memcmp(history, b->velocity_history, sizeof history), 0);
  b->fall_timer = 0;
}

TEST_F(PhysicsStepTest, KnockdownDecaysTowardZero) {
  const float cases[][2] = {{3, 2}, {0.5f, 0}, {-2, -1}, {-1, 0}, {-700, -699}};
  for (const auto& c : cases) {
    bike->knockdown = c[0];
    bike_physics_step(bike.get(), 1);
    EXPECT_EQ(bike->knockdown, c[1]) << c[0];
    dJointGroupEmpty(contact_group);
  }
}

TEST_F(PhysicsStepTest, StandingStillCountsAsTouchedDownTwoSecondsAfterTheStart) {
  bike_record* b = bike.get();
  race_start_tick = 100;
  for (int32_t tick : {100 + 256, 100 + 257}) {
    b->touchdown_state = 0;
    sim_tick = tick;
    bike_physics_step(b, 1);
    EXPECT_EQ(b->touchdown_state, tick == 100 + 257 ? 1 : 0) << tick;
    dJointGroupEmpty(contact_group);
  }
  race_start_tick = 0;
}

TEST_F(PhysicsStepTest, BackingUpWalksTheBikeBackwards) {
  // After the first second: pushed backwards in steps, up to 4 ft/s in the middle of each second.
  sim_tick = 1024;
  const dReal* p = dBodyGetPosition(bike->frame_body);
  const float z0 = float(p[2]), x0 = float(p[0]);
  ride_input in;
  in.back_up = 1;
  in.clutch = 0;
  float fastest = 0;
  for (int t = 0; t < 128; ++t) {
    ride(1, in);
    fastest = std::fmax(fastest, frame_speed(bike.get()));
  }
  dVector3 back;
  dBodyVectorToWorld(bike->frame_body, 0, 0, 1, back);
  const float moved = float((p[0] - x0) * back[0] + (p[2] - z0) * back[2]);
  EXPECT_GT(moved, 0.8f);
  EXPECT_LT(moved, 4.0f);
  EXPECT_LE(fastest, 4.5f);
}

TEST_F(PhysicsStepTest, DabHoldsAStoppedBikeAndGivesTheInputsBack) {
  bike_record* b = bike.get();
  b->assist_flags |= ASSIST_AUTO_DAB;
  ASSERT_GT(b->front_wheel.contact.depth, 0.0f);
  ASSERT_GT(b->rear_wheel.contact.depth, 0.0f);
  all_bodies_moving(0, 0, -3);  // 3 ft/s, below the dab speed of 30, throttle closed
  b->front_brake = b->rear_brake = 0;
  b->sit_dab = 0.25f;
  bike_physics_step(b, 1);
  // The rear brake (no antilock by default) held with its full torque for this step; the inputs are back.
  EXPECT_EQ(dJointGetHingeParam(b->rear_axle, dParamFMax), b->rear_brake_torque);
  EXPECT_EQ(b->rear_brake, 0.0f);
  EXPECT_EQ(b->front_brake, 0.0f);
  EXPECT_EQ(b->sit_dab, 0.25f);
  EXPECT_GT(b->foot_blend, 0.0f);  // the foot goes down
  dJointGroupEmpty(contact_group);

  // Without the assist the brakes follow the inputs.
  b->assist_flags &= uint8_t(~ASSIST_AUTO_DAB);
  bike_physics_step(b, 1);
  EXPECT_EQ(dJointGetHingeParam(b->rear_axle, dParamFMax), 0.0);
}

TEST_F(PhysicsStepTest, TheFallTimerWaitsWhileTheRiderSlidesAndEndsInTheSaddle) {
  bike_record* b = bike.get();
  bike_crash(b);
  all_bodies_moving(0, 0, 0);
  dBodySetLinearVel(b->rider_body, 3, 0, 0);
  bike_physics_step(b, 1);
  EXPECT_EQ(b->fall_timer, CRASH_DOWN_TICKS);
  dJointGroupEmpty(contact_group);
  dBodySetLinearVel(b->rider_body, 1, 0, 0);
  bike_physics_step(b, 1);
  EXPECT_EQ(b->fall_timer, CRASH_DOWN_TICKS - 1);
  dJointGroupEmpty(contact_group);

  // The last tick of the fall: the rider is put at his rest point, turned with the frame, and joined again.
  b->fall_timer = 1;
  dBodySetPosition(b->rider_body, 500, 1, 700);
  bike_physics_step(b, 1);
  EXPECT_EQ(b->fall_timer, 0);
  EXPECT_EQ(dJointGetBody(b->rider_joint, 0), b->rider_body);
  EXPECT_EQ(dJointGetBody(b->rider_joint, 1), b->frame_body);
  const stock_bike& s = b->stock;
  dVector3 rest;
  dBodyGetRelPointPos(b->frame_body, s.rider_pos[0] - s.frame_pos[0], s.rider_pos[1] - s.frame_pos[1],
                      s.rider_pos[2] - s.frame_pos[2], rest);
  const dReal* at = dBodyGetPosition(b->rider_body);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(at[k], rest[k], 1e-4);  // placed in single precision
  const dReal* q = dBodyGetQuaternion(b->rider_body);
  const dReal* fq = dBodyGetQuaternion(b->frame_body);
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(q[k], fq[k], 1e-9);
}

TEST_F(PhysicsStepTest, TheForkAtFullExtensionPushesWithNoForce) {
  bike_record* b = bike.get();
  bike_reset(b);  // build pose: the fork fully out, the swingarm hanging
  bike_physics_step(b, 1);
  EXPECT_EQ(dJointGetSliderParam(b->fork_slider, dParamFMax), 0.0);
  EXPECT_EQ(dJointGetHingeParam(b->swingarm_hinge, dParamFMax), 0.0);
  dJointGroupEmpty(contact_group);
}

TEST_F(PhysicsStepTest, ArcadeSteeringRollsTheBikeTowardTheSteeredLean) {
  bike_record* b = bike.get();
  struct Case {
    float roll_damping, steer, velocity;
  };
  // Full steer is a lean of pi/4, far beyond the 1/16 rad from which the rate is at its most, 1.5 - 0.5 kappa.
  const Case cases[] = {{40, 1, -1.5f}, {60, 1, -1.25f}, {90, -1, 1.0f}, {60, 0.0f, 0.0f}};
  for (const Case& c : cases) {
    b->roll_damping = c.roll_damping;
    b->steer = c.steer;
    bike_arcade_steering(b);
    dJointID motor = nullptr;
    for (int i = 0; i < dBodyGetNumJoints(b->frame_body); ++i)
      if (dJointGetType(dBodyGetJoint(b->frame_body, i)) == dJointTypeAMotor) motor = dBodyGetJoint(b->frame_body, i);
    ASSERT_NE(motor, nullptr);
    const float lean = body_lean_angle(b->frame_body);
    const float want =
        c.steer == 0 ? -16 * (1.5f - 0.5f * 0.5f) * std::fmin(std::fabs(lean), 0.0625f) * (lean < 0 ? -1.0f : 1.0f)
                     : c.velocity;
    EXPECT_NEAR(dJointGetAMotorParam(motor, dParamVel), want, 1e-5) << c.roll_damping << " " << c.steer;
    EXPECT_EQ(dJointGetAMotorParam(motor, dParamFMax), 1000.0);
    dJointGroupEmpty(contact_group);
  }
}

TEST_F(PhysicsStepTest, ArcadeLeanMotorHoldsAStandingBikeAndLeansItIntoTheSteer) {
  // Standing still with the defaults of the setup menus (arcade physics and the dab assist on): steered half left
  // or right the bike settles near the lean of pi/8 on that side, let go it comes back upright, and it never falls.
  bike_record* b = bike.get();
  bike_set_arcade(b, 1);
  bike_set_auto_dab(b, 1);
  const float wants[] = {0.5f, -0.5f, 0.0f};
  for (float steer : wants) {
    ride_input in;
    in.steer = steer;
    in.clutch = 0;
    ride(2 * TICKS_PER_SECOND, in);
    const float want = -(PI_F / 4) * steer;
    EXPECT_NEAR(body_lean_angle(b->frame_body), want, 0.06f) << "steer " << steer;
    EXPECT_LE(b->fall_timer, 0) << "steer " << steer;
    dVector3 up;
    dBodyVectorToWorld(b->frame_body, 0, 1, 0, up);
    EXPECT_GT(up[1], 0.85) << "steer " << steer;
  }
}

TEST_F(PhysicsStepTest, SteeringAssistWhileDownAndInTheAir) {
  bike_record* b = bike.get();
  // Down: no steering torque and no slide measure.
  b->assist_output = 0.7f;
  b->fall_timer = 10;
  b->steer = 1;
  dBodySetTorque(b->front_wheel_body, 0, 0, 0);
  steering_assist(b);
  EXPECT_EQ(b->assist_output, 0.0f);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(dBodyGetTorque(b->front_wheel_body)[k], 0.0);
  b->fall_timer = 0;
  // The front wheel in the air: the landing damping is raised to its factor every tick.
  b->front_wheel.contact.depth = 0;
  b->landing_damping = 1;
  steering_assist(b);
  EXPECT_EQ(b->landing_damping, b->land_damping_factor);
}
