// The per-rider work of the race step and the world step on worker threads give the same race as on one thread,
// tick by tick.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "bike/bike_controls.h"
#include "bike/bike_crash.h"
#include "bike/rider_state_frame.h"
#include "race/race_step.h"
#include "race/race_workers.h"
#include "race_fixture.h"

namespace {

int32_t crash_tick = -1;  // the tick every other rider falls at; -1 for none

// Weaving at part throttle in rows close enough for the riders to touch; every other rider falls at crash_tick.
void weave(bike_record* b) {
  if (sim_tick == crash_tick && b->slot % 2 == 0) bike_crash(b);
  const float phase = float(b->slot) * 0.7f + float(sim_tick) * 0.03f;
  bike_set_clutch(b, 1);
  bike_set_throttle(b, 0.5f + 0.3f * std::sin(phase));
  const dReal* v = dBodyGetLinearVel(b->frame_body);
  bike_set_steer(b, v[0] * v[0] + v[2] * v[2] > 100 ? 0.2f * std::sin(phase * 0.5f) : 0.0f);
}

struct run_record {
  std::vector<std::vector<uint8_t>> frames;  // per tick, every rider's state frame in slot order
  std::vector<double> positions;             // every body's position after the last tick
  bool world_threaded = false;               // the world stepped on the workers
  int32_t got_up = 0;                        // riders put back on their bikes during the run
};

// Sixteen riders from eight gates this far apart (ft), ridden for this many ticks.
run_record run(int32_t threads, float gate_spacing = 3.2f, int32_t ticks = 768) {
  race_set_worker_threads(threads);
  start_slot_count = 8;
  for (int32_t g = 0; g < 8; ++g) start_slots[g] = {200, 0, 230.0f + gate_spacing * float(g), -1.5707963f, -1};
  std::vector<int32_t> kinds(MAX_RIDERS, SLOT_FROM_DEMO);
  for (int32_t s = 0; s < 16; ++s) kinds[size_t(s)] = SLOT_ROBOT;
  sim_tick = 77;
  race_start(kinds.data(), 0, 0, 0, 1, 0);
  race_start_tick = 10;
  run_record r;
  r.world_threaded = race_world_step_threaded();
  for (int32_t t = 0; t < ticks; ++t) {
    bool down[16];
    for (int32_t s = 0; s < 16; ++s) down[s] = rider_slots[s]->fall_timer > 0;
    race_step();
    std::vector<uint8_t> tick;
    for (int32_t s = 0; s < 16; ++s) {
      r.got_up += down[s] && rider_slots[s]->fall_timer == 0;
      uint8_t frame[RIDER_STATE_FRAME_BYTES];
      rider_state_encode(rider_slots[s], frame);
      tick.insert(tick.end(), frame, frame + sizeof frame);
    }
    r.frames.push_back(tick);
  }
  for (int32_t s = 0; s < 16; ++s)
    for (int32_t i = 0; i < BIKE_BODY_COUNT; ++i) {
      const dReal* p = dBodyGetPosition(bike_body(rider_slots[s], i));
      r.positions.insert(r.positions.end(), p, p + 3);
    }
  race_set_worker_threads(0);
  EXPECT_FALSE(race_world_step_threaded());
  return r;
}

class RaceWorkers : public FlatRace {};

TEST_F(RaceWorkers, EightThreadsRideTheSameRaceAsOne) {
  autopilot_step = weave;
  const run_record one = run(0);
  const run_record eight = run(8);
  autopilot_step = [](bike_record*) {};
  EXPECT_FALSE(one.world_threaded);
  EXPECT_TRUE(eight.world_threaded);
  ASSERT_EQ(one.frames.size(), eight.frames.size());
  for (size_t t = 0; t < one.frames.size(); ++t) ASSERT_EQ(one.frames[t], eight.frames[t]) << "tick " << t;
  EXPECT_EQ(one.positions, eight.positions);  // to the last bit
  // The riders did ride, and touched each other on the way.
  const double dx = one.positions[0] - 200.0;
  EXPECT_GT(std::fabs(dx), 50.0);
  start_slot_count = 0;
}

// Riders who fall in a close pack and get back on their bikes ride the same on eight threads as on one, tick by
// tick.
TEST_F(RaceWorkers, FallenRidersGetUpTheSameOnEightThreads) {
  autopilot_step = weave;
  crash_tick = 60;
  const run_record one = run(0, 2.2f, 800);
  const run_record eight = run(8, 2.2f, 800);
  crash_tick = -1;
  autopilot_step = [](bike_record*) {};
  EXPECT_GT(one.got_up, 0);  // some of the fallen are back on their bikes before the end
  ASSERT_EQ(one.frames.size(), eight.frames.size());
  for (size_t t = 0; t < one.frames.size(); ++t) ASSERT_EQ(one.frames[t], eight.frames[t]) << "tick " << t;
  EXPECT_EQ(one.positions, eight.positions);
  start_slot_count = 0;
}

}  // namespace
