// The race step: its thirteen steps in order with the doors they call, demo frames written and read, the start
// gates falling, false starts online only, remote riders extrapolated, taken from their history or left out when
// silent, and the time trial's lap cycle.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "base/stream.h"
#include "bike/bike_bodies.h"
#include "bike/bike_controls.h"
#include "bike/bike_identity.h"
#include "bike/rider_state_frame.h"
#include "race/race_step.h"
#include "race_fixture.h"
#include "support/message_watch.h"
#include "track/statues.h"

namespace {

std::vector<std::string>& trace() {
  static std::vector<std::string> t;
  return t;
}

class RaceStep : public FlatRace {
 protected:
  void SetUp() override {
    FlatRace::SetUp();
    if (HasFatalFailure()) return;
    trace().clear();
  }
  void TearDown() override {
    race_step_stage = [](int32_t) {};
    autopilot_step = [](bike_record*) {};
    particles_update = [] {};
    engine_sound_set_level = [](int32_t, float) {};
    demo_write_delayed_frames = [] {};
    demo_play_open = [] { return 0; };
    demo_record_open = [] {};
    bike_frame_at = [](int32_t, int32_t, uint8_t*) { return 0; };
    if (demo_recording) file_close(demo_recording);
    demo_recording = nullptr;
    if (demo_playback.file) file_close(demo_playback.file);
    demo_playback = {};
    if (statue_table.data) array_free(&statue_table);
    for (int32_t s = 0; s < MAX_RIDERS; ++s) newest_state_tick[s] = 0;
    net_client.track = nullptr;
    reset_race_state();
  }
  // An offline race of riders by slot kind on the flat ground.
  static void start(std::vector<std::pair<int32_t, int32_t>> set) {
    std::vector<int32_t> k(MAX_RIDERS, SLOT_FROM_DEMO);
    for (auto [slot, kind] : set) k[size_t(slot)] = kind;
    race_start(k.data(), 0, 0, 0, 1, 0);
  }
  static void online_kinds(std::vector<std::pair<int32_t, int32_t>> set) {
    for (int32_t& k : net_client.slot_kinds) k = SLOT_FROM_DEMO;
    for (auto [slot, kind] : set) net_client.slot_kinds[slot] = kind;
    net_client.socket = 3;
    net_client.track = "memory";
    race_start(net_client.slot_kinds, 0, 0, 0, 1, 0);
  }
};

TEST_F(RaceStep, ThirteenStepsInOrderWithTheirDoors) {
  start({{0, 2}, {1, 2}});
  // A demo being played with one rider and one whole record; the record is taken in step 12.
  uint8_t frame[RIDER_STATE_FRAME_BYTES];
  rider_state_encode(rider_slots[0], frame);
  std::filesystem::create_directories(data.root + "/Tarvex");
  std::ofstream(data.root + "/Tarvex/one.zvdemo", std::ios::binary).write(reinterpret_cast<char*>(frame), 39);
  bike_record* replayed = bike_create("cr125", 2, "3", nullptr, nullptr, nullptr, nullptr);
  rider_slots[2] = replayed;
  rider_control[2] = CONTROL_REPLAYED;
  bike_disable(replayed);
  demo_playback.file = file_open("@one.zvdemo", "rb");
  ASSERT_NE(demo_playback.file, nullptr);
  demo_playback.version = 5;
  demo_playback.record_bytes = 39;
  demo_playback.rider_count = 1;
  demo_playback.riders[0].slot = 2;  // race start maps the demo rider to its slot
  demo_recording = file_open("@recorded.zvdemo", "wb");
  ASSERT_NE(demo_recording, nullptr);

  race_step_stage = [](int32_t step) { trace().push_back(std::to_string(step)); };
  autopilot_step = [](bike_record* b) { trace().push_back("autopilot " + std::to_string(b->slot)); };
  particles_update = [] { trace().push_back("particles"); };
  engine_sound_set_level = [](int32_t slot, float level) {
    trace().push_back("sound " + std::to_string(slot) + " " + std::to_string(int(level)));
  };
  const int32_t tick = sim_tick;
  race_step();
  race_step();
  EXPECT_EQ(sim_tick, tick + 2);
  const std::vector<std::string> one = {"1", "2", "3", "4", "5", "6", "7", "autopilot 0", "autopilot 1",
                                        "8", "particles", "9", "10", "11", "12", "sound 2 1", "13"};
  std::vector<std::string> both = one;
  both.insert(both.end(), one.begin(), one.end());
  both[both.size() - 2] = "sound 2 0";  // the demo has ended: the rider falls silent
  EXPECT_EQ(trace(), both);

  file_close(demo_recording);
  demo_recording = nullptr;
  std::ifstream recorded(data.root + "/Tarvex/recorded.zvdemo", std::ios::binary | std::ios::ate);
  EXPECT_EQ(int(recorded.tellg()), 2 * 2 * 39);  // two ticks of the two robots, not the replayed rider
}

TEST_F(RaceStep, StartGatesFallAfterTheDropUnlessTouched) {
  start({{0, 2}});
  statue_table = array_create(sizeof(statue));
  statue gate = {};
  gate.x = 100, gate.z = 100, gate.heading = 0.5f;
  array_append(&statue_table, &gate);
  start_slot_count = 1;
  start_slots[0] = {100, 0, 100, 0.5f, 0};
  start_gate_drop[0] = 1;
  race_start_tick = sim_tick + 3;
  statue& st = array_get<statue>(&statue_table, 0);
  float upright[9];
  terrain_aligned_frame(upright, 100, 100, 0.5f);
  for (int i = 0; i < 4; ++i) race_step();  // up to the drop: still up, tilted by 3 pi / 16
  EXPECT_EQ(start_gate_drop[0], 1.0f);
  const float a = 0.58904862f;
  EXPECT_NEAR(st.frame[1], upright[1] * std::cos(a) - upright[2] * std::sin(a), 1e-5);
  st.contact_tick = sim_tick;  // a rider touching it this tick holds it
  race_step();
  EXPECT_EQ(start_gate_drop[0], 1.0f);
  for (int i = 0; i < 8; ++i) race_step();
  EXPECT_FLOAT_EQ(start_gate_drop[0], 0.5f);  // 1/16 a tick
  for (int i = 0; i < 20; ++i) race_step();
  EXPECT_EQ(start_gate_drop[0], 0.0f);
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(st.frame[k], upright[k], 1e-6) << k;
  start_slot_count = 0;
}

TEST_F(RaceStep, AGateHeldThroughItsTenSecondsFallsAfterwards) {
  start({{0, 2}});
  statue_table = array_create(sizeof(statue));
  statue gate = {};
  gate.x = 100, gate.z = 100;
  array_append(&statue_table, &gate);
  start_slot_count = 1;
  start_slots[0] = {100, 0, 100, 0, 0};
  start_gate_drop[0] = 1;
  race_start_tick = sim_tick;
  statue& st = array_get<statue>(&statue_table, 0);
  const int32_t window_end = race_start_tick + 10 * 128;
  while (sim_tick <= window_end) {  // a rider leaning on it every tick of the 10 s keeps it up
    st.contact_tick = sim_tick;
    race_step();
  }
  EXPECT_EQ(start_gate_drop[0], 1.0f);
  for (int i = 0; i < 16; ++i) {  // still pushed, it falls now at its usual rate
    st.contact_tick = sim_tick;
    race_step();
  }
  EXPECT_EQ(start_gate_drop[0], 0.0f);
  float upright[9];
  terrain_aligned_frame(upright, 100, 100, 0);
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(st.frame[k], upright[k], 1e-6) << k;
  start_slot_count = 0;
}

TEST_F(RaceStep, FalseStartsOnlyOnline) {
  message_watch seen;
  start({{0, 1}});
  race_start_tick = 1000;
  bike_translate(rider_slots[0], 4, 0, 0);  // 4 ft off its place before the drop
  race_step();
  EXPECT_FALSE(seen.saw("15 second false start penalty"));
  EXPECT_EQ(false_start_hold, 0);

  net_client.own_slot = 0;
  net_client.own_start_gate = 0;
  online_kinds({{0, 1}});
  race_start_tick = 1000;
  bike_record* me = rider_slots[0];
  bike_translate(me, 2.5f, 0, 0);  // within 3 ft: nothing
  race_step();
  EXPECT_EQ(false_start_hold, 0);
  bike_translate(me, 1.0f, 0, 0);
  const int32_t tick = sim_tick;
  race_step();
  EXPECT_TRUE(seen.saw("15 second false start penalty"));
  EXPECT_EQ(false_start_hold, 15 * 128 + 1000 - tick);
  bike_set_throttle(me, 1);
  bike_set_clutch(me, 1);
  race_step();  // held: the controls are forced before the physics step
  EXPECT_EQ(false_start_hold, 15 * 128 + 1000 - tick - 1);
  EXPECT_EQ(me->throttle, 0);
  EXPECT_EQ(me->clutch, 0);
  EXPECT_EQ(me->front_brake, 1);
  EXPECT_EQ(me->rear_brake, 1);
  EXPECT_EQ(me->sit_dab, 1);
}

TEST_F(RaceStep, RemoteRidersExtrapolatedAtMost64TicksOrTakenFromTheirHistory) {
  net_client.own_slot = 0;
  net_client.own_start_gate = 0;
  online_kinds({{0, 1}, {1, 5}});
  bike_record* remote = rider_slots[1];
  ASSERT_EQ(rider_control[1], CONTROL_REPLAYED);
  auto x_after_step = [&](int32_t age) {
    for (int32_t i = 0; i < BIKE_BODY_COUNT; ++i) {
      const dReal* p = dBodyGetPosition(bike_body(remote, i));
      for (int k = 0; k < 3; ++k) remote->saved_positions[i][k] = float(p[k]);
    }
    const float x0 = remote->saved_positions[BODY_FRAME][0];
    dBodySetLinearVel(remote->frame_body, 12.8, 0, 0);
    newest_state_tick[1] = sim_tick - age;
    race_step();
    return float(dBodyGetPosition(remote->frame_body)[0]) - x0;
  };
  EXPECT_NEAR(x_after_step(200), 12.8 * 64 / 128, 1e-3);
  EXPECT_NEAR(x_after_step(64), 12.8 * 64 / 128, 1e-3);
  EXPECT_NEAR(x_after_step(10), 12.8 * 10 / 128, 1e-3);

  // Silent for a second: the local rider no longer collides with it, even on top of it.
  bike_record* me = rider_slots[0];
  auto touched_when = [&](int32_t age) {
    const dReal* p = dBodyGetPosition(me->frame_body);
    const dReal* q = dBodyGetPosition(remote->frame_body);
    bike_translate(remote, float(p[0] - q[0]) + 0.5f, float(p[1] - q[1]), float(p[2] - q[2]));
    for (int32_t i = 0; i < BIKE_BODY_COUNT; ++i) {
      const dReal* b = dBodyGetPosition(bike_body(remote, i));
      for (int k = 0; k < 3; ++k) remote->saved_positions[i][k] = float(b[k]);
    }
    me->last_rider_contact_tick = -1;
    newest_state_tick[1] = sim_tick - age;
    race_step();
    return me->last_rider_contact_tick != -1;
  };
  EXPECT_TRUE(touched_when(1));
  EXPECT_FALSE(touched_when(128));

  // Spectating: the state of 127 ticks ago from the history.
  static std::vector<std::pair<int32_t, int32_t>> asked;
  asked.clear();
  bike_frame_at = [](int32_t slot, int32_t tick, uint8_t*) {
    asked.push_back({slot, tick});
    return 0;
  };
  net_client.own_start_gate = NO_SLOT;
  const int32_t tick = sim_tick;
  race_step();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], std::make_pair(1, tick - 127));
}

TEST_F(RaceStep, OnlineTheResultsAreRebuiltEvery512Ticks) {
  net_client.own_slot = 0;
  net_client.own_start_gate = 0;
  online_kinds({{0, 1}, {1, 5}});
  race_result_count = 0;
  sim_tick = 509;
  newest_state_tick[1] = sim_tick;
  race_step();  // to tick 510
  EXPECT_EQ(race_result_count, 0);
  race_step();  // to tick 511: (tick AND 511) = 511
  EXPECT_EQ(race_result_count, 2);
}

TEST_F(RaceStep, TimeTrialLapBecomesTheGhostsAndTheBestLap) {
  set_lap_lists(4, {0, 1, 2}, {3, 100001, 2});
  race_start(nullptr, 0, 0, 0, 1000, 0);
  ASSERT_NE(rider_slots[0], nullptr);
  bike_translate(rider_slots[0], 0, 0, 100);  // away from every gate: only the lap set up below counts
  static int32_t opened;
  opened = 0;
  demo_play_open = [] {
    ++opened;
    demo_playback = {};
    demo_playback.rider_count = 1;
    std::snprintf(demo_playback.riders[0].bike, DEMO_TEXT_BYTES, "yz250f");  // an old name, aliased
    std::snprintf(demo_playback.riders[0].number, 8, "9");
    return 1;
  };
  demo_record_open = [] { ++opened; };
  // During the tick the rider completes the timed lap: step 2 (the lap line) to step 5 in 300 ticks.
  race_step_stage = [](int32_t step) {
    if (step != 3) return;
    bike_record* b = rider_slots[0];
    for (int32_t k = 0; k <= 5; ++k) rider_set_gate_time(b, k, 38400 + (k >= 2 ? 100 * k : 10 * k));
    b->gates_passed = 6;
  };
  race_step();
  EXPECT_EQ(opened, 2);
  EXPECT_EQ(time_trial_last_lap, 300);
  EXPECT_EQ(time_trial_best_lap, 300);
  ASSERT_NE(rider_slots[1], nullptr);
  EXPECT_STREQ(bike_name(rider_slots[1]), "yz250f(2008)");
  EXPECT_EQ(rider_control[1], CONTROL_REPLAYED);
  EXPECT_EQ(rider_slots[0]->gates_passed, 2);  // cut back to the lap line's step, where the next lap starts
  EXPECT_EQ(rider_slots[1]->gates_passed, 2);
}

}  // namespace

TEST_F(RaceStep, RidersSideBySideCollideAndARiderApartDoesNot) {
  // Three bikes a foot and a half apart, their bars and riders overlapping, a fourth one beside them but out of
  // their reach and a fifth well behind: the collisions of the tick reach exactly the first three.
  start({{0, 2}, {1, 2}, {2, 2}, {3, 2}, {4, 2}});
  const float x[5] = {200, 201.5f, 203, 215, 201.5f}, z[5] = {256, 256, 256, 256, 300};
  for (int32_t r = 0; r < 5; ++r) {
    const dReal* p = dBodyGetPosition(rider_slots[r]->frame_body);
    bike_translate(rider_slots[r], x[r] - float(p[0]), 0, z[r] - float(p[2]));
  }
  static std::vector<int32_t> touched;
  touched.clear();
  race_step_stage = [](int32_t step) {
    if (step != 4) return;
    for (int32_t r = 0; r < 5; ++r)
      if (rider_slots[r]->last_rider_contact_tick == sim_tick) touched.push_back(r);
  };
  race_step();
  EXPECT_EQ(touched, (std::vector<int32_t>{0, 1, 2}));
}

namespace {

// The contact joints between any body of rider a and any body of rider b.
int32_t joints_between(int32_t a, int32_t b) {
  int32_t n = 0;
  for (int32_t i = 0; i < BIKE_BODY_COUNT; ++i) {
    dBodyID body = bike_body(rider_slots[a], i);
    for (int k = 0; k < dBodyGetNumJoints(body); ++k) {
      dJointID j = dBodyGetJoint(body, k);
      if (dJointGetType(j) != dJointTypeContact) continue;
      for (int32_t m = 0; m < BIKE_BODY_COUNT; ++m)
        if (dJointGetBody(j, 0) == bike_body(rider_slots[b], m) || dJointGetBody(j, 1) == bike_body(rider_slots[b], m))
          ++n;
    }
  }
  return n;
}

}  // namespace

TEST_F(RaceStep, RiderPairsAreTakenFastestFirst) {
  // Three bikes in a row, each touching its neighbours. The first pair of the tick is joined; a later pair of a rider
  // already touched pushes with forces. The pairs run from the fastest rider on, whatever the slots.
  struct speed_case {
    float speed[3];     // of each rider's frame, ft/s
    int32_t joined[2];  // the pair whose bodies get contact joints
  };
  const speed_case cases[] = {{{1, 2, 3}, {1, 2}}, {{3, 2, 1}, {0, 1}}, {{2, 1, 3}, {1, 2}}};
  for (const speed_case& c : cases) {
    start({{0, 2}, {1, 2}, {2, 2}});
    const float x[3] = {200, 201.5f, 203};
    for (int32_t r = 0; r < 3; ++r) {
      const dReal* p = dBodyGetPosition(rider_slots[r]->frame_body);
      bike_translate(rider_slots[r], x[r] - float(p[0]), 0, 256 - float(p[2]));
      dBodySetLinearVel(rider_slots[r]->frame_body, 0, 0, c.speed[r]);
    }
    static int32_t joints[3][3];
    race_step_stage = [](int32_t step) {
      if (step != 4) return;
      for (int32_t a = 0; a < 3; ++a)
        for (int32_t b = 0; b < 3; ++b) joints[a][b] = a == b ? 0 : joints_between(a, b);
    };
    race_step();
    race_step_stage = [](int32_t) {};
    const int32_t other = 3 - c.joined[0] - c.joined[1];
    EXPECT_GT(joints[c.joined[0]][c.joined[1]], 0) << c.speed[0] << " " << c.speed[1] << " " << c.speed[2];
    EXPECT_EQ(joints[other][c.joined[0]] + joints[other][c.joined[1]], 0)
        << c.speed[0] << " " << c.speed[1] << " " << c.speed[2];
    reset_race_state();
  }
}
