// The auto pilot's geometry and its tick on a frame body alone: arcs toward targets, circle centres, the position
// along the line, slowing for a rider ahead, the start gate's hold and launch, and a pick into an empty section.
#include <gtest/gtest.h>
#include <ode/ode.h>

#include <cmath>
#include <cstdlib>

#include "autopilot/autopilot_drive.h"
#include "autopilot/autopilot_step.h"
#include "base/array.h"
#include "base/mt_random.h"
#include "bike/bike_record.h"
#include "bike/ode_vec.h"
#include "line_store_fixture.h"
#include "physics/physics_world.h"
#include "race/race_services.h"

namespace {

// A rider record with only its frame body, at (x, 0, z), facing -z, moving at velocity (vx, 0, vz).
struct frame_rider {
  bike_record b = {};
  explicit frame_rider(float x = 0, float z = 0, float vx = 0, float vz = 0) {
    robot_physics_once();
    b.frame_body = dBodyCreate(physics_world);
    dBodySetPosition(b.frame_body, x, 0, z);
    dBodySetLinearVel(b.frame_body, vx, 0, vz);
    b.own_line = array_create(sizeof(line_point));
    b.gate_ticks = array_create(sizeof(int32_t));
    b.stock.gear_ratio[0] = 3, b.stock.gear_ratio[1] = 2;
    b.speed_limited_tick = -1000000;
    b.total_mass = 10;
  }
  ~frame_rider() {
    dBodyDestroy(b.frame_body);
    array_free(&b.own_line);
    array_free(&b.gate_ticks);
  }
  void line(std::initializer_list<line_point> points) {
    for (const line_point& p : points) array_append(&b.own_line, &p);
  }
};

TEST(AutopilotGeometry, TurnRadiusToward) {
  frame_rider r;  // standing still: back axis (0, 0, 1), right (1, 0, 0)
  const velocity_axes m = rider_velocity_axes(&r.b);
  EXPECT_FLOAT_EQ(m.back.z, 1);
  EXPECT_FLOAT_EQ(m.right.x, 1);
  // Offset 0: the target is pushed out to three times its distance.
  EXPECT_FLOAT_EQ(turn_radius_to(&r.b, {10, 0, -10}, 0, m), (30.0f * 30 + 30 * 30) / (2 * 30));
  EXPECT_GT(turn_radius_to(&r.b, {0, 0, -10}, 0, m), 1e7f);  // straight ahead: no turn at all
  EXPECT_EQ(turn_radius_to(&r.b, {3, 0, 5}, 0, m), 10);      // behind, to the right
  EXPECT_EQ(turn_radius_to(&r.b, {-3, 0, 5}, 0, m), -10);
  EXPECT_TRUE(std::isfinite(turn_radius_to(&r.b, {1, 0, -10}, 1e8f, m)));  // upright: a huge current radius
}

TEST(AutopilotGeometry, CircleCentreAndCollinearPoints) {
  const vec3 c = circle_center_xz({0, 5, 10}, {10, 0, 0}, {0, 0, -10});
  EXPECT_NEAR(c.x, 0, 1e-4);
  EXPECT_NEAR(c.z, 0, 1e-4);
  EXPECT_EQ(c.y, 5);
  const vec3 far = circle_center_xz({0, 0, 0}, {0, 0, 10}, {0, 0, 20});
  EXPECT_GT(std::fabs(far.x), 1e6f);  // in a line: far out to the side
}

TEST(AutopilotGeometry, LineProgressIsThePointAheadAndTheShareBehind) {
  frame_rider r(0, -15);  // facing -z at z = -15
  r.line({{0, 0, 0, 20, 0}, {0, 0, -10, 20, 0}, {0, 0, -20, 20, 0}, {0, 0, -30, 20, 0}});
  r.b.target_index = 3;
  EXPECT_FLOAT_EQ(line_progress(&r.b), 2.5f);  // half way from point 1 to point 2
  r.b.target_index = 1;
  EXPECT_FLOAT_EQ(line_progress(&r.b), 1.0f);  // the point before the target already behind
  r.b.target_index = 0;
  EXPECT_FLOAT_EQ(line_progress(&r.b), 0.0f);
  r.b.own_line.count = 0;
  EXPECT_FLOAT_EQ(line_progress(&r.b), 0.0f);
}

// Riders' boxes as the driving step lays them out (4 ft wide, from 4 ft behind to 4 + speed ahead), the own one at
// the origin riding along -z at 20 ft/s: which others' boxes it overlaps.
TEST(AutopilotGeometry, RiderBoxesOverlapAheadAcrossAndInsideButNotBesideOrBeyond) {
  const velocity_axes along = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};   // riding along -z
  const velocity_axes across = {{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}};  // riding along +x
  vec3 own[4];
  box_corners(own, {0, 0, 0}, along, -2, -24, 2, 4);
  struct one_case {
    const char* what;
    vec3 centre;
    const velocity_axes* axes;
    float speed;
    bool overlap;
  };
  const one_case cases[] = {
      {"straight ahead, the same way", {0, 0, -10}, &along, 20, true},
      {"standing ahead, a little aside", {0.5f, 0, -10}, &along, 0, true},  // its box inside the own one
      {"crossing ahead", {-10, 0, -15}, &across, 20, true},
      {"beside, 3 ft over", {3, 0, 0}, &along, 20, true},
      {"beside, 5 ft over", {5, 0, 0}, &along, 20, false},
      {"beyond the reach", {0, 0, -40}, &along, 20, false},
      {"crossing well ahead", {-30, 0, -40}, &across, 20, false},
  };
  for (const one_case& c : cases) {
    vec3 other[4];
    box_corners(other, c.centre, *c.axes, -2, -(4 + c.speed), 2, 4);
    EXPECT_EQ(boxes_overlap(own, other), c.overlap) << c.what;
    EXPECT_EQ(boxes_overlap(other, own), c.overlap) << c.what;
  }
}

// The quick test of far riders never calls apart two boxes that overlap: a table of edges (touching, just clear,
// rotated at a corner, one inside the other, far off every way), then a sweep of positions, headings and speeds
// about the own box, near the origin and far out where the rounding is coarser.
TEST(AutopilotGeometry, FarRidersAreCalledApartOnlyWhereTheirBoxesCannotOverlap) {
  frame_rider me, other;
  auto place = [](frame_rider& r, vec3 at, vec3 vel) {
    dBodySetPosition(r.b.frame_body, at.x, at.y, at.z);
    dBodySetLinearVel(r.b.frame_body, vel.x, vel.y, vel.z);
  };
  // Both boxes as rider_ahead lays them out, with whether the quick test calls them apart.
  struct verdict {
    bool overlap, apart;
  };
  auto judge = [&](vec3 origin, vec3 at, vec3 vel) {
    place(me, origin, {0, 0, -20});
    place(other, origin + at, vel);
    vec3 own[4], box[4];
    const vec3 p = frame_position(&me.b), q = frame_position(&other.b);
    box_corners(own, {p.x, 0, p.z}, rider_velocity_axes(&me.b), -2, -24, 2, 4);
    const float speed = vec3_length(v3(dBodyGetLinearVel(other.b.frame_body)));
    box_corners(box, {q.x, 0, q.z}, rider_velocity_axes(&other.b), -2, -(4 + speed), 2, 4);
    return verdict{boxes_overlap(own, box), rider_box_surely_apart(own, q, v3(dBodyGetLinearVel(other.b.frame_body)))};
  };
  struct one_case {
    const char* what;
    vec3 at, vel;
    bool overlap, apart;
  };
  const float d = 0.70710678f;
  const one_case cases[] = {
      {"side by side, touching", {4, 0, 0}, {0, 0, -20}, true, false},
      {"side by side, just clear", {4.01f, 0, 0}, {0, 0, -20}, false, false},
      {"nose to tail, touching", {0, 0, -28}, {0, 0, -20}, true, false},
      {"standing inside the own box", {0, 0, -10}, {0, 0, 0}, true, false},
      {"the own box inside its long one", {0, 0, 30}, {0, 0, -200}, true, false},
      {"turned 45 degrees at the front corner", {3, 0, -26}, {20 * d, 0, -20 * d}, true, false},
      {"turned 45 degrees, clear of the corner", {6, 0, -30}, {20 * d, 0, 20 * d}, false, false},
      {"climbing straight up, over the own box", {1.5f, 0, 0}, {0, 30, 0}, true, false},
      {"far ahead", {0, 0, -200}, {0, 0, -20}, false, true},
      {"far behind, coming on", {0, 0, 120}, {0, 0, -40}, false, true},
      {"far aside, crossing", {-150, 0, -10}, {30, 0, 0}, false, true},
      {"far off, standing", {60, 0, 60}, {0, 0, 0}, false, true},
      {"nowhere", {NAN, 0, 0}, {0, 0, -20}, false, false},
      {"out of control", {60, 0, 60}, {0, INFINITY, 0}, false, false},
  };
  for (const one_case& c : cases) {
    const verdict v = judge({0, 0, 0}, c.at, c.vel);
    EXPECT_EQ(v.overlap, c.overlap) << c.what;
    EXPECT_EQ(v.apart, c.apart) << c.what;
  }
  for (const vec3 origin : {vec3{0, 0, 0}, vec3{3000.5f, 40, -4000.25f}})
    for (float x = -90; x <= 90; x += 2.25f)
      for (float z = -140; z <= 90; z += 2.5f)
        for (int h = 0; h < 8; ++h)
          for (const float speed : {0.0f, 6.0f, 35.0f, 70.0f}) {
            const float a = float(h) * 0.7853982f + 0.1f;
            const verdict v = judge(origin, {x, 0, z}, {speed * std::sin(a), 0, -speed * std::cos(a)});
            ASSERT_FALSE(v.overlap && v.apart) << x << " " << z << " heading " << h << " at " << speed;
          }
}

TEST(AutopilotGeometry, AStandingRiderCloseAheadStopsTheTarget) {
  sim_tick = 20 * TICKS_PER_SECOND, race_start_tick = 0;
  frame_rider me(0, 0, 0, -20), other(0, -10);
  const velocity_axes m = rider_velocity_axes(&me.b);
  EXPECT_EQ(avoid_rider(&me.b, 1000, m, 20, 30, &other.b), 0);
  frame_rider far_one(0, -58);  // beyond the reach, standing: the target falls early enough to stop behind it
  me.b.lines_in_use[2] = 7;
  EXPECT_FLOAT_EQ(avoid_rider(&me.b, 1000, m, 20, 30, &far_one.b), 10);  // two thirds of the way down to 0
  EXPECT_EQ(me.b.lines_in_use[2], 0);  // this run no longer counts as a test of its lines
  sim_tick = 0;
}

TEST(AutopilotStep, HoldsAtTheGateLaunchesAfterTheReactionAndLeavesPersonalityZeroAlone) {
  make_line_store(1, 1);
  fill_slot(&line_section_slots(0)[0], straight_points(0, -20, 30));
  line_section_slots(0)[0].picked_tick = -1000000;
  frame_rider r(0, 0);
  r.b.personality = 0;
  r.b.throttle = 0.5f;
  sim_tick = 0, race_start_tick = 13 * TICKS_PER_SECOND;
  mt_seed(5);
  autopilot_step_of(&r.b);
  EXPECT_EQ(r.b.throttle, 0.5f);  // not a robot: untouched
  EXPECT_EQ(r.b.own_line.count, 0);

  r.b.personality = 1;  // steady: reacts 0.2 to 0.4 s after the drop
  bool revved = false, launched_early = false;
  for (; sim_tick < race_start_tick; ++sim_tick) {
    autopilot_step_of(&r.b);
    EXPECT_EQ(r.b.clutch, 0) << sim_tick;  // clutch pulled in, brakes on, until the drop
    EXPECT_EQ(r.b.front_brake, 1) << sim_tick;
    revved |= r.b.throttle == 1;
    launched_early |= r.b.clutch > 0;
  }
  EXPECT_TRUE(revved);
  EXPECT_FALSE(launched_early);
  EXPECT_EQ(r.b.next_section, 1);  // section 0's slot was picked on the first tick
  EXPECT_EQ(r.b.lines_in_use[0], line_section_slots(0)[0].serial);
  EXPECT_EQ(r.b.gear, 1);
  int32_t launch = -1;
  for (; sim_tick < race_start_tick + TICKS_PER_SECOND; ++sim_tick) {
    autopilot_step_of(&r.b);
    if (launch < 0 && r.b.front_brake == 0) launch = sim_tick;
  }
  EXPECT_GE(launch, race_start_tick + int32_t(0.2 * TICKS_PER_SECOND));
  EXPECT_LE(launch, race_start_tick + int32_t(0.4 * TICKS_PER_SECOND) + 1);
  EXPECT_EQ(r.b.throttle, 1);
  EXPECT_GT(r.b.clutch, 0);
  sim_tick = race_start_tick = 0;
  free_line_store();
}

// Half a second after the drop a robot launching at 10 ft/s along -z from a row behind: a slower rider in its way
// shuts its throttle and pulls its clutch in; one beside it (a gate over), far enough ahead or as fast leaves the
// launch alone.
TEST(AutopilotStep, ALaunchUpToTheBackOfASlowerRiderInItsWayShutsTheThrottle) {
  struct one_case {
    const char* what;
    float x, z, vz;  // the other rider's place and velocity
    bool held;
  };
  const one_case cases[] = {
      {"standing in its way", 0, -8, 0, true},
      {"slower in its way", 1.5f, -10, -5, true},
      {"a gate over", 3.5f, -8, 0, false},
      {"far ahead", 0, -20, 0, false},
      {"as fast", 0, -8, -10, false},
  };
  for (const one_case& c : cases) {
    SCOPED_TRACE(c.what);
    make_line_store(1, 1);
    fill_slot(&line_section_slots(0)[0], straight_points(0, -20, 30));
    line_section_slots(0)[0].picked_tick = -1000000;
    frame_rider r(0, 0), other(c.x, c.z, 0, c.vz);
    r.b.personality = 1;
    sim_tick = 0, race_start_tick = 13 * TICKS_PER_SECOND;
    mt_seed(5);
    for (; sim_tick < race_start_tick + TICKS_PER_SECOND / 2; ++sim_tick) autopilot_step_of(&r.b);
    dBodySetLinearVel(r.b.frame_body, 0, 0, -10);
    rider_slots[0] = &r.b, rider_slots[1] = &other.b;
    autopilot_step_of(&r.b);
    rider_slots[0] = rider_slots[1] = nullptr;
    EXPECT_EQ(r.b.throttle, c.held ? 0.0f : 1.0f);
    EXPECT_EQ(r.b.clutch == 0, c.held);
    EXPECT_EQ(r.b.front_brake, 0);
    sim_tick = race_start_tick = 0;
    free_line_store();
  }
}

TEST(AutopilotStep, NoLineStandsOnTheBrakesAndAnEmptyStorePicksNothing) {
  make_line_store(1, 1);
  frame_rider r;
  r.b.personality = 2;
  sim_tick = 100 * TICKS_PER_SECOND, race_start_tick = 0;
  autopilot_step_of(&r.b);
  EXPECT_EQ(r.b.own_line.count, 0);
  EXPECT_EQ(r.b.next_section, 0);
  EXPECT_EQ(r.b.throttle, 0);
  EXPECT_EQ(r.b.front_brake, 1);
  EXPECT_EQ(r.b.rear_brake, 1);
  EXPECT_EQ(r.b.sit_dab, 1);
  EXPECT_EQ(r.b.assist_flags & 0x3e, 0x3e);
  sim_tick = 0;
  free_line_store();
}

}  // namespace
