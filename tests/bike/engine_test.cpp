// Engine, clutch, gearbox and brakes: the torque curves, the wheelie cut, the drive coupling, shifting, braking.
#include <cmath>

#include "base/math_constants.h"
#include "bike/bike_setup.h"
#include "bike/engine.h"
#include "bike_fixture.h"

namespace {

constexpr double RAD_S_PER_RPM = 2 * PI / 60;

class EngineTest : public bike_test {
 protected:
  bike_ptr bike;
  void SetUp() override {
    bike_test::SetUp();
    bike = make_bike();
  }
  void set_rpm(double rpm) { bike->engine_speed = float(rpm * RAD_S_PER_RPM); }
  // Turns the swingarm about its pivot axis, as when the shock is compressed.
  void swingarm_angle(double angle) {
    dMatrix3 r;
    dRFromAxisAndAngle(r, 1, 0, 0, angle);
    dBodySetRotation(bike->swingarm_body, r);
  }
  void clear_torques() {
    for (int32_t i = 0; i < BIKE_BODY_COUNT; ++i) dBodySetTorque(bike_body(bike.get(), i), 0, 0, 0);
  }
  float overall_ratio() const {
    return bike->stock.gear_ratio[bike->gear] * bike->stock.primary_ratio * bike->final_drive;
  }
};

struct torque_case {
  double rpm;
  float throttle;
  float torque;
};

class TorqueCurveTest : public EngineTest, public ::testing::WithParamInterface<torque_case> {};

TEST_P(TorqueCurveTest, BlendsTheCurves) {
  const torque_case& c = GetParam();
  set_rpm(c.rpm);
  bike->throttle = c.throttle;
  EXPECT_NEAR(bike_engine_torque(bike.get()), c.torque, 2e-4) << c.rpm;
}

// The first row: shut 2, 2, 1, 0, -1, -1, -2, ... -23; open ... 22.2 (4000), 22.5 (4500), 25.8 (5000) ... 0 (12000).
INSTANTIATE_TEST_SUITE_P(
    points, TorqueCurveTest,
    ::testing::Values(torque_case{0, 0, 2}, torque_case{1250, 0, 0.5f}, torque_case{4750, 0, -3.5f},
                      torque_case{4750, 1, 24.15f}, torque_case{4750, 0.5f, 10.325f}, torque_case{12000, 1, 0},
                      torque_case{30000, 0, -23}, torque_case{30000, 1, -34}, torque_case{-800, 1, 5}));

TEST_F(EngineTest, RpmReadsTheCrankshaftSpeed) {
  bike->engine_speed = 100;
  EXPECT_FLOAT_EQ(bike_engine_rpm(bike.get()), 954.92966f);
}

TEST_F(EngineTest, StopWheeliesCutsDriveWhileTheNoseRises) {
  set_rpm(8000);
  bike->throttle = 1;
  const float full = bike_engine_torque(bike.get());
  ASSERT_GT(full, 0);
  bike_set_stop_wheelies(bike.get(), 1);
  bike->rear_wheel.contact.depth = 0.1f;
  bike->front_wheel.contact.depth = 0;
  struct {
    float nose_rate;  // frame angular velocity about its own x axis; positive lifts the front
    float torque;
  } cases[] = {{0.5f, 0}, {-0.02f, 0}, {-0.05f, full}};
  for (const auto& c : cases) {
    dBodySetAngularVel(bike->frame_body, c.nose_rate, 0, 0);
    EXPECT_EQ(bike_engine_torque(bike.get()), c.torque) << c.nose_rate;
  }
  dBodySetAngularVel(bike->frame_body, 0.5f, 0, 0);
  bike->front_wheel.contact.depth = 0.05f;  // the front wheel touches again
  EXPECT_EQ(bike_engine_torque(bike.get()), full);
  bike->front_wheel.contact.depth = 0;
  bike->throttle = 0;  // engine braking is never cut
  EXPECT_LT(bike_engine_torque(bike.get()), 0);
  bike_set_stop_wheelies(bike.get(), 0);
  bike->throttle = 1;
  EXPECT_EQ(bike_engine_torque(bike.get()), full);
  dBodySetAngularVel(bike->frame_body, 0, 0, 0);
}

TEST_F(EngineTest, TheClutchSlipsAtLowEngineSpeed) {
  bike->clutch = 1;
  set_rpm(6000);  // auto clutch at 5000: half engaged
  bike->drive_angle = 0;
  const float damping = std::fmin(500.0f, bike->engine_speed * 0.75f);
  bike_drivetrain_step(bike.get());
  const float through = 0.25f * damping;  // ce squared of the coupling's torque
  EXPECT_NEAR(dBodyGetTorque(bike->rear_wheel_body)[0], -through, 1e-3);
  EXPECT_NEAR(dBodyGetTorque(bike->frame_body)[0], through, 1e-3);
  clear_torques();

  // Wound up past what half a clutch holds: the torque takes the whole wind-up, the angle is pulled back.
  set_rpm(6000);
  bike->drive_angle = 1.0f;
  bike_drivetrain_step(bike.get());
  EXPECT_NEAR(dBodyGetTorque(bike->rear_wheel_body)[0], -0.25f * (damping + 7500), 1e-2);
  EXPECT_NEAR(bike->drive_angle, 0.5f * 0.785398185f + bike->engine_speed / overall_ratio() / 128, 1e-5);
  clear_torques();

  set_rpm(5000);  // fully out
  bike->drive_angle = 0.3f;
  bike_drivetrain_step(bike.get());
  EXPECT_EQ(dBodyGetTorque(bike->rear_wheel_body)[0], 0);
  clear_torques();
}

TEST_F(EngineTest, CouplingDampingIsLimitedAndTheSpringIsNot) {
  bike->clutch = 1;
  set_rpm(14000);
  bike->drive_angle = 0.1f;
  const float before = bike->engine_speed;
  const float engine = bike_engine_torque(bike.get());
  bike_drivetrain_step(bike.get());
  const float coupling = 500 + 7500 * 0.1f;
  EXPECT_NEAR(dBodyGetTorque(bike->rear_wheel_body)[0], -coupling, 1e-2);
  // The engine feels the coupling through the gearing.
  const float expected = before + (engine - coupling / overall_ratio()) / bike->engine_inertia / 128;
  EXPECT_NEAR(bike->engine_speed, expected, 1e-2);
  clear_torques();
}

TEST_F(EngineTest, EngineBrakingPassesBelowTheAutoClutch) {
  bike->clutch = 1;
  set_rpm(3000);
  dBodySetAngularVel(bike->rear_wheel_body, -40, 0, 0);  // rolling forward fast: the wheel drives the engine
  bike_drivetrain_step(bike.get());
  EXPECT_GT(dBodyGetTorque(bike->rear_wheel_body)[0], 0);  // holding the wheel back
  clear_torques();
  bike->clutch = 0;  // unless the rider pulls the lever
  bike_drivetrain_step(bike.get());
  EXPECT_EQ(dBodyGetTorque(bike->rear_wheel_body)[0], 0);
  clear_torques();
}

TEST_F(EngineTest, DriveAngleStaysWithinHalfATurn) {
  bike->clutch = 0.5f;
  bike->throttle = 1;
  for (int tick = 0; tick < 600; ++tick) {
    if (tick == 300) set_rpm(1e9);
    dBodySetAngularVel(bike->rear_wheel_body, -float(tick % 7) * 30, 0, 0);
    bike_drivetrain_step(bike.get());
    ASSERT_LE(std::fabs(bike->drive_angle), float(PI)) << tick;
    clear_torques();
  }
}

TEST_F(EngineTest, AutomaticShifting) {
  bike_set_auto_shift(bike.get(), 1);
  const float up_rate = 11000 / (overall_ratio() * 9.5492966f);  // rear wheel rate asking for 11000 rpm in first
  struct step {
    int32_t tick;
    double swingarm;
    float rate;
    float rear_depth, rear_slip;
    int32_t gear_before, gear_after;
  } steps[] = {
      {32, -0.1, up_rate, 0.1f, 0, 0, 1},    // shifts up
      {33, -0.1, up_rate * 2, 0.1f, 0, 1, 1},  // only every 32 ticks
      {64, 0, up_rate * 2, 0.1f, 0, 1, 1},     // the swingarm hangs at full extension
      {64, -0.1, up_rate * 2, 0.1f, 2.5f, 1, 1},  // the rear wheel spins on the ground
      {64, -0.1, up_rate * 2, 0, 2.5f, 1, 2},     // in the air the slip does not count
      {96, -0.1, 1, 0.1f, 0, 2, 1},               // slow: down
      {128, -0.1, up_rate * 9, 0.1f, 0, 4, 4},    // top gear of five stays
      {128, -0.1, 0, 0.1f, 0, 0, 0},              // bottom gear stays
  };
  for (const step& s : steps) {
    sim_tick = s.tick;
    swingarm_angle(s.swingarm);
    dBodySetAngularVel(bike->rear_wheel_body, -s.rate, 0, 0);
    bike->rear_wheel.contact.depth = s.rear_depth;
    bike->rear_wheel.contact.velocity[0] = s.rear_slip;
    bike->gear = s.gear_before;
    bike_auto_shift(bike.get());
    EXPECT_EQ(bike->gear, s.gear_after) << "tick " << s.tick << " from gear " << s.gear_before;
  }
  bike_set_auto_shift(bike.get(), 0);
  sim_tick = 32;
  swingarm_angle(-0.1);
  dBodySetAngularVel(bike->rear_wheel_body, -up_rate, 0, 0);
  bike->rear_wheel.contact.depth = 0.1f;
  bike->rear_wheel.contact.velocity[0] = 0;
  bike->gear = 0;
  bike_auto_shift(bike.get());
  EXPECT_EQ(bike->gear, 0);
}

TEST_F(EngineTest, BrakesAndAntilock) {
  bike->front_brake = 1;
  bike->rear_brake = 0.5f;
  bike_set_front_brake_antilock(bike.get(), 1);
  bike_set_stop_wheelies(bike.get(), 0);
  struct {
    float front_depth, front_slip, rear_depth, rear_slip;
    int32_t rear_antilock, wheelie_brake;
    double front, rear;
  } cases[] = {
      {0, 2.5f, 0, 0, 0, 0, 250, 125},         // in the air: full torque
      {0.1f, 2.5f, 0.1f, 0, 0, 0, 0, 125},     // the front slides: let go
      {0.1f, 1.9f, 0.1f, 0, 0, 0, 250, 125},
      {0.1f, 0, 0.1f, 3, 0, 0, 250, 125},      // rear antilock off: slides on
      {0.1f, 0, 0.1f, 3, 1, 0, 250, 0},
      {0.1f, 0, 0, 0, 0, 1, 0, 125},           // only the front touches: the front brake lets go
      {0.1f, 0, 0.1f, 0, 0, 1, 250, 125},
  };
  for (const auto& c : cases) {
    bike->front_wheel.contact.depth = c.front_depth;
    bike->front_wheel.contact.velocity[2] = c.front_slip;
    bike->rear_wheel.contact.depth = c.rear_depth;
    bike->rear_wheel.contact.velocity[1] = c.rear_slip;
    bike_set_rear_brake_antilock(bike.get(), c.rear_antilock);
    bike_set_stop_wheelies(bike.get(), c.wheelie_brake ? 2 : 0);
    bike_brakes(bike.get());
    EXPECT_EQ(dJointGetHingeParam(bike->front_axle, dParamFMax), c.front);
    EXPECT_EQ(dJointGetHingeParam(bike->rear_axle, dParamFMax), c.rear);
    EXPECT_EQ(dJointGetHingeParam(bike->front_axle, dParamVel), 0);
  }
}

}  // namespace
