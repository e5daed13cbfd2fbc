// Race start from slot-kind tables (who sits in which slot, the viewed slot, the half-distance and final laps), the
// lineup and start delay from the tick, placement on start gates and without them, the time trial's reset.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "autopilot/robot_roster.h"
#include "base/mt_random.h"
#include "base/stream.h"
#include "bike/bike_identity.h"
#include "bike/rider_contacts.h"
#include "race/race_step.h"
#include "race_fixture.h"
#include "support/message_watch.h"

namespace {

// Starts races on the flat pretend track from hand-made slot tables and checks the globals
// race_start leaves behind: riders, lap marks, lineup, start tick and positions. Tests replace the
// demo doors, demo_play_open and demo_play_close, to control what demo a start finds. They also
// write globals such as sim_tick and start_slot_count before calling race_start, because it takes
// its input from them as well as from its arguments. TearDown puts the doors and the race state
// back for the next test.
class RaceStart : public FlatRace {
 protected:
  void SetUp() override {
    FlatRace::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so it has to be checked
    // for here before going on.
    if (HasFatalFailure()) return;
    viewed_slot = 0;
    start_slot_count = 0;
  }
  void TearDown() override {
    // The doors are made harmless first, then a demo file a test left open is closed and the
    // record cleared, so the next test finds neither a file nor riders in demo_playback.
    demo_play_open = [] { return 0; };
    demo_play_close = [] {};
    if (demo_playback.file) file_close(demo_playback.file);
    demo_playback = {};
    reset_race_state();
  }
  // Builds a full table from the few slots a test names. The rest ask for a demo rider, which
  // leaves them empty when no demo supplies one.
  static std::vector<int32_t> kinds(std::map<int32_t, int32_t> set) {
    std::vector<int32_t> k(MAX_RIDERS, SLOT_FROM_DEMO);
    for (auto [slot, kind] : set) k[size_t(slot)] = kind;
    return k;
  }
  static const dReal* frame_position(int32_t slot) { return dBodyGetPosition(rider_slots[slot]->frame_body); }
};

// A demo "being played" with the given riders: its door fills demo_playback with an empty file of records.
void pretend_demo(int32_t riders) {
  // Static so that the door below can read it without a capture. The door sees the value of the
  // latest pretend_demo call, not a copy from when it was installed.
  static int32_t count;
  count = riders;
  demo_play_open = [] {
    demo_playback = {};
    // The file is created only when the first open fails, then opened again for reading. It holds
    // no frames, since starting a race needs just the header values filled in below.
    demo_playback.file = file_open("@empty.zvdemo", "rb");
    if (!demo_playback.file) {
      stream* w = file_open("@empty.zvdemo", "wb");
      if (w) file_close(w);
      demo_playback.file = file_open("@empty.zvdemo", "rb");
    }
    demo_playback.version = 5;
    demo_playback.record_bytes = 39;
    demo_playback.rider_count = count;
    for (int32_t i = 0; i < count; ++i) {
      std::snprintf(demo_playback.riders[i].bike, DEMO_TEXT_BYTES, "cr125");
      // Numbers count up from 80, so a three-rider demo brings 80, 81 and 82. The table cases
      // recognise the replayed riders by these.
      std::snprintf(demo_playback.riders[i].number, 8, "%d", (80 + i) % 1000);  // at most three digits
      demo_playback.riders[i].slot = -1;
    }
    std::snprintf(demo_playback.track, DEMO_TEXT_BYTES, "memory");
    // Start tick and laps differ from what the callers pass or draw, which shows whether the
    // demo's values won: the cases ask for 5 laps and must get 3.
    demo_playback.start_tick = 1700;
    demo_playback.length_ticks = 0;
    demo_playback.laps = 3;
    return 1;
  };
  demo_play_close = [] {
    if (demo_playback.file) file_close(demo_playback.file);
    // Cleared after closing, so that TearDown does not close the same file a second time.
    demo_playback.file = nullptr;
  };
}

TEST_F(RaceStart, SlotKindTables) {
  struct expect_slot {
    int32_t slot, control;
    const char* number;  // null: any
    const char* bike_has;
  };
  struct race_case {
    const char* name;
    std::map<int32_t, int32_t> kinds;
    int32_t demo_riders;
    // Run just before the race starts, to alter the roster for one case; null leaves it alone.
    std::function<void()> roster_change;
    int32_t viewed_before;
    std::vector<expect_slot> riders;  // every other slot stays empty
    int32_t viewed;
  } cases[] = {
      {"all kinds 0, no demo: one robot; the empty viewed slot moves to the leader", {}, 0, nullptr, 7,
       {{0, CONTROL_ROBOT, nullptr, nullptr}}, 0},
      {"two local slots: the second becomes a demo slot and stays empty", {{2, 1}, {5, 1}}, 0, nullptr, 0,
       {{2, CONTROL_LOCAL, "1", nullptr}}, 2},
      {"two local slots with a demo: the second takes the demo's rider", {{0, 1}, {1, 1}}, 1, nullptr, 0,
       {{0, CONTROL_LOCAL, "1", nullptr}, {1, CONTROL_REPLAYED, "80", "cr125"}}, 0},
      {"demo slots take the demo's riders in slot order", {{0, 2}, {2, 1}}, 3, nullptr, 9,
       {{0, CONTROL_ROBOT, nullptr, nullptr}, {1, CONTROL_REPLAYED, "80", nullptr},
        {2, CONTROL_LOCAL, nullptr, nullptr}, {3, CONTROL_REPLAYED, "81", nullptr},
        {4, CONTROL_REPLAYED, "82", nullptr}}, 2},
      {"kind 3 with a 125 left in the lineup", {{4, 3}}, 0, nullptr, 0, {{4, CONTROL_ROBOT, nullptr, "125"}}, 4},
      {"kind 3 with none: the row at the lineup position as it is", {{4, 3}}, 0,
       [] { for (robot_roster_row& r : robot_roster) r.bike = "crf250"; }, 0,
       {{4, CONTROL_ROBOT, nullptr, "crf250(2008)"}}, 4},
      {"kind 1000 + N: the robot with that number", {{1, 1057}, {3, 1100}}, 0, nullptr, 0,
       {{1, CONTROL_ROBOT, "57", "yz250f(2008)"}, {3, CONTROL_ROBOT, "100", nullptr}}, 1},
      {"a remote kind offline reads the client's table", {{0, 1}, {6, 5}}, 0, nullptr, 0,
       {{0, CONTROL_LOCAL, nullptr, nullptr}, {6, CONTROL_REPLAYED, "9", "rm125"}}, 0},
  };
  // One case rewrites the bike of every roster row. The copy is put back right after each
  // race_start, ahead of the assertions, so a failed one cannot leave the changed roster to later
  // tests.
  robot_roster_row saved[ROBOT_ROSTER_ROWS];
  std::memcpy(saved, robot_roster, sizeof saved);
  // Filled in although the client is offline: the last case seats a remote kind in slot 6 and
  // expects this bike and number from the table.
  net_client.riders[6] = {"rm125", nullptr, nullptr, nullptr, nullptr, "9", nullptr};
  for (const race_case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.roster_change) c.roster_change();
    pretend_demo(c.demo_riders);
    // Without demo riders the door must report that nothing opened, rather than hand over a demo
    // with a rider count of zero.
    if (c.demo_riders == 0) demo_play_open = [] { return 0; };
    viewed_slot = c.viewed_before;
    const std::vector<int32_t> k = kinds(c.kinds);
    race_start(k.data(), c.demo_riders > 0, 0, 0, 5, 0);
    std::memcpy(robot_roster, saved, sizeof robot_roster);
    int32_t expected_count = 0;
    for (const expect_slot& e : c.riders) {
      SCOPED_TRACE(e.slot);
      ++expected_count;
      bike_record* b = rider_slots[e.slot];
      ASSERT_NE(b, nullptr);
      EXPECT_EQ(rider_control[e.slot], e.control);
      EXPECT_EQ(b->slot, e.slot);
      if (e.number) {
        EXPECT_STREQ(b->number, e.number);
      }
      if (e.bike_has) {
        EXPECT_NE(std::strstr(bike_name(b), e.bike_has), nullptr) << bike_name(b);
      }
      // Robots alone carry a personality; local and replayed riders must have none.
      EXPECT_EQ(b->personality != 0, e.control == CONTROL_ROBOT);
    }
    // Counting the occupied slots catches a rider seated in a slot the case does not list, which
    // the loop above would miss.
    int32_t count = 0;
    for (bike_record* b : rider_slots) count += b != nullptr;
    EXPECT_EQ(count, expected_count);
    EXPECT_EQ(viewed_slot, c.viewed);
    EXPECT_EQ(race_result_count, expected_count);
    EXPECT_EQ(time_trial_mode, 0);
    // Half distance rounds up: 5 laps give lap 3, and the demo's 3 laps give lap 2.
    EXPECT_EQ(half_distance_lap, c.demo_riders ? 2 : 3);  // a demo brings its own 3 laps
    EXPECT_EQ(final_lap, c.demo_riders ? 3 : 5);
    if (c.demo_riders) {
      EXPECT_EQ(race_start_tick, 1700);
    }
  }
  net_client.riders[6] = {};
}

TEST_F(RaceStart, RaceLengthFixesTheHalfDistanceAndFinalLaps) {
  const std::vector<int32_t> k = kinds({{0, 1}});
  // With no time length the half-distance lap is half the laps rounded up, so 5 gives 3, 4 gives 2
  // and 1 gives 1. A race by time, here 60 s at 128 ticks a second, leaves both laps unset.
  const struct {
    int32_t length, laps, half, final_lap;
  } cases[] = {{0, 5, 3, 5}, {0, 4, 2, 4}, {0, 1, 1, 1}, {60 * 128, 2, NOT_SET_LAP, NOT_SET_LAP}};
  for (const auto& c : cases) {
    race_start(k.data(), 0, 0, c.length, c.laps, 0);
    EXPECT_EQ(half_distance_lap, c.half) << c.length << " " << c.laps;
    EXPECT_EQ(final_lap, c.final_lap) << c.length << " " << c.laps;
    EXPECT_EQ(race_length_ticks, c.length);
    EXPECT_EQ(race_laps, c.laps);
    EXPECT_EQ(sim_tick, 0);
    EXPECT_EQ(warmup_ticks, 640);
    EXPECT_EQ(results_final, 0);
  }
}

TEST_F(RaceStart, LineupAndStartDelayComeFromTheTick) {
  const std::vector<int32_t> k = kinds({{0, 2}, {1, 2}, {2, 2}});
  struct draw {
    std::vector<int32_t> lineup;
    int32_t start;
    std::string numbers;
  };
  auto start_at = [&](int32_t tick) {
    // The tick has to be set before every start: race_start draws from it and then sets the clock
    // back to 0.
    sim_tick = tick;
    race_start(k.data(), 0, 0, 0, 1, 0);
    draw d{std::vector<int32_t>(lineup, lineup + LINEUP_ROWS), race_start_tick, ""};
    for (int32_t s = 0; s < 3; ++s) d.numbers += std::string(rider_slots[s]->number) + " ";
    return d;
  };
  const draw a = start_at(1234), b = start_at(1234), c = start_at(99);
  EXPECT_EQ(a.lineup, b.lineup);
  EXPECT_EQ(a.start, b.start);
  EXPECT_EQ(a.numbers, b.numbers);
  EXPECT_NE(a.lineup, c.lineup);
  for (const draw* d : {&a, &c}) {
    // The delay runs from 13 to 15 s, and at 128 ticks a second that is 1664 to 1920 ticks.
    EXPECT_GE(d->start, 1664);
    EXPECT_LE(d->start, 1920);
    std::vector<int32_t> sorted = d->lineup;
    std::sort(sorted.begin(), sorted.end());
    // Sorted, the lineup must read 0, 1, 2 and so on, which proves that no row was lost or doubled
    // by the shuffle.
    for (int32_t i = 0; i < LINEUP_ROWS; ++i) EXPECT_EQ(sorted[size_t(i)], i);
    for (int32_t i = 1; i < LINEUP_ROWS; ++i) EXPECT_NE(d->lineup[size_t(i)], i) << "a place kept its own row";
  }
  // The shuffle by hand: the generator seeded with the tick, j = (draw >> 16) mod i from the top.
  mt_seed(1234);
  int32_t want[LINEUP_ROWS];
  for (int32_t i = 0; i < LINEUP_ROWS; ++i) want[i] = i;
  // Taking the draw mod i, not i + 1, means a place never swaps with itself, so the result is one
  // single cycle and every row moves. The number of draws matters too, as the start delay uses the
  // next one.
  for (int32_t i = LINEUP_ROWS - 1; i >= 1; --i) std::swap(want[i], want[(mt_random() >> 16) % uint32_t(i)]);
  // The low 31 bits divided by 2^31 give a fraction below 1. A draw of 2^30 would give 13 + 1 = 14
  // s, or 1792 ticks.
  const uint32_t u = mt_random() & 0x7fffffffu;
  EXPECT_EQ(a.lineup, std::vector<int32_t>(want, want + LINEUP_ROWS));
  EXPECT_EQ(a.start, int32_t(std::lround((13.0 + 2.0 * u / 2147483648.0) * 128)));
}

TEST_F(RaceStart, PlacesRowsBehindTheStartGatesOrAcrossTheMiddleWithoutThem) {
  // Two start gates 20 ft apart facing +x (heading -pi/2): slots 0 and 1 in the first row, 2 and 3 behind.
  start_slot_count = 2;
  // A rider faces (-sin h, -cos h) in x and z, which is +x for this heading. The row behind is
  // offset by 10 ft along (sin h, cos h), so it stands at lower x.
  const float h = -1.5707963f;
  start_slots[0] = {200, 0, 240, h, -1};
  start_slots[1] = {200, 0, 260, h, -1};
  const std::vector<int32_t> k = kinds({{0, 1}, {1, 2}, {2, 2}, {3, 2}});
  race_start(k.data(), 0, 0, 0, 1, 0);
  const dReal* p0 = frame_position(0);
  const dReal* p2 = frame_position(2);
  EXPECT_NEAR(p2[0] - p0[0], std::sin(h) * 10.0, 1e-3);  // a row is 10 ft further back along the heading
  EXPECT_NEAR(p2[2] - p0[2], std::cos(h) * 10.0, 1e-3);
  EXPECT_NEAR(frame_position(1)[2] - p0[2], 20.0, 1e-3);
  for (int32_t s = 0; s < 4; ++s) {
    bike_record* b = rider_slots[s];
    EXPECT_EQ(bike_terrain_contacts(b), 0) << s;  // lifted clear of the ground
    dJointGroupEmpty(contact_group);
    dVector3 forward;
    dBodyVectorToWorld(b->frame_body, 0, 0, -1, forward);
    EXPECT_NEAR(forward[0], 1.0, 1e-3) << s;  // facing the gate's heading
  }
  const dReal* local = frame_position(0);
  // The false start check measures from where the local rider was placed, here slot 0.
  for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(false_start_origin[i], float(local[i]));

  // A start gate with a number that is not finite counts as missing: placed as without gates.
  start_slots[1].x = NAN;
  // Slots share gates by slot mod 2, so the broken gate 1 affects slots 1 and 3 while 0 and 2 keep
  // theirs.
  race_start(k.data(), 0, 0, 0, 1, 0);
  EXPECT_TRUE(std::isfinite(frame_position(1)[0]));
  const float half = ground.t->terrain_size / 2;
  EXPECT_NEAR(frame_position(1)[2] - frame_position(3)[2], 0.0, 1e-3);
  EXPECT_NEAR(frame_position(3)[0] - frame_position(1)[0], 10.0, 1e-3);  // places 1 and 3: 5 ft apart each

  start_slot_count = 0;  // no start gates: 5 ft apart along x from the middle, all heading 0
  race_start(k.data(), 0, 0, 0, 1, 0);
  for (int32_t s = 0; s < 4; ++s) {
    EXPECT_NEAR(frame_position(s)[0] - frame_position(0)[0], 5.0 * s, 1e-3) << s;
    EXPECT_NEAR(frame_position(s)[2], frame_position(0)[2], 1e-3) << s;
    dVector3 forward;
    dBodyVectorToWorld(rider_slots[s]->frame_body, 0, 0, -1, forward);
    EXPECT_NEAR(forward[2], -1.0, 1e-3) << s;
  }
  // The tolerance is wide because the frame body sits a little away from the point where the bike
  // is placed.
  EXPECT_NEAR(frame_position(0)[2], half, 4.0);
}

TEST_F(RaceStart, TimeTrialStartsTwoGateStepsBeforeTheLapLine) {
  set_lap_lists(4, {0, 1, 2}, {3, 100001, 2});  // the lap line is gate 2; step 1 is gate 1 at (200, 256)
  // A stale value, to show that starting a time trial clears the best lap.
  time_trial_best_lap = 99;
  // A null kind table asks for the time trial: one local rider in slot 0 and no others.
  race_start(nullptr, 0, 0, 0, 1000, 0);
  EXPECT_EQ(time_trial_mode, 1);
  EXPECT_EQ(time_trial_best_lap, 0);
  // The clock starts at 300 s of 128 ticks, not at 0 as in a race.
  EXPECT_EQ(sim_tick, 38400);
  ASSERT_NE(rider_slots[0], nullptr);
  EXPECT_EQ(rider_control[0], CONTROL_LOCAL);
  for (int32_t s = 1; s < MAX_RIDERS; ++s) EXPECT_EQ(rider_slots[s], nullptr);
  bike_record* b = rider_slots[0];
  EXPECT_EQ(b->gates_passed, 1);
  const dReal* p = frame_position(0);  // the build pose's origin at the gate, the frame near it
  EXPECT_NEAR(p[2], 256.0, 4.0);
  EXPECT_NEAR(p[0], 200.0, 4.0);
  dVector3 forward;
  dBodyVectorToWorld(b->frame_body, 0, 0, -1, forward);
  EXPECT_NEAR(forward[0], 1.0, 1e-3);  // facing through the gate
  EXPECT_EQ(viewed_slot, 0);

  // Back to the start: gates cut back, other slots emptied.
  rider_set_gate_time(b, 1, 38500);
  rider_set_gate_time(b, 2, 38600);
  b->gates_passed = 3;
  // The reset must keep the same rider record, as b is read again afterwards. Its three passed
  // steps go back to the one it had at the start.
  race_reset_to_start();
  EXPECT_EQ(b->gates_passed, 1);
  EXPECT_EQ(b->gate_ticks.count, 0);  // placing resets the bike; its passed count is cut back
  EXPECT_EQ(time_trial_last_lap, 0);
}

TEST_F(RaceStart, ATrackNameFromADemoOrServerMustBeListed) {
  message_watch seen;
  pretend_demo(2);
  // Replaces the opening door alone; no file is opened, because the track name is enough to have
  // the demo refused.
  demo_play_open = [] {
    demo_playback = {};
    demo_playback.rider_count = 1;
    std::snprintf(demo_playback.track, DEMO_TEXT_BYTES, "../../etc");
    return 1;
  };
  const std::vector<int32_t> k = kinds({{0, 2}});
  race_start(k.data(), 1, 0, 0, 1, 0);
  EXPECT_TRUE(seen.saw("Demo refused: its track is not installed"));
  EXPECT_STREQ(current_track_dir, "memory");
  EXPECT_EQ(demo_playback.rider_count, 0);
  ASSERT_NE(rider_slots[0], nullptr);  // the race runs on the menus' track

  int32_t server_kinds_saved[MAX_RIDERS];
  std::memcpy(server_kinds_saved, net_client.slot_kinds, sizeof server_kinds_saved);
  // A socket that is not negative makes the client count as online, so the server's track name is
  // looked up in the track list.
  net_client.socket = 5;
  net_client.track = "nowhere";
  net_client.slot_kinds[0] = SLOT_LOCAL;
  race_start(net_client.slot_kinds, 0, 0, 0, 1, 0);
  EXPECT_TRUE(seen.saw("Race refused: the server's track is not installed"));
  // Restored by hand, since reset_race_state touches neither the client's slot kinds nor its
  // track.
  std::memcpy(net_client.slot_kinds, server_kinds_saved, sizeof server_kinds_saved);
  net_client.track = nullptr;
  net_client.socket = -1;
}

}  // namespace

namespace {

TEST_F(RaceStart, AFailedTrackLoadLeavesNoRaceAndNoDemoOpen) {
  const std::vector<int32_t> k = kinds({{0, 1}, {1, 2}});
  // A working race first, so that there are riders which the failed start has to remove.
  race_start(k.data(), 0, 0, 0, 1, 0);
  ASSERT_NE(rider_slots[0], nullptr);
  pretend_demo(2);
  const char* missing[1] = {"nothere"};
  // Points at a local array, so it is put back before the test returns. The checks in between are
  // EXPECTs, which do not return early and skip that.
  track_list.folders = missing;
  current_track_name = nullptr;  // nothing loaded: the missing folder is to be loaded
  current_terrain = nullptr;
  race_start(k.data(), 1, 0, 0, 1, 0);
  current_terrain = ground.t;
  EXPECT_EQ(current_track_name, nullptr);
  for (int32_t s = 0; s < MAX_RIDERS; ++s) EXPECT_EQ(rider_slots[s], nullptr) << s;
  // The demo was opened before the track failed to load, so the failed start has to close it and
  // drop its riders as well.
  EXPECT_EQ(demo_playback.file, nullptr);
  EXPECT_EQ(demo_playback.rider_count, 0);
  EXPECT_EQ(sim_tick, 0);
  EXPECT_EQ(race_result_count, 0);
  track_list.folders = track.folders;
}

}  // namespace
