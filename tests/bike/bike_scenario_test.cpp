// Whole bikes on flat ground: dropped from the build pose they settle on their wheels (the suspension on its stops, as
// no spring pushes back without the physics step), and the engine finds its idle and its top speed.
#include <cmath>

#include "base/math_constants.h"
#include "bike/bike_bodies.h"
#include "bike/bike_controls.h"
#include "bike/engine.h"
#include "bike/wheel_contact.h"
#include "bike_fixture.h"

namespace {

class BikeScenarioTest : public bike_test {
 protected:
  terrain_ptr ground = make_terrain();
  bike_ptr bike;
  dJointID rider_hold = nullptr;

  void SetUp() override {
    bike_test::SetUp();
    current_terrain = ground.get();
    bike = make_bike("crf450(2013)");
    bike_translate(bike.get(), 128, 0.5f, 128);  // half a foot above where the build pose stands
    // The rider joint leaves the rider free to swing about its far anchor; in a race the physics step holds
    // the rider there with springs. Here a fixed joint stands in for them.
    rider_hold = dJointCreateFixed(physics_world, nullptr);
    dJointAttach(rider_hold, bike->rider_body, bike->frame_body);
    dJointSetFixed(rider_hold);
  }
  void TearDown() override {
    dJointDestroy(rider_hold);
    bike_test::TearDown();
  }
  // One tick as the race runs it for these parts: the wheel contacts, the drivetrain, the world step.
  void tick(bool drivetrain) {
    wheel_contact(ground.get(), &bike->front_wheel, 1);
    wheel_contact(ground.get(), &bike->rear_wheel, 1);
    if (drivetrain) {
      bike_auto_shift(bike.get());
      bike_drivetrain_step(bike.get());
      bike_brakes(bike.get());
    }
    world_step();
    ++sim_tick;
  }
  double fastest_body() {
    double most = 0;
    for (int32_t i = 0; i < BIKE_BODY_COUNT; ++i) {
      const dReal* v = dBodyGetLinearVel(bike_body(bike.get(), i));
      most = std::fmax(most, std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]));
    }
    return most;
  }
  double ground_force() const {
    return bike->front_wheel.contact.feedback.f1[1] + bike->rear_wheel.contact.feedback.f1[1];
  }
};

TEST_F(BikeScenarioTest, DroppedBikeSettlesOnItsWheels) {
  for (int t = 0; t < 4 * TICKS_PER_SECOND; ++t) tick(false);
  EXPECT_LT(fastest_body(), 0.05);
  EXPECT_GT(bike->front_wheel.contact.depth, 0);
  EXPECT_GT(bike->rear_wheel.contact.depth, 0);
  const double weight = bike->total_mass * 32.0;
  EXPECT_NEAR(ground_force(), weight, weight * 0.005);
  // Upright and where it was dropped.
  const dReal* r = dBodyGetRotation(bike->frame_body);
  EXPECT_GT(r[5], 0.99);  // the frame's y axis stays up
  const dReal* p = dBodyGetPosition(bike->frame_body);
  EXPECT_NEAR(p[0], 128, 0.01);
  EXPECT_NEAR(p[2], 128 + bike->stock.frame_pos[2], 0.5);
  EXPECT_TRUE(ode_complaints().empty());
}

TEST_F(BikeScenarioTest, EngineIdlesAndRevsOutWithTheClutchOut) {
  for (int t = 0; t < TICKS_PER_SECOND; ++t) tick(false);
  bike_set_clutch(bike.get(), 0);
  bike_set_throttle(bike.get(), 0);
  for (int t = 0; t < 4 * TICKS_PER_SECOND; ++t) tick(true);
  EXPECT_NEAR(bike_engine_rpm(bike.get()), 1500, 1);  // where the shut-throttle curve crosses zero
  bike_set_throttle(bike.get(), 1);
  for (int t = 0; t < 4 * TICKS_PER_SECOND; ++t) tick(true);
  EXPECT_NEAR(bike_engine_rpm(bike.get()), 12000, 1);  // the top of the full-throttle curve
  EXPECT_LT(fastest_body(), 0.05);  // nothing reached the wheel
  EXPECT_LE(std::fabs(bike->drive_angle), float(PI));
}

TEST_F(BikeScenarioTest, EngagedClutchAtIdleSlipsAndTheBikeStays) {
  for (int t = 0; t < TICKS_PER_SECOND; ++t) tick(false);
  bike_set_clutch(bike.get(), 1);
  for (int t = 0; t < 4 * TICKS_PER_SECOND; ++t) tick(true);
  EXPECT_NEAR(bike_engine_rpm(bike.get()), 1500, 1);
  EXPECT_LT(std::fabs(bike_speed_mph(bike.get())), 0.05);
}

TEST_F(BikeScenarioTest, FullThrottleInGearDrivesTheBikeForward) {
  for (int t = 0; t < TICKS_PER_SECOND; ++t) tick(false);
  bike_set_clutch(bike.get(), 1);
  bike_set_throttle(bike.get(), 1);
  for (int t = 0; t < 2 * TICKS_PER_SECOND; ++t) tick(true);  // the clutch comes in above 5000 rpm
  EXPECT_GT(bike_speed_mph(bike.get()), 2);
  EXPECT_GT(bike_engine_rpm(bike.get()), 5000);
}

}  // namespace
