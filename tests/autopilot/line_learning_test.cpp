// Gate crossings with the ticks they record, robots' line slots credited and charged at the switch points, and
// lines learned from the paths of riders without a personality.
#include <gtest/gtest.h>
#include <ode/ode.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "../race/race_fixture.h"
#include "autopilot/autopilot_doors.h"
#include "autopilot/line_learning.h"
#include "autopilot/line_store.h"
#include "base/array.h"
#include "bike/bike_record.h"
#include "line_store_fixture.h"
#include "race/rider_gates.h"

namespace {

// Gates 0..3 in a row along x (100 ft apart, radius 20, crossed toward +x). Steps 0, 1 and 3 are switch points,
// step 2 is timed only; the normal lap runs over the same gates, so the store has 3 + 3 sections.
class GateCrossings : public ::testing::Test {
 protected:
  bike_record* b = nullptr;
  void SetUp() override {
    robot_physics_once();
    reset_race_state();
    autopilot_doors_install();
    set_lap_lists(4, {0, 1, 100002, 3}, {0, 1, 100002, 3});
    make_line_store(3, 3);
    race_laps = 3;
    b = static_cast<bike_record*>(std::calloc(1, sizeof(bike_record)));
    b->frame_body = dBodyCreate(physics_world);
    b->front_wheel_body = dBodyCreate(physics_world);
    b->gate_ticks = array_create(sizeof(int32_t));
    b->path_buffer[0] = array_create(sizeof(line_point));
    b->path_buffer[1] = array_create(sizeof(line_point));
    b->own_line = array_create(sizeof(line_point));
    rider_slots[0] = b;
    rider_control[0] = CONTROL_LOCAL;
    sim_tick = 5000;
  }
  void TearDown() override {
    rider_slots[0] = nullptr;
    dBodyDestroy(b->frame_body);
    dBodyDestroy(b->front_wheel_body);
    for (growable_array* a : {&b->gate_ticks, &b->path_buffer[0], &b->path_buffer[1], &b->own_line}) array_free(a);
    std::free(b);
    free_line_store();
    timing_gates_free();
    reset_race_state();
  }
  // The rider's gate record: ticks of the steps passed (-1 missed); the passed count is their number.
  void passed(const std::vector<int32_t>& ticks) {
    b->gate_ticks.count = 0;
    for (int32_t t : ticks) array_append(&b->gate_ticks, &t);
    b->gates_passed = int32_t(ticks.size());
    b->finished = 0;
  }
  // Front wheel and frame at (x, z) on the gate row (z = 256), moving at speed along +x.
  void at(float x, float dz = 0, float speed = 30) {
    dBodySetPosition(b->front_wheel_body, x, 0, 256 + dz);
    dBodySetPosition(b->frame_body, x, 0, 256 + dz);
    dBodySetLinearVel(b->frame_body, speed, 0, 0);
    // The frame faces +x.
    dMatrix3 r;
    dRFromAxisAndAngle(r, 0, 1, 0, -M_PI / 2);
    dBodySetRotation(b->frame_body, r);
  }
  std::vector<int32_t> ticks() const {
    const int32_t* t = static_cast<const int32_t*>(b->gate_ticks.data);
    return std::vector<int32_t>(t, t + b->gate_ticks.count);
  }
  line_slot& slot(int32_t section, int32_t j = 0) { return line_section_slots(section)[j]; }
  // A robot riding the slot of each section it took (serials in lines_in_use by race section), its own line a
  // straight run along the gate row at 30 ft/s.
  void robot_on_lines() {
    b->personality = 1;
    for (int32_t s = 0; s < 4; ++s) {
      fill_slot(&slot(s), straight_points(0, 0, 3));
      b->lines_in_use[s] = slot(s).serial;
    }
    for (float x = 0; x <= 500; x += 10) {
      const line_point p = {x, 0, 256, 30, 0};
      array_append(&b->own_line, &p);
    }
  }
};

TEST_F(GateCrossings, TicksRecordedForThePassedStep) {
  struct crossing {
    const char* name;
    std::vector<int32_t> before;  // ticks of the steps passed
    float x, dz;                  // where the front wheel is
    int32_t passed_after;
    std::vector<int32_t> ticks_after;
  };
  const crossing cases[] = {
      {"through the next gate", {}, 101, 0, 1, {5000}},
      {"on the line of the gate's side counts as through", {}, 100, 0, 1, {5000}},
      {"beside it, outside the radius", {}, 101, 21, 0, {}},
      {"backwards, on the side it came from", {}, 99, 0, 0, {}},
      {"a missed step then the next", {4000}, 301, 0, 3, {4000, -1, 5000}},
      {"back to the missed step", {4000, -1, 4600}, 201, 0, 2, {4000, 5000, 4600}},
      {"never back to a step that has a tick", {-1, 4200, 4600}, 201, 0, 3, {-1, 4200, 4600}},
      {"not beyond a lap line it has not passed", {4000, 4100, 4200}, 101, 0, 3, {4000, 4100, 4200}},
      {"the step just passed is not passed again", {4000, 4100}, 201, 0, 2, {4000, 4100}},
  };
  for (const crossing& c : cases) {
    SCOPED_TRACE(c.name);
    passed(c.before);
    at(c.x, c.dz);
    rider_gates_and_learning(b);
    EXPECT_EQ(b->gates_passed, c.passed_after);
    EXPECT_EQ(ticks(), c.ticks_after);
  }
  // A rider who stays inside the radius of the gate it went back to does not pass it again: the next tick
  // leaves its record as it is.
  passed({4000, -1, 4600});
  at(201);
  rider_gates_and_learning(b);
  ++sim_tick;
  rider_gates_and_learning(b);
  EXPECT_EQ(ticks(), (std::vector<int32_t>{4000, 5000, 4600}));
  EXPECT_EQ(b->gates_passed, 2);
}

TEST_F(GateCrossings, RobotsSlotsCreditedAtTheSwitchPointOrChargedWithAFailure) {
  struct run {
    const char* name;
    float dz, speed;
    int32_t own_points;     // points of its own line kept (-1 all)
    int32_t touchdown;      // touch-down state at the crossing
    int32_t tests_1, failures_2;  // slot of section 1 (credited), slot of section 2 (charged)
  };
  const run runs[] = {
      {"on its line at its line's speed", 0, 30, -1, 0, 1, 0},
      {"more than 4 feet off its line", 4.5f, 30, -1, 0, 0, 1},
      {"much faster than its line", 0, 33, -1, 0, 0, 1},
      {"its line lost", 0, 30, 0, 0, 0, 1},
      {"a line of one point", 0, 30, 1, 0, 0, 1},
      {"a touch-down on the way", 0, 30, -1, 1, 0, 1},
  };
  for (const run& r : runs) {
    SCOPED_TRACE(r.name);
    free_line_store();
    make_line_store(3, 3);
    b->own_line.count = 0;
    robot_on_lines();
    if (r.own_points >= 0) b->own_line.count = r.own_points;
    b->target_index = 42;
    b->touchdown_state = r.touchdown;
    passed({3000, 3400, 3700});
    at(401, r.dz, r.speed);
    rider_gates_and_learning(b);
    ASSERT_EQ(b->gates_passed, 4);
    EXPECT_EQ(slot(1).tests, r.tests_1);
    EXPECT_EQ(slot(2).failures, r.failures_2);
    if (r.tests_1) {
      // Section 1 runs from step 1 to step 3; its pair time from step 0 to step 3.
      EXPECT_EQ(slot(1).sum_section_ticks, 400);
      EXPECT_EQ(slot(1).sum_pair_ticks, 2000);
      EXPECT_EQ(slot(1).best_section_ticks, 400);
      EXPECT_EQ(slot(1).best_pair_ticks, 2000);
    } else {
      EXPECT_EQ(slot(1).sum_pair_ticks, 0);  // a charge forgets every slot taken: no credit either
    }
    EXPECT_EQ(b->path_buffer[0].count + b->path_buffer[1].count, 0);
  }
  // A missed step inside the section charges the section of the missed step, and nothing is credited.
  free_line_store();
  make_line_store(3, 3);
  b->own_line.count = 0;
  robot_on_lines();
  b->target_index = 42;
  b->touchdown_state = 0;
  passed({3000, -1, 3700});
  at(401);
  rider_gates_and_learning(b);
  EXPECT_EQ(slot(1).failures, 1);
  EXPECT_EQ(slot(1).tests, 0);
  // A replaced slot (another serial) is neither credited nor charged.
  free_line_store();
  make_line_store(3, 3);
  b->own_line.count = 0;
  robot_on_lines();
  b->target_index = 42;
  b->lines_in_use[1] = b->lines_in_use[2] = 999;
  passed({3000, 3400, 3700});
  at(401, 4.5f);
  rider_gates_and_learning(b);
  EXPECT_EQ(slot(1).tests + slot(1).failures + slot(2).tests + slot(2).failures, 0);
}

// Learning: the teacher's path of the section before the one that ends at the switch point.
class Learning : public GateCrossings {
 protected:
  std::vector<line_point> path(float speed = 30) { return straight_points(0, 0, 6, speed); }
  void ride(const std::vector<line_point>& points, int32_t parity) {
    b->path_buffer[parity].count = 0;
    for (const line_point& p : points) array_append(&b->path_buffer[parity], &p);
  }
  // The teacher passes step 3 (closing race section 2) straight on, having ridden section 1 (parity 1).
  void pass_step_3(const std::vector<int32_t>& before = {3000, 3400, 3700}) {
    passed(before);
    at(401);
    rider_gates_and_learning(b);
  }
};

TEST_F(Learning, ACleanSectionBecomesALineOneSectionLate) {
  ride(path(), 1);
  ride(straight_points(50, 0, 4), 0);  // section 2's path so far: kept for the next switch point
  pass_step_3();
  const line_slot& l = slot(1);
  ASSERT_EQ(l.point_count, 6);
  EXPECT_EQ(l.section_ticks, 400);
  EXPECT_EQ(l.pair_ticks, 2000);
  EXPECT_EQ(l.tests, 0);
  EXPECT_EQ(l.best_pair_ticks, LINE_TIME_NONE);
  EXPECT_EQ(l.serial, line_serial_counter);
  EXPECT_EQ(b->path_buffer[1].count, 0);
  EXPECT_EQ(b->path_buffer[0].count, 4);

  // The same samples again are a duplicate; a path that differs by more than 1/16 ft is not.
  ride(path(), 1);
  pass_step_3();
  EXPECT_EQ(line_section_used(line_section_slots(1)), 1);
  std::vector<line_point> moved = path();
  moved[3].x += 0.1f;
  ride(moved, 1);
  pass_step_3();
  EXPECT_EQ(line_section_used(line_section_slots(1)), 2);
}

TEST_F(Learning, NothingLearnedWhenSpoiledSkippedOrTooSlow) {
  // A touch-down in the section: canceled, the store unchanged and the spoiled bit cleared.
  ride(path(), 1);
  b->path_spoiled = 2;
  pass_step_3();
  EXPECT_EQ(line_section_used(line_section_slots(1)), 0);
  EXPECT_EQ(b->path_spoiled, 0);
  EXPECT_EQ(b->path_buffer[1].count, 0);
  // A missed step among the section's steps: nothing learned.
  ride(path(), 1);
  pass_step_3({-1, 3400, 3700});
  EXPECT_EQ(line_section_used(line_section_slots(1)), 0);
  // Came back to a missed gate (offset not 0): both paths dropped.
  ride(path(), 1);
  ride(path(), 0);
  passed({3000, -1, 3700, 3800});
  at(201);
  rider_gates_and_learning(b);
  EXPECT_EQ(b->path_buffer[0].count + b->path_buffer[1].count, 0);
  EXPECT_EQ(line_section_used(line_section_slots(0)) + line_section_used(line_section_slots(1)), 0);
  // The first switch point of the race learns nothing.
  ride(path(), 1);
  passed({});
  at(101);
  rider_gates_and_learning(b);
  for (int32_t s = 0; s < 6; ++s) EXPECT_EQ(line_section_used(line_section_slots(s)), 0);

  // A full section: the eviction choice's victim must cost at least 5/4 of the new pair time (2000 ticks).
  for (int32_t j = 0; j < LINE_SLOTS; ++j) {
    fill_slot(&slot(1, j), straight_points(float(j) * 10, 100, 4));
    slot(1, j).tests = 10;
    slot(1, j).sum_pair_ticks = 10 * 2000;  // tested at 2000 a run: cost 2000 < 2500
  }
  ride(path(), 1);
  pass_step_3();
  for (int32_t j = 0; j < LINE_SLOTS; ++j) EXPECT_EQ(slot(1, j).point_count, 4) << j;
  // An untested slot learned with pair_ticks 1600 costs 2000, below 2000 x 5 / 4: kept; one learned with 2000
  // costs 2500, the eviction choice's victim, and is replaced.
  slot(1, 7).tests = 0;
  slot(1, 7).pair_ticks = 1600;
  ride(path(), 1);
  pass_step_3();
  EXPECT_EQ(slot(1, 7).point_count, 4);
  slot(1, 7).pair_ticks = 2000;
  ride(path(), 1);
  pass_step_3();
  EXPECT_EQ(slot(1, 7).point_count, 6);
  EXPECT_EQ(slot(1, 7).pair_ticks, 2000);
}

TEST_F(Learning, PathSampledEveryThirtyTwoTicksIntoTheBufferOfTheSectionsParity) {
  passed({3000, 3400});  // race section 2 (steps 0 and 1 are switch points)
  at(250, 0, 30);
  for (sim_tick = 6400; sim_tick < 6400 + 64; ++sim_tick) rider_gates_and_learning(b);
  ASSERT_EQ(b->path_buffer[0].count, 2);
  const line_point& p = array_get<line_point>(&b->path_buffer[0], 0);
  EXPECT_FLOAT_EQ(p.x, 250);
  EXPECT_FLOAT_EQ(p.speed, -30);  // no wheel touches: airborne
  b->front_wheel.contact.depth = 0.1f;
  sim_tick = 6400 + 64;
  rider_gates_and_learning(b);
  EXPECT_FLOAT_EQ(array_get<line_point>(&b->path_buffer[0], 2).speed, 30);
  // Robots take no samples.
  b->personality = 1;
  sim_tick += 32;
  rider_gates_and_learning(b);
  EXPECT_EQ(b->path_buffer[0].count, 3);
}

TEST_F(GateCrossings, FinishedRobotFadesTheRestOfItsLine) {
  b->personality = 1;
  for (float x = 0; x < 100; x += 10) {
    const line_point p = {x, 0, 256, 40, 0};
    array_append(&b->own_line, &p);
  }
  at(35);
  b->target_index = 5;
  robot_finished_of(b);
  EXPECT_FLOAT_EQ(array_get<line_point>(&b->own_line, 3).speed, 40);  // behind: as it was
  EXPECT_FLOAT_EQ(array_get<line_point>(&b->own_line, 4).speed, 40);  // the first point ahead: full speed
  EXPECT_FLOAT_EQ(array_get<line_point>(&b->own_line, 9).speed, 40 * (0.25f + 0.75f / 6));
}

}  // namespace
