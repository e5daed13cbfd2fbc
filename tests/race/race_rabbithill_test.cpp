// A 20-rider race on the stock track "rabbithill", headless, the riders on scripted inputs that steer for their next
// gate: placement on the start gates, the gate drop after the start delay, gates passed, laps, the running order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "base/stream.h"
#include "bike/bike_bodies.h"
#include "bike/bike_controls.h"
#include "bike/bike_setup.h"
#include "bike/rider_contacts.h"
#include "track/trackside_cameras.h"
#include "race/race_step.h"
#include "race_fixture.h"
#include "terrain/terrain_height.h"
#include "track/statues.h"

namespace {

class Rabbithill : public ::testing::Test {
 protected:
  stock_data_scope data;
  void SetUp() override {
    ASSERT_TRUE(race_gl_ready()) << "the race tests need a display (run them under xvfb-run)";
    if (!rabbithill_race_setup()) GTEST_SKIP() << "the stock data holds no rabbithill";
    autopilot_step = gate_seeking_rider;
  }
  void TearDown() override {
    autopilot_step = [](bike_record*) {};
    race_track_teardown();
    reset_race_state();
  }
};

TEST_F(Rabbithill, TwentyRidersFromTheGateDropThroughTheGates) {
  std::vector<int32_t> kinds(MAX_RIDERS, SLOT_FROM_DEMO);
  const int32_t n = 20;
  for (int32_t s = 0; s < n; ++s) kinds[size_t(s)] = SLOT_ROBOT;
  race_start(kinds.data(), 0, 0, 0, 2, 0);
  ASSERT_STREQ(current_track_dir, "rabbithill");
  ASSERT_GE(start_slot_count, 16);
  ASSERT_TRUE(race_has_gates());

  // Placement: row 1 stands 10 ft behind row 0 along the gate heading; every rider clear of the ground.
  const start_gate_slot& g0 = start_slots[0];
  const dReal* a = dBodyGetPosition(rider_slots[0]->frame_body);
  const dReal* b = dBodyGetPosition(rider_slots[start_slot_count]->frame_body);
  EXPECT_NEAR(b[0] - a[0], std::sin(g0.heading) * 10.0, 1e-2);
  EXPECT_NEAR(b[2] - a[2], std::cos(g0.heading) * 10.0, 1e-2);
  for (int32_t s = 0; s < n; ++s) {
    bike_record* r = rider_slots[s];
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(bike_terrain_contacts(r), 0) << s;
    dJointGroupEmpty(contact_group);
    const dReal* w = dBodyGetPosition(r->rear_wheel_body);
    const float ground = terrain_height_at(current_terrain, float(w[0]), float(w[2]));
    EXPECT_LT(w[1] - r->rear_wheel.wheel_radius - r->rear_wheel.tube_radius - ground, 1.0) << s;
    dVector3 f;
    dBodyVectorToWorld(r->frame_body, 0, 0, -1, f);
    const start_gate_slot& g = start_slots[s % start_slot_count];
    EXPECT_NEAR(f[0], -std::sin(g.heading), 1e-2) << s;
  }
  EXPECT_GE(race_start_tick, 1664);
  EXPECT_LE(race_start_tick, 1920);

  // Nothing moves through a gate and no start gate falls before the drop.
  while (sim_tick <= race_start_tick) race_step();
  for (int32_t s = 0; s < n; ++s) EXPECT_EQ(rider_slots[s]->gates_passed, 0) << s;
  for (int32_t g = 0; g < start_slot_count; ++g) EXPECT_EQ(start_gate_drop[g], 1.0f) << g;
  for (int i = 0; i < 40; ++i) race_step();
  int32_t down = 0;
  for (int32_t g = 0; g < start_slot_count; ++g) down += start_gate_drop[g] == 0.0f;
  EXPECT_GE(down, start_slot_count - 4);  // a gate a rider leans on stays up a little longer

  const int32_t until = race_start_tick + 30 * TICKS_PER_SECOND;
  while (sim_tick < until) race_step();
  int32_t best = 0, through = 0;
  for (int32_t s = 0; s < n; ++s) {
    const bike_record* r = rider_slots[s];
    best = std::max(best, r->gates_passed);
    through += r->gates_passed > 0;
    int32_t last = race_start_tick;
    for (int32_t k = 0; k < r->gates_passed; ++k) {
      const int32_t t = rider_gate_time(r, k);
      if (t < 0) continue;
      EXPECT_GT(t, last) << s << " step " << k;
      last = t;
    }
  }
  std::printf("%d riders through the first gate, the furthest %d steps on\n", through, best);
  EXPECT_GE(through, 10);
  // The running order: more steps first, then the earlier tick, then the lower slot.
  ASSERT_EQ(race_result_count, 20);
  for (int32_t i = 1; i < race_result_count; ++i)
    EXPECT_LT(compare_results(&race_results[i - 1], &race_results[i]), 0) << i;
}

// The player's bike with the setup menus' defaults (arcade physics and the dab assist on), pushed in by the race
// start: left alone it stands at the gate through the wait and after the drop; given throttle it rides away.
TEST_F(Rabbithill, LocalRiderOnTheDefaultSetupStandsAtTheGateAndRidesOnThrottle) {
  ASSERT_EQ(bike_setup_settings.arcade_physics, 1);
  ASSERT_EQ(bike_setup_settings.dab_when_stopped, 1);
  std::vector<int32_t> kinds(MAX_RIDERS, SLOT_FROM_DEMO);
  kinds[0] = SLOT_LOCAL;
  race_start(kinds.data(), 0, 0, 0, 1, 0);
  bike_record* b = rider_slots[0];
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(rider_control[0], CONTROL_LOCAL);
  ASSERT_NE(b->arcade_flags & ARCADE_PHYSICS, 0);
  ASSERT_NE(b->assist_flags & ASSIST_AUTO_DAB, 0);

  auto upright = [b] {
    dVector3 up;
    dBodyVectorToWorld(b->frame_body, 0, 1, 0, up);
    return up[1];
  };
  auto flat_distance = [b](const double from[3]) {
    const dReal* p = dBodyGetPosition(b->frame_body);
    return std::hypot(p[0] - from[0], p[2] - from[2]);
  };
  for (int i = 0; i < 10; ++i) race_step();  // settled on its wheels
  const dReal* p = dBodyGetPosition(b->frame_body);
  const double at_gate[3] = {p[0], p[1], p[2]};
  const int32_t still_until = race_start_tick + 3 * TICKS_PER_SECOND;
  float least_up = 1;
  while (sim_tick < still_until) {
    race_step();
    least_up = std::min(least_up, float(upright()));
  }
  EXPECT_GT(least_up, 0.95f) << "no input: the bike stands at the gate";
  EXPECT_LT(flat_distance(at_gate), 1.0);
  EXPECT_LE(b->fall_timer, 0);

  const int32_t ride_until = sim_tick + 5 * TICKS_PER_SECOND;
  while (sim_tick < ride_until) {
    bike_set_clutch(b, 1);
    bike_set_throttle(b, 0.6f);
    race_step();
    least_up = std::min(least_up, float(upright()));
  }
  EXPECT_GT(flat_distance(at_gate), 100.0) << "part throttle for 5 s rides away from the gate";
  EXPECT_GT(least_up, 0.9f);
  EXPECT_LE(b->fall_timer, 0);
}

}  // namespace
