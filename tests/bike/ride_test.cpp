// Riding the bike tick by tick through the race step on flat ground: a scripted ride, and the same ride twice.
#include <cmath>
#include <cstring>
#include <vector>

#include "ride_harness.h"

namespace {
enum ride_phase { SETTLE, ACCELERATE, TURN, BRAKE };
constexpr int SETTLE_TICKS = 256, ACCELERATE_TICKS = 320, TURN_TICKS = 192, BRAKE_TICKS = 384;
}  // namespace

// The same script on flat ground and on the stock track.
class ScriptedRideTest : public ride_test, public ::testing::WithParamInterface<bool> {
 protected:
  bool on_stock_track() const override { return GetParam(); }
  // The scripted ride: settle, full throttle shifting up twice, a turn one way and back at half throttle, then both
  // brakes. Calls probe(phase, tick) after every tick.
  template <typename probe_fn>
  void scripted_ride(probe_fn probe) {
    ride_input in;
    for (int t = 0; t < SETTLE_TICKS; ++t) {
      ride(1, in);
      probe(SETTLE, t);
    }
    in.throttle = 1;
    for (int t = 0; t < ACCELERATE_TICKS; ++t) {
      in.shift = (t % 128 >= 100 && t % 128 < 104) ? 1 : 0;  // held for four ticks: one shift each
      ride(1, in);
      probe(ACCELERATE, t);
    }
    in.shift = 0;
    in.throttle = 0.5f;
    for (int t = 0; t < TURN_TICKS; ++t) {
      in.steer = t < 64 ? 0.3f : (t < 128 ? -0.3f : 0.0f);
      ride(1, in);
      probe(TURN, t);
    }
    in.steer = 0;
    in.throttle = 0;
    in.front_brake = in.rear_brake = 1;
    for (int t = 0; t < BRAKE_TICKS; ++t) {
      ride(1, in);
      probe(BRAKE, t);
    }
  }
};

TEST_P(ScriptedRideTest, ScriptedInputsAccelerateShiftTurnAndBrake) {
  float speed_after_settle = 0, speed_after_accelerate = 0, heading_before_turn = 0, heading_after_turn = 0;
  float most_lean = 0, lean_after_turn = 0, speed_after_brake = 0, most_lean_braking = 0;
  int32_t gear_after_accelerate = -1;
  bool crashed = false;
  scripted_ride([&](ride_phase phase, int t) {
    bike_record* b = bike.get();
    crashed |= b->fall_timer > 0;
    const float lean = std::fabs(body_lean_angle(b->frame_body));
    if (phase == SETTLE && t == SETTLE_TICKS - 1) speed_after_settle = frame_speed(b);
    if (phase == ACCELERATE && t == ACCELERATE_TICKS - 1) {
      speed_after_accelerate = frame_speed(b);
      gear_after_accelerate = b->gear;
      heading_before_turn = frame_heading(b);
    }
    if (phase == TURN) most_lean = std::fmax(most_lean, lean);
    if (phase == TURN && t == TURN_TICKS - 1) {
      heading_after_turn = frame_heading(b);
      lean_after_turn = lean;
    }
    if (phase == BRAKE && frame_speed(b) > 20) most_lean_braking = std::fmax(most_lean_braking, lean);
    if (phase == BRAKE && t == BRAKE_TICKS - 1) speed_after_brake = frame_speed(b);
  });
  EXPECT_LT(speed_after_settle, 0.5f);
  EXPECT_GT(speed_after_accelerate, 30.0f);
  EXPECT_EQ(gear_after_accelerate, 2);  // two shifts from first gear
  EXPECT_GT(most_lean, 0.15f);          // it leans into the turn...
  EXPECT_LT(lean_after_turn, 0.05f);    // ...and comes back up
  EXPECT_GT(std::fabs(heading_after_turn - heading_before_turn), 0.05f);
  EXPECT_LT(speed_after_brake, 15.0f);
  EXPECT_LT(most_lean_braking, 0.2f);  // braking in a straight line (slower, with no foot down, it will topple)
  EXPECT_FALSE(crashed);
}

TEST_P(ScriptedRideTest, SameInputsGiveTheSameFramesEveryTick) {
  std::vector<uint8_t> first;
  auto record = [&](std::vector<uint8_t>& out) {
    return [&](ride_phase, int) {
      uint8_t frame[RIDER_STATE_FRAME_BYTES];
      rider_state_encode(bike.get(), frame);
      out.insert(out.end(), frame, frame + RIDER_STATE_FRAME_BYTES);
    };
  };
  scripted_ride(record(first));

  // Start again from nothing: a new bike, the clock and the random numbers back at the start.
  rider_slots[0] = nullptr;
  bike.reset();
  sim_tick = 0;
  mt_seed(1);
  bike = place_bike(0, start.x, start.z, start.heading);
  std::vector<uint8_t> second;
  scripted_ride(record(second));

  ASSERT_EQ(first.size(), second.size());
  for (size_t i = 0; i < first.size(); i += RIDER_STATE_FRAME_BYTES)
    ASSERT_EQ(std::memcmp(&first[i], &second[i], RIDER_STATE_FRAME_BYTES), 0) << "tick " << i / RIDER_STATE_FRAME_BYTES;
}

INSTANTIATE_TEST_SUITE_P(ground, ScriptedRideTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param_info) { return param_info.param ? "rabbithill" : "flat"; });
