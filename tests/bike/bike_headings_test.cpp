// A bike stands and rides at every heading, the axis headings included, where its bodies' rotations are exact.
#include <cmath>

#include "base/math_constants.h"
#include "bike/bike_setup.h"
#include "ride_harness.h"

namespace {

// The vertical push of the ground on both wheels in the last world step, and how many wheels touched.
struct ground_push {
  double up = 0;
  int32_t wheels = 0;
};
ground_push wheel_push(const bike_record* b) {
  ground_push g;
  for (const wheel_record* w : {&b->front_wheel, &b->rear_wheel})
    if (w->contact.depth > 0) {
      g.up += w->contact.feedback.f1[1];
      ++g.wheels;
    }
  return g;
}

}  // namespace

class BikeHeadingTest : public ride_test, public ::testing::WithParamInterface<float> {};

// Dropped in its build pose through the real race step with the rider's springs on, the bike comes to rest on its
// wheels and the ground carries its weight.
TEST_P(BikeHeadingTest, ADroppedBikeSettlesOnFlatGround) {
  rider_slots[0] = nullptr;
  bike = place_bike(0, 512, 512, GetParam());
  bike_record* b = bike.get();
  ride(256);
  ASSERT_TRUE(ode_complaints().empty()) << ode_complaints().front();
  EXPECT_EQ(b->fall_timer, 0);
  EXPECT_LT(frame_speed(b), 0.1f);
  for (const wheel_record* w : {&b->front_wheel, &b->rear_wheel})
    EXPECT_NEAR(dBodyGetPosition(w->body)[1], w->wheel_radius + w->tube_radius, 0.15);
  EXPECT_NEAR(std::remainder(frame_heading(b) - GetParam(), 2 * PI), 0, 0.01);
  EXPECT_LT(std::fabs(body_lean_angle(b->frame_body)), 0.01f);
  // The weight averaged over half a second of ticks (the bike rocks a little on its springs).
  double up = 0;
  for (int t = 0; t < TICKS_PER_SECOND / 2; ++t) {
    ride(1);
    const ground_push g = wheel_push(b);
    EXPECT_EQ(g.wheels, 2) << "tick " << t;
    up += g.up;
  }
  const double weight = double(b->total_mass) * 32.0;
  EXPECT_NEAR(up / (TICKS_PER_SECOND / 2), weight, 0.01 * weight);
}

// With its foot down (the dab assist on) the bike also waits at a standstill, here 14 s as a robot may before the
// gate drops, and then rides away along its heading and stays up.
TEST_P(BikeHeadingTest, ABikeWaitsWithItsFootDownAndRidesAway) {
  rider_slots[0] = nullptr;
  bike = place_bike(0, 512, 512, GetParam());
  bike_record* b = bike.get();
  b->assist_flags |= ASSIST_AUTO_DAB;
  ride(14 * TICKS_PER_SECOND);
  ASSERT_TRUE(ode_complaints().empty()) << ode_complaints().front();
  EXPECT_LT(std::fabs(body_lean_angle(b->frame_body)), 0.1f);
  const dReal* p = dBodyGetPosition(b->frame_body);
  const double x0 = p[0], z0 = p[2];
  ride_input in;
  in.throttle = 1;
  ride(256, in);
  ASSERT_TRUE(ode_complaints().empty()) << ode_complaints().front();
  EXPECT_EQ(b->fall_timer, 0);
  EXPECT_GT(frame_speed(b), 20.0f);
  // Forward is -z turned by the heading toward -x.
  const double ahead = -(p[0] - x0) * std::sin(GetParam()) - (p[2] - z0) * std::cos(GetParam());
  EXPECT_GT(ahead, 20.0);
  EXPECT_LT(std::fabs(body_lean_angle(b->frame_body)), 0.2f);
}

std::string heading_name(const ::testing::TestParamInfo<float>& info) {
  static const char* const names[] = {"zero", "quarter", "half", "minus_quarter", "off_axis"};
  return names[info.index];
}
INSTANTIATE_TEST_SUITE_P(axis_headings, BikeHeadingTest,
                         ::testing::Values(0.0f, float(PI / 2), float(PI), float(-PI / 2), 0.25f), heading_name);

