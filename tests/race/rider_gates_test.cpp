// Gate crossings of a whole bike: a gate is passed at the very position where the front wheel its state frame
// carries comes through it, whichever way the bike comes up to the gate.
#include <gtest/gtest.h>

#include <cmath>

#include "bike/bike_bodies.h"
#include "bike/rider_state_frame.h"
#include "race/rider_gates.h"
#include "race_fixture.h"

namespace {

class RiderGates : public FlatRace {
 protected:
  void SetUp() override {
    FlatRace::SetUp();
    if (HasFatalFailure()) return;
    set_lap_lists(3, {0, 1, 2}, {0, 1, 2});
  }
  void TearDown() override { reset_race_state(); }
};

// The state frame's front wheel through gate 0 (at x = 100, z = 256, radius 20, crossed toward +x).
bool frame_wheel_through_first_gate(const bike_record* b) {
  double w[3];
  rider_state_front_wheel_now(b, w);
  const double dx = w[0] - 100, dz = w[2] - 256;
  return dx * dx + dz * dz <= 400 && dx >= 0;
}

TEST_F(RiderGates, PassedWhereTheFramesFrontWheelComesThrough) {
  struct approach {
    const char* name;
    float heading;     // turn about the vertical from the bike's own heading
    float x, z;        // where the frame starts
    float step_x, step_z;  // each tick's move
  };
  const approach cases[] = {
      {"riding up to it head on", -float(M_PI) / 2, 90, 256, 0.05f, 0},
      {"riding up to it backwards", float(M_PI) / 2, 90, 256, 0.05f, 0},
      {"sliding in from beside it, past its line", -float(M_PI) / 2, 99, 286, 0, -0.05f},
      {"riding up to it at a slant, near its edge", -float(M_PI) / 3, 92, 269, 0.04f, 0.02f},
  };
  for (const approach& a : cases) {
    SCOPED_TRACE(a.name);
    bike_record* b = bike_create("cr125", 0, "1", nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(b, nullptr);
    rider_slots[0] = b;
    rider_control[0] = CONTROL_LOCAL;
    bike_rotate(b, 0, 1, 0, a.heading);
    const dReal* p = dBodyGetPosition(b->frame_body);
    bike_translate(b, a.x - float(p[0]), 0, a.z - float(p[2]));
    int32_t expected = -1, passed = -1;
    for (int32_t t = 0; t < 600 && passed < 0; ++t) {
      sim_tick = 1000 + t;
      if (expected < 0 && frame_wheel_through_first_gate(b)) expected = t;
      rider_gates_and_learning(b);
      if (b->gates_passed > 0) passed = t;
      bike_translate(b, a.step_x, 0, a.step_z);
    }
    EXPECT_GT(expected, 0);  // not through where it starts
    EXPECT_EQ(passed, expected);
    rider_slots[0] = nullptr;
    bike_free(b);
  }
}

}  // namespace
