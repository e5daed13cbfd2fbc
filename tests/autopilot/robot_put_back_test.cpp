// Robots that stand stuck, on ground made in memory: laid on the side at a standstill, resting on the frame on a
// ridge with the driven wheel clear of the ground, and cornered behind a wall from their line; each rides on along
// its line within 10 s. And where a put-back places a robot: clear of a rider on its line, never past its next gate.
#include <gtest/gtest.h>
#include <ode/ode.h>

#include <algorithm>
#include <cmath>

#include "autopilot/autopilot_doors.h"
#include "autopilot/autopilot_drive.h"
#include "autopilot/line_store.h"
#include "autopilot/robot_put_back.h"
#include "base/array.h"
#include "bike/ride_harness.h"

namespace {

constexpr int32_t RIDE_FROM = 10 * TICKS_PER_SECOND;  // the clock when a fixture starts: the launch long past

// The longest time the frame went without moving 5 ft from where it last stood, in ticks.
struct standstill {
  float x = 0, z = 0;
  int32_t since = 0, longest = 0;
  void start(const bike_record* b) {
    const dReal* p = dBodyGetPosition(b->frame_body);
    x = float(p[0]), z = float(p[2]), since = sim_tick;
  }
  void tick(const bike_record* b) {
    const dReal* p = dBodyGetPosition(b->frame_body);
    if (std::hypot(float(p[0]) - x, float(p[2]) - z) > 5) start(b);
    longest = std::max(longest, sim_tick - since);
  }
};

float up_y(const bike_record* b) {
  dVector3 up;
  dBodyVectorToWorld(b->frame_body, 0, 1, 0, up);
  return float(up[1]);
}

class RobotPutBack : public ride_test {
 protected:
  void SetUp() override {
    ride_test::SetUp();
    autopilot_doors_install();
    ASSERT_EQ(line_store, nullptr);  // no picks: the robot follows the line it is given
    sim_tick = RIDE_FROM;
    race_start_tick = 0;
  }
  void TearDown() override {
    rider_control[0] = CONTROL_LOCAL;
    sim_tick = 0;
    ride_test::TearDown();
  }
  // Ground with heights h (vertex x, z at x, z ft) in place of the flat ground, and the bike placed on it again.
  void ground(float (*h)(int, int)) {
    rider_slots[0] = nullptr;
    bike.reset();
    terrain = make_test_terrain(9, 1.0f, h);
    current_terrain = terrain.get();
    bike = place_bike(0, start.x, start.z, start.heading);
  }
  // Makes the bike a robot whose line runs from (x, z) along -z at 20 ft/s, 5 ft between points.
  void robot_on_line(float x, float z) {
    bike_record* b = bike.get();
    b->personality = 1;
    rider_control[0] = CONTROL_ROBOT;
    b->own_line.count = 0;
    for (int32_t i = 0; i < 120; ++i) {
      const float pz = z - 5.0f * float(i);
      const line_point p = {x, terrain_height_at(current_terrain, x, pz) + 2, pz, 20, 0};
      array_append(&b->own_line, &p);
    }
    b->target_index = 1;
    b->next_section = 1;
    b->last_advance_tick = sim_tick;
  }
  // Rides the robot for seconds; its longest standstill.
  int32_t ride_robot(int32_t seconds) {
    standstill s;
    s.start(bike.get());
    for (int32_t i = 0; i < seconds * TICKS_PER_SECOND; ++i) {
      race_step();
      s.tick(bike.get());
    }
    return s.longest;
  }
  float frame_x() const { return float(dBodyGetPosition(bike->frame_body)[0]); }
  float frame_z() const { return float(dBodyGetPosition(bike->frame_body)[2]); }
};

// A ridge across the way, 3 ft high, flat on top from z = 703 to 704 and 3 ft wide at its foot: it fits between
// the wheels of a bike placed at z = 700, whose frame stands at z = 703.6.
float ridge(int, int z) { return z == 703 || z == 704 ? 3.0f : 0.0f; }
// A corner of walls 12 ft high: one along z from x = 521 to 525, one across from z = 599 to 603 left of it.
float walls(int x, int z) {
  const bool along = x >= 522 && x <= 524, across = z >= 600 && z <= 602 && x <= 524;
  return along || across ? 12.0f : 0.0f;
}

TEST_F(RobotPutBack, ABikeLaidOnItsSideRidesOnWithinTenSeconds) {
  bike_record* b = bike.get();
  bike_reset(b);
  bike_rotate(b, 0, 0, 1, 1.35f);  // laid over to the left, no crash
  bike_translate(b, start.x, terrain_height_at(current_terrain, start.x, start.z), start.z);
  while (bike_terrain_contacts(b)) {
    dJointGroupEmpty(contact_group);
    bike_translate(b, 0, 0.25f, 0);
  }
  dJointGroupEmpty(contact_group);
  robot_on_line(start.x, start.z - 5);
  for (int32_t i = 0; i < TICKS_PER_SECOND; ++i) race_step();  // it settles on its side
  ASSERT_LT(up_y(b), 0.5f);
  ASSERT_EQ(b->fall_timer, 0);
  EXPECT_LE(ride_robot(30), 10 * TICKS_PER_SECOND);
  EXPECT_GT(up_y(b), 0.8f);
  EXPECT_LT(frame_z(), start.z - 100);  // well on along its line
  EXPECT_NEAR(frame_x(), start.x, 10);
}

// It tips forward onto its front wheel and rests there, the driven wheel in the air.
TEST_F(RobotPutBack, ABikeRestingOnItsFrameWithTheRearWheelClearRidesOnWithinTenSeconds) {
  ground(ridge);
  bike_record* b = bike.get();
  for (int32_t i = 0; i < 2 * TICKS_PER_SECOND; ++i) race_step();  // it settles on the ridge, standing
  ASSERT_EQ(b->rear_wheel.contact.depth, 0);
  ASSERT_GT(float(dBodyGetPosition(b->frame_body)[1]), 3.0f);  // up on the ridge
  robot_on_line(start.x, start.z - 5);
  EXPECT_LE(ride_robot(30), 10 * TICKS_PER_SECOND);
  EXPECT_LT(frame_z(), start.z - 100);
}

TEST_F(RobotPutBack, ARobotCorneredBehindAWallFromItsLineRidesOnAlongItWithinTenSeconds) {
  ground(walls);
  robot_on_line(start.x + 23, start.z);  // the line runs beyond the wall, 23 ft to the right, and on past the corner
  EXPECT_LE(ride_robot(30), 10 * TICKS_PER_SECOND);
  EXPECT_GT(frame_x(), 524);  // on the line's side of the wall
  EXPECT_LT(frame_z(), 550);  // past the corner
}

// A fallen robot put back on its line, which starts where it lies (line points every 5 ft along -z from z = 700,
// the frame at 703.6): ahead, on the first point more than 10 ft from the frame (the stretch it stood stuck in
// would hold it again), and not where the line flies; with another rider on its line 14 ft ahead, on the first
// point 8 ft clear of that rider; with a gate in between whose reach ends short of those points, on the nearest
// point instead, so the gate can still be passed. It stands, rider on; its lines and crash count stay.
TEST_F(RobotPutBack, PutBackOutOfItsTrapClearOfARiderOnTheLineAndNeverPastTheNextGate) {
  struct one_case {
    const char* what;
    bool rider, gate, flying;  // a rider at z = 686; a gate at z = 683; the line flying at z = 690 and 685
    float z;                   // where the bike stands along its line
  };
  for (const one_case c : {one_case{"alone", false, false, false, 690}, one_case{"flying", false, false, true, 680},
                           one_case{"a rider ahead", true, false, false, 680},
                           one_case{"a rider ahead and a gate", true, true, false, 700}}) {
    SCOPED_TRACE(c.what);
    bike = place_bike(0, start.x, start.z, start.heading);
    bike_record* b = bike.get();
    extra_bikes.clear();
    if (c.rider) extra_bikes.push_back(place_bike(1, start.x, 686, 0));
    robot_on_line(start.x, 700);
    if (c.flying)
      for (int32_t i : {2, 3}) array_get<line_point>(&b->own_line, i).speed = -20;
    bike_crash(b);
    b->gates_passed = 0;
    b->crash_count = 3;
    timing_gate gate = {{start.x, 0, 683}, {0, 0, -1}, 2, 0};
    int32_t sequence[1] = {0};
    if (c.gate) timing_gate_table = &gate, timing_gate_count = 1, gate_sequence = sequence;
    if (c.gate) first_lap_steps = normal_lap_steps = 1;
    ASSERT_TRUE(robot_put_back(b));
    timing_gate_table = nullptr, gate_sequence = nullptr;
    timing_gate_count = first_lap_steps = normal_lap_steps = 0;

    // The bike's own origin (its build pose's zero) stands on the point, the frame 3.6 ft behind it.
    EXPECT_NEAR(frame_z() - 3.6f, c.z, 0.01);
    EXPECT_NEAR(frame_x(), start.x, 0.01);
    EXPECT_GT(up_y(b), 0.999f);
    EXPECT_EQ(b->fall_timer, 0);
    EXPECT_EQ(dJointGetBody(b->rider_joint, 0), b->rider_body);
    EXPECT_EQ(b->crash_count, 3);
    EXPECT_EQ(b->own_line.count, 120);
    EXPECT_EQ(b->target_index, int32_t(std::lround((700 - c.z) / 5)) + 1);
    EXPECT_EQ(b->recovery_state, 0);
    EXPECT_EQ(b->last_advance_tick, sim_tick);
    EXPECT_FALSE(bike_terrain_contacts(b) & ~6);  // only the wheels may touch
    dJointGroupEmpty(contact_group);
    rider_slots[1] = nullptr;
  }
}

}  // namespace
