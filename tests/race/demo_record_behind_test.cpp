// Recording behind the tick: a race with falls and riders getting back on recorded through the queue gives the very
// file the recording at the tick gives, also when the recording closes with ticks still queued.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "bike/bike_controls.h"
#include "bike/bike_crash.h"
#include "bike/rider_state_frame.h"
#include "race/demo_files.h"
#include "race/demo_record_behind.h"
#include "race/race_start.h"
#include "race/race_step.h"
#include "race_fixture.h"
#include "support/child_process.h"
#include "support/demo_doors_reset.h"

namespace {

// Weaving at part throttle in rows close enough to touch; every other rider falls at tick 60 and gets up later.
void weave(bike_record* b) {
  if (sim_tick == 60 && b->slot % 2 == 0) bike_crash(b);
  const float phase = float(b->slot) * 0.7f + float(sim_tick) * 0.03f;
  bike_set_clutch(b, 1);
  bike_set_throttle(b, 0.5f + 0.3f * std::sin(phase));
  const dReal* v = dBodyGetLinearVel(b->frame_body);
  bike_set_steer(b, v[0] * v[0] + v[2] * v[2] > 100 ? 0.2f * std::sin(phase * 0.5f) : 0.0f);
}

class DemoBehind : public FlatRace {
 protected:
  void SetUp() override {
    FlatRace::SetUp();
    demo_doors_install();
  }
  void TearDown() override {
    demo_behind_pause(false);
    demo_record_behind = true;
    autopilot_step = [](bike_record*) {};
    demo_record_close();
    demo_doors_reset();
    start_slot_count = 0;
    reset_race_state();
  }
  struct recorded {
    std::string file;        // the demo as it stands once closed
    size_t open_bytes = 0;   // its size before the close
    int32_t got_up = 0;      // riders back on their bikes during the race
  };
  // Ten riders from five gates 2.2 ft apart, recorded for this many ticks; paused: the worker held all along.
  recorded race(bool behind, int32_t ticks, bool paused = false) {
    demo_record_behind = behind;
    demo_behind_pause(paused);
    start_slot_count = 5;
    for (int32_t g = 0; g < 5; ++g) start_slots[g] = {200, 0, 230.0f + 2.2f * float(g), -1.5707963f, -1};
    std::vector<int32_t> kinds(MAX_RIDERS, SLOT_FROM_DEMO);
    for (int32_t s = 0; s < 10; ++s) kinds[size_t(s)] = SLOT_ROBOT;
    sim_tick = 77;
    autopilot_step = weave;
    race_start(kinds.data(), 0, 1, 0, 1, 0);
    race_start_tick = 10;
    recorded r;
    for (int32_t t = 0; t < ticks; ++t) {
      bool down[10];
      for (int32_t s = 0; s < 10; ++s) down[s] = rider_slots[s]->fall_timer > 0;
      race_step();
      for (int32_t s = 0; s < 10; ++s) r.got_up += down[s] && rider_slots[s]->fall_timer == 0;
    }
    const std::string path = data.user_file("demos/default.zvdemo");
    if (demo_recording) stream_flush_wait(demo_recording);
    r.open_bytes = read_whole_file(path).size();
    demo_record_close();
    demo_behind_pause(false);
    r.file = read_whole_file(path);
    return r;
  }
};

TEST_F(DemoBehind, ARaceWithFallsRecordsTheSameBytesBehindTheTickAsAtIt) {
  const recorded at = race(false, 800);
  const recorded behind = race(true, 800);
  EXPECT_GT(at.got_up, 0);  // riders fell and got back on
  EXPECT_EQ(behind.got_up, at.got_up);
  const size_t frames = size_t(801) * 10 * RIDER_STATE_FRAME_BYTES;  // race start's and every tick's
  ASSERT_GT(at.file.size(), frames);
  ASSERT_EQ(behind.file.size(), at.file.size());
  EXPECT_TRUE(behind.file == at.file);
}

TEST_F(DemoBehind, ClosingWithTicksStillQueuedLosesNone) {
  const recorded at = race(false, 40);
  const recorded held = race(true, 40, true);
  // Held, the worker wrote no tick before the close: the file held the header and race start's frames alone.
  EXPECT_EQ(held.open_bytes, at.file.size() - size_t(40) * 10 * RIDER_STATE_FRAME_BYTES);
  EXPECT_TRUE(held.file == at.file);
}

}  // namespace
