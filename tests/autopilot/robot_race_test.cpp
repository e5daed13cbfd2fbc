// Robots racing on the stock track "rabbithill" from a hand-made lines file (a smooth path through the gates, one
// slot per section), headless: they leave the gate after the drop, follow their lines, recover when knocked off them
// and finish their laps, never stuck and never with a number that is not finite.
#include <gtest/gtest.h>
#include <ode/ode.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "autopilot/autopilot_doors.h"
#include "autopilot/autopilot_services.h"
#include "autopilot/autopilot_step.h"
#include "autopilot/robot_gates.h"
#include "autopilot/route_plans.h"
#include "autopilot/line_store.h"
#include "line_store_fixture.h"
#include "base/array.h"
#include "base/data_folders.h"
#include "base/file_index.h"
#include "base/mt_random.h"
#include "base/stream.h"
#include "bike/bike_bodies.h"
#include "bike/bike_record.h"
#include "bike/dirt_spray.h"
#include "bike/rider_state_frame.h"
#include "race/demo_files.h"
#include "support/demo_doors_reset.h"
#include "support/rabbithill_race.h"
#include "support/stock_data_scope.h"
#include "graphics/gl_probe.h"
#include "platform/quav_gl_window.h"
#include "race/race_services.h"
#include "race/race_start.h"
#include "race/race_state.h"
#include "scene/scene_services.h"
#include "race/race_step.h"
#include "race/race_timing.h"
#include "race/race_workers.h"
#include "physics/physics_world.h"
#include "shell/shell_services.h"
#include "terrain/ground_settings.h"
#include "track/trackside_cameras.h"
#include "support/child_process.h"
#include "terrain/terrain.h"
#include "terrain/terrain_files.h"
#include "terrain/terrain_height.h"
#include "track/timing_gates.h"
#include "track/track_list.h"
#include "track/track_load.h"

namespace {

// The GL window the bikes upload their number plates in, for the suite; destroyed before the program ends.
quav_window*& robot_window() {
  static quav_window* window = nullptr;
  return window;
}

struct waypoint {
  float x, z;
};

// Catmull-Rom between b and c, with a before and d after.
waypoint spline(waypoint a, waypoint b, waypoint c, waypoint d, float t) {
  auto f = [t](float p0, float p1, float p2, float p3) {
    return 0.5f * (2 * p1 + (p2 - p0) * t + (2 * p0 - 5 * p1 + 4 * p2 - p3) * t * t +
                   (3 * p1 - p0 - 3 * p2 + p3) * t * t * t);
  };
  return {f(a.x, b.x, c.x, d.x), f(a.z, b.z, c.z, d.z)};
}

// A lines file for the loaded track: one slot per section along a spline through the start and the gates in step
// order, points 0.25 s apart at speed.
std::string hand_made_lines(float speed) {
  std::vector<waypoint> w;
  std::vector<int32_t> switch_at;  // waypoint index of each switch point in race order
  const start_gate_slot& s0 = start_slots[0];
  w.push_back({s0.x - 20 * std::sin(s0.heading), s0.z - 20 * std::cos(s0.heading)});
  w.push_back({s0.x, s0.z});
  const int32_t steps = first_lap_steps + 2 * normal_lap_steps + 2;
  for (int32_t k = 0; k < steps; ++k) {
    const timing_gate& g = timing_gate_table[step_gate(k)];
    w.push_back({g.position[0], g.position[2]});
    if (step_is_switch_point(k)) switch_at.push_back(int32_t(w.size()) - 1);
  }
  // Samples with the waypoint segment they lie on.
  std::vector<line_point> samples;
  std::vector<int32_t> segment_of;
  const float spacing = speed * 0.25f;
  for (size_t i = 1; i + 2 < w.size(); ++i) {
    const float len = std::hypot(w[i + 1].x - w[i].x, w[i + 1].z - w[i].z);
    const int32_t n = std::max(1, int32_t(std::lround(len / spacing)));
    for (int32_t j = 0; j < n; ++j) {
      const waypoint p = spline(w[i - 1], w[i], w[i + 1], w[i + 2], float(j) / float(n));
      samples.push_back({p.x, terrain_height_at(current_terrain, p.x, p.z) + 2, p.z, speed, 0});
      segment_of.push_back(int32_t(i));
    }
  }
  const int32_t sections = first_lap_sections + normal_lap_sections;
  std::string text = "ct03 " + std::to_string(sections) + "\n";
  char line[160];
  for (int32_t c = 0; c < sections; ++c) {
    const int32_t from = c == 0 ? 1 : switch_at[size_t(c - 1)], to = switch_at[size_t(c)];
    std::vector<line_point> part;
    for (size_t i = 0; i < samples.size(); ++i)
      if (segment_of[i] >= from && segment_of[i] < to) part.push_back(samples[i]);
    text += "1\n" + std::to_string(part.size()) + " 1000 2000 0 1000000 1000000 0 0 0\n";
    for (const line_point& p : part) {
      std::snprintf(line, sizeof line, "[%f %f %f] %f %f\n", double(p.x), double(p.y), double(p.z),
                    double(p.speed), double(p.lean));
      text += line;
    }
  }
  return text;
}

bool finite_controls(const bike_record* b) {
  const float v[] = {b->throttle, b->clutch, b->front_brake, b->rear_brake, b->steer, b->sit_dab};
  for (float x : v)
    if (!std::isfinite(x)) return false;
  const dReal* p = dBodyGetPosition(b->frame_body);
  const dReal* q = dBodyGetLinearVel(b->frame_body);
  return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]) && std::isfinite(q[0]) &&
         std::isfinite(q[1]) && std::isfinite(q[2]);
}

class RobotRace : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    quav_window* w = quav_gl_window_create("Tarvex robot test", 64, 64, 24, 0, 16, 0, 0);
    if (w && !quav_frame_begin(w)) {
      quav_gl_window_destroy(w);
      w = nullptr;
    }
    if (w) gl_probe();
    robot_window() = w;
  }
  static void TearDownTestSuite() {
    if (!robot_window()) return;
    quav_frame_end(robot_window());
    quav_gl_window_destroy(robot_window());
    robot_window() = nullptr;
  }
  stock_data_scope data;
  const char* folders[1] = {"rabbithill"};
  const char* names[1] = {"Rabbit Hill"};
  void SetUp() override {
    ASSERT_NE(robot_window(), nullptr) << "the robot race tests need a display (run them under xvfb-run)";
    robot_physics_once();
    sim_tick = 0;
    net_client.socket = -1;
    current_terrain = &terrain_instance;
    render_texture = 0;
    track_list = {folders, names, 1, 0};
    autopilot_doors_install();
    current_track_dir = "rabbithill";
    ASSERT_EQ(track_load(), 1) << "the stock data holds no rabbithill";
  }
  void TearDown() override {
    race_set_worker_threads(0);
    demo_doors_reset();  // the recorded race installs the real ones
    race_track_teardown();
  }
  void write_lines(int32_t kind, float speed) {
    std::filesystem::create_directories(data.user_file("rabbithill"));
    std::ofstream(data.user_file("rabbithill/") + lines_file_names[kind]) << hand_made_lines(speed);
    file_index_forget();
  }
};

TEST_F(RobotRace, RobotsOfEverySkillLeaveAfterTheDropFollowTheirLinesAndFinish) {
  ASSERT_TRUE(race_has_gates());
  struct skill {
    int32_t kind;
    float speed;
    int32_t number;  // one robot of each personality: charger, steady, cruiser
  };
  for (const skill sk : {skill{0, 22, 20}, skill{1, 28, 40}, skill{2, 34, 80}}) {
    SCOPED_TRACE("lines kind " + std::to_string(sk.kind));
    write_lines(sk.kind, sk.speed);
    std::vector<int32_t> kinds(MAX_RIDERS, SLOT_FROM_DEMO);
    kinds[0] = SLOT_ROBOT_NUMBER + sk.number;
    race_start(kinds.data(), 0, 0, 0, 1, sk.kind);
    ASSERT_EQ(line_section_used(line_section_slots(0)), 1);
    ASSERT_NE(rider_slots[0], nullptr);
    EXPECT_EQ(rider_slots[0]->personality, sk.number < 40 ? 2 : sk.number < 60 ? 1 : 3);

    float start_pos[1][3];
    for (int32_t s = 0; s < 1; ++s)
      for (int k = 0; k < 3; ++k) start_pos[s][k] = float(dBodyGetPosition(rider_slots[s]->frame_body)[k]);
    float last_pos[1][3];
    std::memcpy(last_pos, start_pos, sizeof last_pos);
    int32_t last_moved[1] = {};
    int32_t max_still[1] = {};
    bool knocked = false;
    int32_t knocked_at = 0, sections_before_knock = 0;
    const int32_t limit = race_start_tick + 600 * TICKS_PER_SECOND;
    bool all_done = false;
    while (sim_tick < limit && !all_done) {
      race_step();
      all_done = true;
      for (int32_t s = 0; s < 1; ++s) {
        bike_record* b = rider_slots[s];
        ASSERT_TRUE(finite_controls(b)) << "slot " << s << " tick " << sim_tick;
        if (sim_tick < race_start_tick) {  // held at the gate
          const dReal* p = dBodyGetPosition(b->frame_body);
          ASSERT_LT(std::hypot(p[0] - start_pos[s][0], p[2] - start_pos[s][2]), 3.0) << "slot " << s;
        }
        if (b->finished) continue;
        all_done = false;
        const dReal* p = dBodyGetPosition(b->frame_body);
        if (std::hypot(p[0] - last_pos[s][0], p[2] - last_pos[s][2]) > 5) {
          for (int k = 0; k < 3; ++k) last_pos[s][k] = float(p[k]);
          last_moved[s] = sim_tick;
        }
        if (sim_tick > race_start_tick + TICKS_PER_SECOND)
          max_still[s] = std::max(max_still[s], sim_tick - std::max(last_moved[s], race_start_tick + 128));
      }
      // One robot is knocked 25 ft off its line half-way through the lap.
      bike_record* k = rider_slots[0];
      if (!knocked && k->gates_passed >= first_lap_steps / 2) {
        knocked = true;
        knocked_at = sim_tick;
        sections_before_knock = k->next_section;
        const dReal* v = dBodyGetLinearVel(k->frame_body);
        const double len = std::hypot(v[0], v[2]);
        bike_translate(k, float(-v[2] / len * 25), 2, float(v[0] / len * 25));
        for (int32_t s = 0; s < 1; ++s) last_moved[s] = std::max(last_moved[s], sim_tick);
      }
    }
    for (int32_t s = 0; s < 1; ++s) {
      bike_record* b = rider_slots[s];
      EXPECT_TRUE(b->finished) << "slot " << s << " passed " << b->gates_passed << " of " << first_lap_steps << " by " << (sim_tick - race_start_tick) / TICKS_PER_SECOND << " s at " << dBodyGetPosition(b->frame_body)[0] << " " << dBodyGetPosition(b->frame_body)[2] << " ns " << b->next_section << " rec " << b->recovery_state << " ti " << b->target_index << "/" << b->own_line.count;
      // Never stuck: a robot that crashes where the hand-made line meets a jump too slowly and stands high-centred
      // is put back on its line.
      EXPECT_LE(max_still[s], 10 * TICKS_PER_SECOND) << "slot " << s;
      EXPECT_GE(b->next_section, first_lap_sections) << "slot " << s;  // a line picked for every section
      // Left the gate only after the drop: the first step passed after race_start_tick.
      EXPECT_GT(rider_gate_time(b, 0), race_start_tick) << "slot " << s;
    }
    EXPECT_TRUE(knocked);
    EXPECT_GT(rider_slots[0]->next_section, sections_before_knock);
    EXPECT_GT(sim_tick, knocked_at);
  }
}

}  // namespace

namespace {

TEST_F(RobotRace, PracticeMakesEveryRobotATesterAndNumbersPastTheRosterWrap) {
  std::vector<int32_t> kinds(MAX_RIDERS, SLOT_FROM_DEMO);
  for (int32_t s = 0; s < 82; ++s) kinds[size_t(s)] = SLOT_ROBOT;
  kinds[82] = SLOT_ROBOT_NUMBER + 100;  // no roster row has it: the next robot, with "100" on its plate
  practice_mode = 1;
  race_start(kinds.data(), 0, 0, 0, 1, 0);
  practice_mode = 0;
  for (int32_t s = 0; s <= 82; ++s) {
    ASSERT_NE(rider_slots[s], nullptr) << s;
    EXPECT_EQ(rider_slots[s]->personality, 4) << s;
  }
  EXPECT_STREQ(rider_slots[82]->number, "100");
  EXPECT_STREQ(rider_slots[80]->number, rider_slots[0]->number);  // the 81st robot wraps to the lineup's start
}

}  // namespace

namespace {

// The stock lines of every skill read back whole on the stock track: the header names the track's sections;
// sections 0 and 1 hold a line from every start gate (they leave the gates side by side and ease into the lanes of
// the lap), every later section one line per lane; the points where the ground drops away under a rider at the
// line's speed are marked airborne; each line starts where a line of the section before ended, and
// the novices ride slower than the experts.
TEST_F(RobotRace, StockLinesOfEverySkillFromEveryStartGateIntoTheLanes) {
  ASSERT_TRUE(race_has_gates());
  ASSERT_GT(line_store_sections(), 2);
  ASSERT_GT(start_slot_count, 1);
  float mean_speed[LINES_KINDS] = {};
  for (int32_t kind = 0; kind < LINES_KINDS; ++kind) {
    SCOPED_TRACE(lines_file_names[kind]);
    line_store_save_and_empty_store(-1);
    line_store_read_file(kind);
    double sum = 0;
    int32_t points = 0, flying_pairs = 0;
    const int32_t lanes = line_section_used(line_section_slots(2));
    EXPECT_GT(lanes, 1);
    for (int32_t s = 0; s < line_store_sections(); ++s) {
      const line_slot* slots = line_section_slots(s);
      const int32_t used = line_section_used(slots);
      ASSERT_EQ(used, s < 2 ? start_slot_count : lanes) << "section " << s;
      for (int32_t j = 0; j < used; ++j) {
        const line_slot& l = slots[j];
        ASSERT_GE(l.point_count, 2) << "section " << s;
        EXPECT_GT(l.section_ticks, 0) << "section " << s;
        EXPECT_GT(l.pair_ticks, l.section_ticks) << "section " << s;
        float gap = 1e9f;  // from the start gate, or from the nearest end of a line of the section before
        if (s == 0) {
          gap = std::hypot(l.points[0].x - start_slots[j].x, l.points[0].z - start_slots[j].z);
        } else {
          const line_slot* before = line_section_slots(s - 1);
          for (int32_t k = 0; k < LINE_SLOTS; ++k) {
            if (before[k].point_count <= 0) continue;
            const line_point& e = before[k].points[before[k].point_count - 1];
            gap = std::min(gap, std::hypot(e.x - l.points[0].x, e.z - l.points[0].z));
          }
        }
        EXPECT_LT(gap, 0.01) << "section " << s << " line " << j;
        for (int32_t i = 0; i < l.point_count; ++i) {
          const line_point& p = l.points[i];
          EXPECT_NEAR(p.y, terrain_height_at(current_terrain, p.x, p.z) + 2, 0.5) << "section " << s << " point " << i;
          ASSERT_NE(p.speed, 0) << "section " << s << " point " << i;  // negative: flying
          sum += std::fabs(p.speed);
          ++points;
          if (i > 0 && p.speed < 0 && l.points[i - 1].speed < 0) ++flying_pairs;
        }
        if (s == 0) {
          EXPECT_GT(l.points[0].speed, 0) << "line " << j;  // every start on the ground
        }
      }
    }
    // The start lines end more than 3 ft apart, so a robot's pick never counts as another's.
    const line_slot* starts = line_section_slots(0);
    for (int32_t j = 1; j < start_slot_count; ++j) {
      const line_point &a = starts[j - 1].points[starts[j - 1].point_count - 1], &b = starts[j].points[starts[j].point_count - 1];
      EXPECT_GT(std::hypot(a.x - b.x, a.z - b.z), 3.0) << j;
    }
    // The jumps of the lap are flown: two airborne points in a row are what the robots see a jump coming by.
    EXPECT_GE(flying_pairs, lanes);
    mean_speed[kind] = float(sum / points);
  }
  EXPECT_LT(mean_speed[0], mean_speed[1]);
  EXPECT_LT(mean_speed[1], mean_speed[2]);
  line_store_save_and_empty_store(-1);
}

// A robot of each skill races on the stock lines alone, from the archive: it leaves after the drop and passes the
// first gates of the lap, never stuck on the way.
TEST_F(RobotRace, RobotsOfEverySkillRaceOnTheStockLines) {
  ASSERT_TRUE(race_has_gates());
  for (int32_t kind = 0; kind < LINES_KINDS; ++kind) {
    SCOPED_TRACE(lines_file_names[kind]);
    std::vector<int32_t> kinds(MAX_RIDERS, SLOT_FROM_DEMO);
    kinds[0] = SLOT_ROBOT_NUMBER + 40;
    race_start(kinds.data(), 0, 0, 0, 1, kind);
    ASSERT_EQ(line_section_used(line_section_slots(0)), start_slot_count);
    bike_record* b = rider_slots[0];
    ASSERT_NE(b, nullptr);
    const int32_t wanted = std::min(first_lap_steps, 6);
    const int32_t limit = race_start_tick + 90 * TICKS_PER_SECOND;
    int32_t last_pass = race_start_tick, passed = 0, longest_wait = 0;
    while (sim_tick < limit && b->gates_passed < wanted) {
      race_step();
      ASSERT_TRUE(finite_controls(b)) << "tick " << sim_tick;
      if (b->gates_passed > passed) {
        passed = b->gates_passed;
        last_pass = sim_tick;
      }
      longest_wait = std::max(longest_wait, sim_tick - last_pass);
    }
    EXPECT_GE(b->gates_passed, wanted) << "by " << (sim_tick - race_start_tick) / TICKS_PER_SECOND << " s at "
                                       << dBodyGetPosition(b->frame_body)[0] << " "
                                       << dBodyGetPosition(b->frame_body)[2];
    EXPECT_GT(rider_gate_time(b, 0), race_start_tick);
    EXPECT_LT(longest_wait, 30 * TICKS_PER_SECOND);
    bike_free(rider_slots[0]);
    rider_slots[0] = nullptr;
  }
}

}  // namespace

namespace {

// The route plans on the stock lines: never tested, no plan names a line; once every line counts 5 clean tests,
// each plan names a line of every section, and the stock lines chain round the whole lap.
TEST_F(RobotRace, RoutePlansOnTheStockLines) {
  line_store_save_and_empty_store(-1);
  line_store_read_file(1);
  const int32_t sections = line_store_sections();
  ASSERT_GT(sections, 1);
  build_route_plans_of();
  for (int32_t i = 0; i < ROUTE_PLANS * sections; ++i) EXPECT_EQ(route_plans[i], 0) << i;
  for (int32_t s = 0; s < sections; ++s)
    for (int32_t j = 0; j < LINE_SLOTS; ++j) {
      line_slot& l = line_section_slots(s)[j];
      if (l.point_count <= 0) continue;
      l.tests = 5;
      l.sum_section_ticks = 5 * l.section_ticks;
      l.sum_pair_ticks = 5 * l.pair_ticks;
    }
  build_route_plans_of();
  for (int32_t m = 0; m < ROUTE_PLANS; ++m)
    for (int32_t s = 0; s < sections; ++s) {
      const int32_t serial = route_plans[m * sections + s];
      bool found = false;
      for (int32_t j = 0; j < LINE_SLOTS; ++j) found |= serial != 0 && line_section_slots(s)[j].serial == serial;
      EXPECT_TRUE(found) << "plan " << m << " section " << s;
    }
  line_store_save_and_empty_store(-1);
}

// A rider without a personality (a roster bike whose personality is taken away, steered by the auto pilot's own
// step as a scripted teacher) rides two minutes of rabbithill with learning on: its clean sections become new lines, the next race start writes them
// to the user folder's lines file, and the race start after that reads them back.
TEST_F(RobotRace, LapsOfATeacherLearnNewLinesThatTheNextRaceStartReads) {
  learning_enabled = 1;
  std::vector<int32_t> kinds(MAX_RIDERS, SLOT_FROM_DEMO);
  kinds[0] = SLOT_ROBOT_NUMBER + 40;
  race_start(kinds.data(), 0, 0, 0, 5, 1);
  bike_record* b = rider_slots[0];
  ASSERT_NE(b, nullptr);
  b->personality = 0;  // the race step's auto pilot leaves it alone
  const int32_t sections = line_store_sections();
  std::vector<int32_t> before(static_cast<size_t>(sections));
  for (int32_t s = 0; s < sections; ++s) before[size_t(s)] = line_section_used(line_section_slots(s));
  // Two minutes of racing: the sections the teacher rode clean in that time are learned.
  const int32_t limit = race_start_tick + 120 * TICKS_PER_SECOND;
  while (sim_tick < limit) {
    b->personality = 1;  // the auto pilot's hands on the bars; the gates see a rider without a personality
    autopilot_step_of(b);
    b->personality = 0;
    race_step();
  }
  ASSERT_GE(robot_switch_points(b->gates_passed), 4);
  int32_t learned = 0;
  for (int32_t s = 0; s < sections; ++s) learned += line_section_used(line_section_slots(s)) - before[size_t(s)];
  EXPECT_GE(learned, 3);  // sections with a touch-down on the way are not learned
  std::vector<int32_t> after(static_cast<size_t>(sections));
  for (int32_t s = 0; s < sections; ++s) after[size_t(s)] = line_section_used(line_section_slots(s));

  // The next race start saves the store, then reads the file back.
  kinds[0] = SLOT_ROBOT;
  race_start(kinds.data(), 0, 0, 0, 1, 1);
  std::ifstream saved(data.user_file("rabbithill/lines_amateur"));
  std::string head;
  saved >> head;
  EXPECT_EQ(head, "ct03");
  for (int32_t s = 0; s < sections; ++s) EXPECT_EQ(line_section_used(line_section_slots(s)), after[size_t(s)]) << s;
  learning_enabled = 0;
  line_store_save_and_empty_store(-1);
}

}  // namespace

namespace {

// One race of robots on the stock lines of a skill: every state frame hashed tick by tick, each robot's laps and
// its longest stretch without forward progress.
struct race_record {
  uint64_t frames_hash = 1469598103934665603ull;
  std::vector<int32_t> laps;          // completed laps by slot
  std::vector<int32_t> lap_ticks;     // every completed lap's time
  std::vector<int32_t> longest_still; // ticks without 5 ft of progress, by slot
  std::vector<int32_t> results;       // slot order of the running order
  int32_t ticks = 0;
};

race_record robot_race(int32_t kind, int32_t robots, int32_t laps, int32_t seconds) {
  race_record r;
  sim_tick = 0;
  std::vector<int32_t> kinds(MAX_RIDERS, SLOT_FROM_DEMO);
  for (int32_t s = 0; s < robots; ++s) kinds[size_t(s)] = SLOT_ROBOT;
  race_start(kinds.data(), 0, 0, 0, laps, kind);
  std::vector<float> last_x(static_cast<size_t>(robots)), last_z(static_cast<size_t>(robots));
  std::vector<int32_t> moved(size_t(robots), race_start_tick);
  r.longest_still.assign(size_t(robots), 0);
  for (int32_t s = 0; s < robots; ++s) {
    last_x[size_t(s)] = float(dBodyGetPosition(rider_slots[s]->frame_body)[0]);
    last_z[size_t(s)] = float(dBodyGetPosition(rider_slots[s]->frame_body)[2]);
  }
  const int32_t limit = race_start_tick + seconds * TICKS_PER_SECOND;
  bool all_done = false;
  while (sim_tick < limit && !all_done) {
    race_step();
    all_done = true;
    for (int32_t s = 0; s < robots; ++s) {
      bike_record* b = rider_slots[s];
      uint8_t frame[RIDER_STATE_FRAME_BYTES];
      rider_state_encode(b, frame);
      for (uint8_t c : frame) r.frames_hash = (r.frames_hash ^ c) * 1099511628211ull;
      if (b->finished) continue;
      all_done = false;
      const dReal* p = dBodyGetPosition(b->frame_body);
      if (std::hypot(float(p[0]) - last_x[size_t(s)], float(p[2]) - last_z[size_t(s)]) > 5) {
        last_x[size_t(s)] = float(p[0]), last_z[size_t(s)] = float(p[2]);
        moved[size_t(s)] = sim_tick;
      }
      // The launch is measured from a second after the drop.
      const int32_t since = sim_tick - std::max(moved[size_t(s)], race_start_tick + TICKS_PER_SECOND);
      r.longest_still[size_t(s)] = std::max(r.longest_still[size_t(s)], since);
    }
  }
  r.ticks = sim_tick;
  for (int32_t s = 0; s < robots; ++s) {
    bike_record* b = rider_slots[s];
    r.laps.push_back(rider_laps_completed(b));
    for (int32_t n = 1; n <= rider_laps_completed(b); ++n)
      r.lap_ticks.push_back(int32_t(std::lround(rider_lap_time(b, n) * TICKS_PER_SECOND)));
  }
  for (int32_t i = 0; i < race_result_count; ++i) r.results.push_back(race_results[i].slot);
  return r;
}

[[maybe_unused]] int32_t median(std::vector<int32_t> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Twenty robots of mixed personalities race three laps on the stock lines of a skill; how many finish, their median
// lap and the longest time any of them stood without progress are printed, and held to every one of them through
// its laps and none standing more than 10 s (a robot that falls and stands is put back on its line).
[[maybe_unused]] race_record three_laps_of_twenty(int32_t kind, int32_t seconds) {
  constexpr int32_t ROBOTS = 20, LAPS = 3;
  race_set_worker_threads(3);  // the same race on any number of threads, only sooner
  const race_record r = robot_race(kind, ROBOTS, LAPS, seconds);
  race_set_worker_threads(0);
  int32_t finished = 0, longest = 0, stood_long = 0;
  for (int32_t s = 0; s < ROBOTS; ++s) {
    finished += r.laps[size_t(s)] >= LAPS;
    longest = std::max(longest, r.longest_still[size_t(s)]);
    stood_long += r.longest_still[size_t(s)] > 10 * TICKS_PER_SECOND;
  }
  std::printf("%s: %d of %d finished %d laps in %.1f s, median lap %.1f s, longest standing %.1f s, %d of %d stood "
              "more than 10 s\n",
              lines_file_names[kind], finished, ROBOTS, LAPS, (r.ticks - race_start_tick) / 128.0,
              median(r.lap_ticks) / 128.0, longest / 128.0, stood_long, ROBOTS);
  EXPECT_EQ(finished, ROBOTS) << lines_file_names[kind];
  EXPECT_LE(longest, 10 * TICKS_PER_SECOND) << lines_file_names[kind];
  return r;
}

// Twenty experts and then twenty novices race their three laps, the experts' median lap the faster; the sanitizer
// build races ten experts off the gate on the workers for 30 s, every one on its way.
TEST_F(RobotRace, TwentyExpertsAndTwentyNovicesRaceThreeLapsTheExpertsFaster) {
#if defined(__SANITIZE_ADDRESS__)
  race_set_worker_threads(3);
  const race_record r = robot_race(2, 10, 3, 30);
  EXPECT_EQ(r.results.size(), size_t(10));
  for (int32_t s = 0; s < 10; ++s) EXPECT_GT(rider_slots[s]->gates_passed, 0) << "slot " << s;
#else
  const race_record experts = three_laps_of_twenty(2, 800);
  const race_record novices = three_laps_of_twenty(0, 1000);
  EXPECT_LT(median(experts.lap_ticks), median(novices.lap_ticks));
#endif
}

// The same race of twenty experts run twice, the whole of its three laps, gives the same state frames tick by tick,
// the same laps and the same running order; the sanitizer build races ten robots for 40 s.
TEST_F(RobotRace, TwentyRobotsRaceTheSameRaceTwice) {
#if defined(__SANITIZE_ADDRESS__)
  const race_record a = robot_race(2, 10, 3, 40), b = robot_race(2, 10, 3, 40);
#else
  const race_record a = robot_race(2, 20, 3, 800), b = robot_race(2, 20, 3, 800);
  EXPECT_EQ(a.lap_ticks.size(), size_t(60));  // every robot's three laps
  EXPECT_EQ(a.lap_ticks, b.lap_ticks);
#endif
  EXPECT_EQ(a.frames_hash, b.frames_hash);
  EXPECT_EQ(a.results, b.results);
  EXPECT_EQ(a.ticks, b.ticks);
}

// Ten robots of mixed personalities off the gate in a pack, their contacts, world step and physics steps shared
// over three workers, ride the very race they ride on the game thread alone, tick by tick: 40 s, the sanitizer
// build 10 s.
// The dirt thrown (every particle's place, speed and kind, in order) and the random numbers drawn are the same too.
struct dirt_record {
  uint64_t spawns = 14695981039346656037ull;
  int64_t count = 0;
};
dirt_record dirt_thrown;

uint64_t mix(uint64_t h, const void* data, size_t bytes);

bool spawn_hashed(const float position[3], const float velocity[3], const roost_type* type) {
  dirt_thrown.spawns = mix(dirt_thrown.spawns, position, 3 * sizeof(float));
  dirt_thrown.spawns = mix(dirt_thrown.spawns, velocity, 3 * sizeof(float));
  dirt_thrown.spawns = mix(dirt_thrown.spawns, &type, sizeof type);
  ++dirt_thrown.count;
  return true;
}

TEST_F(RobotRace, TenRobotsRaceTheSameOnThreeWorkersAsOnTheGameThread) {
#if defined(__SANITIZE_ADDRESS__)
  constexpr int32_t SECONDS = 10;
#else
  constexpr int32_t SECONDS = 40;
#endif
  bool (*real_spawn)(const float*, const float*, const roost_type*) = particle_spawn;
  particle_spawn = spawn_hashed;
  const int32_t roost = roost_frequency;
  roost_frequency = 250;  // the game's own (the riding tests before may have left none)
  dirt_thrown = {};
  const race_record alone = robot_race(1, 10, 3, SECONDS);
  const dirt_record alone_dirt = dirt_thrown;
  const mt_state_record alone_random = mt_state;
  race_set_worker_threads(3);
  dirt_thrown = {};
  const race_record shared = robot_race(1, 10, 3, SECONDS);
  EXPECT_TRUE(race_world_step_threaded());
  race_set_worker_threads(0);
  particle_spawn = real_spawn;
  roost_frequency = roost;
  EXPECT_EQ(alone.frames_hash, shared.frames_hash);
  EXPECT_EQ(alone.results, shared.results);
  EXPECT_EQ(alone.lap_ticks, shared.lap_ticks);
  EXPECT_EQ(alone.ticks, shared.ticks);
  EXPECT_GT(alone_dirt.count, 1000);
  EXPECT_EQ(alone_dirt.count, dirt_thrown.count);
  EXPECT_EQ(alone_dirt.spawns, dirt_thrown.spawns);
  EXPECT_EQ(0, std::memcmp(&alone_random, &mt_state, sizeof mt_state));
}

// What a robot's step may change that the others' steps see: the random numbers, the line slots' picks, and every
// rider's bodies and state frame but its own.
struct shared_view {
  uint64_t random = 0, picks = 0;
  std::vector<uint64_t> riders;  // per slot, a digest of its state frame and bodies' places and speeds
};

uint64_t mix(uint64_t h, const void* data, size_t bytes) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < bytes; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

shared_view view_of_others() {
  shared_view v;
  v.random = mix(mix(14695981039346656037ull, mt_state.words, sizeof mt_state.words), &mt_state.index,
                 sizeof mt_state.index);
  v.picks = 14695981039346656037ull;
  for (int32_t i = 0; i < line_store_sections() * LINE_SLOTS; ++i)
    v.picks = mix(v.picks, &line_store[i].picked_tick, sizeof line_store[i].picked_tick);
  for (bike_record* b : rider_slots) {
    uint64_t h = 14695981039346656037ull;
    if (b) {
      uint8_t frame[RIDER_STATE_FRAME_BYTES];
      rider_state_encode(b, frame);
      h = mix(h, frame, sizeof frame);
      for (int32_t i = 0; i < BIKE_BODY_COUNT; ++i) {
        h = mix(h, dBodyGetPosition(bike_body(b, i)), 3 * sizeof(dReal));
        h = mix(h, dBodyGetLinearVel(bike_body(b, i)), 3 * sizeof(dReal));
        h = mix(h, dBodyGetAngularVel(bike_body(b, i)), 3 * sizeof(dReal));
      }
    }
    v.riders.push_back(h);
  }
  return v;
}

bool said_own[MAX_RIDERS];  // autopilot_step_own of each slot as the tick's riders stage began
int32_t own_steps = 0, other_steps = 0, others_drew_or_picked = 0;

// The real step, watched: a robot said to keep to its own rider changes nothing another step could see.
void watched_step(bike_record* b) {
  const shared_view before = view_of_others();
  autopilot_step_of(b);
  const shared_view after = view_of_others();
  if (!said_own[b->slot]) {
    ++other_steps;
    others_drew_or_picked += before.random != after.random || before.picks != after.picks;
    return;
  }
  ++own_steps;
  EXPECT_EQ(before.random, after.random) << "slot " << b->slot << " drew a random number at tick " << sim_tick;
  EXPECT_EQ(before.picks, after.picks) << "slot " << b->slot << " picked a line at tick " << sim_tick;
  for (int32_t s = 0; s < MAX_RIDERS; ++s) {
    if (s == b->slot) continue;
    EXPECT_EQ(before.riders[size_t(s)], after.riders[size_t(s)])
        << "slot " << b->slot << " changed slot " << s << " at tick " << sim_tick;
  }
}

// Ten robots off the gate and round their laps, every step of each asked beforehand whether it keeps to its own
// rider (the steps the race runs side by side on the workers): those that say so draw no random numbers, pick no
// line and change no other rider; the others cover the start gate's draws and the picks. 60 s (the sanitizer
// build 20 s).
TEST_F(RobotRace, StepsSaidToKeepToTheirOwnRiderTouchNothingElse) {
#if defined(__SANITIZE_ADDRESS__)
  constexpr int32_t SECONDS = 20;
#else
  constexpr int32_t SECONDS = 60;
#endif
  race_step_stage = [](int32_t stage) {
    if (stage == 7) {  // the riders' controllers come next: ask, then watch them
      for (int32_t s = 0; s < MAX_RIDERS; ++s) said_own[s] = rider_slots[s] && autopilot_step_own(rider_slots[s]);
      autopilot_step = watched_step;
    } else if (stage == 8) {
      autopilot_step = autopilot_step_of;
    }
  };
  own_steps = other_steps = others_drew_or_picked = 0;
  const race_record r = robot_race(2, 10, 3, SECONDS);
  race_step_stage = [](int32_t) {};
  autopilot_step = autopilot_step_of;
  EXPECT_EQ(r.results.size(), size_t(10));
  EXPECT_GT(own_steps, 4 * other_steps);  // most steps keep to their own rider
  EXPECT_GT(others_drew_or_picked, 10);   // and the steps that did not include those that needed the rest
  // A step that is not the robots' own is never said to be.
  autopilot_step = [](bike_record*) {};
  EXPECT_FALSE(autopilot_step_own(rider_slots[0]));
  autopilot_step = autopilot_step_of;
}

}  // namespace

namespace {

std::string file_text(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The results file without the calendar time of its first line.
std::string without_date(std::string text) {
  const size_t at = text.find("|Date=");
  const size_t end = text.find("\r\n", at);
  if (at != std::string::npos && end != std::string::npos) text.erase(at, end - at);
  return text;
}

struct race_outcome {
  std::vector<std::vector<int32_t>> gate_ticks;  // per slot
  std::vector<int32_t> finished;                 // per slot
  std::vector<result_row> final_rows;
  std::string results_file;
};

race_outcome outcome_of(int32_t riders, const std::string& results_path) {
  race_outcome o;
  for (int32_t s = 0; s < riders; ++s) {
    const bike_record* b = rider_slots[s];
    std::vector<int32_t> ticks;
    for (int32_t k = 0; k < (b ? b->gates_passed : 0); ++k) ticks.push_back(rider_gate_time(b, k));
    o.gate_ticks.push_back(ticks);
    o.finished.push_back(b ? b->finished : -1);
  }
  o.final_rows.assign(final_results, final_results + final_result_count);
  o.results_file = without_date(file_text(results_path));
  return o;
}

// Calls the race off: every rider flagged as finished, so the final results are made (cut-track penalties
// included) and the results file written from the gates passed so far.
void call_the_race_off() {
  for (bike_record* b : rider_slots)
    if (b) b->finished = 1;
  race_update_results();
}

// A 20-rider race with physics on "rabbithill", recorded and played back: the replayed riders stand, tick by tick,
// in exactly the frames the live riders were recorded in, pass every gate at the live race's tick, and, the race
// called off at the same tick in both, give the same final results and results file.
TEST_F(RobotRace, TwentyRidersRecordedAndPlayedBackFrameForFrame) {
  ASSERT_TRUE(race_has_gates());
  write_lines(0, 22);
  demo_doors_install();
  demo_to_play = nullptr;
  const int32_t n = 20, laps = 1;
  std::vector<int32_t> kinds(MAX_RIDERS, SLOT_FROM_DEMO);
  for (int32_t s = 0; s < n; ++s) kinds[size_t(s)] = SLOT_ROBOT;
  race_start(kinds.data(), 0, 1, 0, laps, 0);
  ASSERT_NE(demo_recording, nullptr);
  const int32_t ticks = race_start_tick + 90 * TICKS_PER_SECOND;
  while (sim_tick < ticks) race_step();
  int32_t steps = 0;
  for (int32_t s = 0; s < n; ++s) {
    EXPECT_GT(rider_slots[s]->gates_passed, 0) << "slot " << s;
    steps += rider_slots[s]->gates_passed;
  }
  EXPECT_GE(steps, 3 * n);
  const std::vector<result_row> live_order(race_results, race_results + race_result_count);
  call_the_race_off();
  ASSERT_EQ(results_final, 1);
  const std::string results_path = data.user_file("results.txt");
  const race_outcome live = outcome_of(n, results_path);
  EXPECT_EQ(int32_t(live.final_rows.size()), n);
  const std::string head = "Time=0.00|Laps=1|Track=rabbithill\r\n";
  EXPECT_EQ(live.results_file.compare(0, head.size(), head), 0) << live.results_file.substr(0, 80);
  size_t lines = 0;
  for (size_t at = live.results_file.find("\r\n"); at != std::string::npos; at = live.results_file.find("\r\n", at + 2))
    ++lines;
  // Title, column titles, 20 riders, then per rider a blank line, its step count and one line of first-lap steps.
  EXPECT_EQ(lines, size_t(2 + n + 3 * n));
  demo_record_close();
  const std::string demo = file_text(data.user_file("demos/default.zvdemo"));
  std::filesystem::remove(results_path);

  const std::vector<int32_t> replay(MAX_RIDERS, SLOT_FROM_DEMO);
  race_start(replay.data(), 1, 0, 0, 10, 0);
  ASSERT_NE(demo_playback.file, nullptr);
  ASSERT_EQ(demo_playback.rider_count, n);
  EXPECT_EQ(race_laps, laps);
  const size_t frame_bytes = size_t(n) * 39;
  ASSERT_EQ(demo.size(), demo_header_bytes + size_t(ticks + 1) * frame_bytes);
  int64_t wrong = 0;
  auto compare_frame = [&](int32_t tick) {
    for (int32_t s = 0; s < n; ++s) {
      uint8_t f[39];
      rider_state_encode(rider_slots[s], f);
      const char* want = demo.data() + demo_header_bytes + size_t(tick) * frame_bytes + size_t(s) * sizeof f;
      if (std::memcmp(f, want, sizeof f) != 0 && wrong++ == 0)
        ADD_FAILURE() << "first differing frame: tick " << tick << " rider " << s;
    }
  };
  for (int32_t s = 0; s < n; ++s) ASSERT_EQ(rider_control[s], CONTROL_REPLAYED) << s;
  compare_frame(0);
  while (sim_tick < ticks) {
    race_step();
    compare_frame(sim_tick);
  }
  EXPECT_EQ(wrong, 0);
  ASSERT_EQ(race_result_count, int32_t(live_order.size()));
  for (size_t i = 0; i < live_order.size(); ++i) {
    EXPECT_EQ(race_results[i].slot, live_order[i].slot) << i;
    EXPECT_EQ(race_results[i].tick, live_order[i].tick) << i;
  }
  call_the_race_off();
  const race_outcome played = outcome_of(n, results_path);
  for (int32_t s = 0; s < n; ++s) EXPECT_EQ(played.gate_ticks[size_t(s)], live.gate_ticks[size_t(s)]) << "slot " << s;
  EXPECT_EQ(played.finished, live.finished);
  ASSERT_EQ(results_final, 1);
  ASSERT_EQ(played.final_rows.size(), live.final_rows.size());
  for (size_t i = 0; i < live.final_rows.size(); ++i) {
    EXPECT_EQ(played.final_rows[i].slot, live.final_rows[i].slot) << i;
    EXPECT_EQ(played.final_rows[i].gates_passed, live.final_rows[i].gates_passed) << i;
    EXPECT_EQ(played.final_rows[i].tick, live.final_rows[i].tick) << i;
  }
  EXPECT_EQ(played.results_file, live.results_file);

}

}  // namespace
