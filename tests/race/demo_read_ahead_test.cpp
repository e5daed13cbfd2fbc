// A played demo read ahead: the riders posed from the ticks worked out ahead stand as the decode of each tick puts
// them, through rewinds and skips, and a demo cut short.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "bike/bike_bodies.h"
#include "bike/rider_state_frame.h"
#include "race/demo_files.h"
#include "race/demo_read_ahead.h"
#include "race/race_step.h"
#include "race_fixture.h"
#include "support/bike_state_bytes.h"
#include "support/demo_doors_reset.h"

namespace {

class DemoReadAhead : public ::testing::Test {
 protected:
  stock_data_scope data;
  flat_terrain ground;
  pretend_track track;
  static constexpr int32_t RIDERS = 4;
  static constexpr int32_t TICKS = 700;
  std::string recorded;
  void SetUp() override {
    ASSERT_TRUE(race_gl_ready()) << "the race tests need a display (run them under xvfb-run)";
    race_physics_setup();
    reset_race_state();
    start_slot_count = 0;
    demo_doors_install();
    demo_to_play = nullptr;
    set_lap_lists(4, {0, 1, 2}, {3, 100001, 2});
  }
  void TearDown() override {
    demo_ahead_wait = 0;
    demo_doors_reset();
    demo_to_play = nullptr;
    reset_race_state();
  }
  // RIDERS robots for TICKS ticks into the default demo, each pushed along z a little every tick so that every frame
  // differs.
  void record() {
    std::vector<int32_t> k(MAX_RIDERS, SLOT_FROM_DEMO);
    for (int32_t s = 0; s < RIDERS; ++s) k[size_t(s)] = SLOT_ROBOT;
    race_start(k.data(), 0, 1, 0, 10, 0);
    ASSERT_NE(demo_recording, nullptr);
    race_step_stage = [](int32_t step) {
      if (step != 2) return;
      for (int32_t s = 0; s < RIDERS; ++s) bike_translate(rider_slots[s], 0, 0, 0.02f * float(s + 1));
    };
    while (sim_tick < TICKS) race_step();
    race_step_stage = [](int32_t) {};
    demo_record_close();
    std::ifstream in(data.user_file("demos/default.zvdemo"), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    recorded = bytes.str();
  }
  // The demo at path played through its ticks with seeks between (tick, seconds), the riders' state after each tick.
  // each_tick, when given, is called after race start and after every tick.
  std::vector<std::vector<uint8_t>> play(const std::string& path, bool read_ahead,
                                         std::vector<std::pair<int32_t, double>> seeks,
                                         const std::function<void()>& each_tick = nullptr) {
    demo_to_play = path.c_str();
    demo_ahead_wait = 1;  // each tick read ahead is ready when it plays, however busy the machine
    const std::vector<int32_t> replay(MAX_RIDERS, SLOT_FROM_DEMO);
    race_start(replay.data(), 1, 0, 0, 10, 0);
    EXPECT_NE(demo_playback.file, nullptr);
    if (each_tick) each_tick();
    if (!read_ahead) demo_ahead_stop();  // no stream of its own: every tick decoded as it is read
    std::vector<std::vector<uint8_t>> states;
    for (int32_t n = 0; n < TICKS + 20; ++n) {
      for (auto [at, seconds] : seeks)
        if (n == at) demo_seek_seconds(seconds);
      race_step();
      if (each_tick) each_tick();
      std::vector<uint8_t> all;
      for (int32_t s = 0; s < RIDERS; ++s) {
        const std::vector<uint8_t> one = bike_state_bytes(rider_slots[s]);
        all.insert(all.end(), one.begin(), one.end());
      }
      states.push_back(all);
    }
    demo_ahead_wait = 0;
    demo_play_close();
    return states;
  }
};

TEST_F(DemoReadAhead, RidersStandAsTheDecodePutsThemThroughSeeksAndTheEnd) {
  ASSERT_NO_FATAL_FAILURE(record());
  struct Case {
    const char* what;
    std::vector<std::pair<int32_t, double>> seeks;
    size_t cut;  // bytes of frames cut off the end, 0 none
  };
  const Case cases[] = {
      {"straight through", {}, 0},
      // Back over ticks already read ahead, forward past them, and back to the very start.
      {"rewind and skip", {{300, -1.0}, {310, -0.05}, {400, 1.5}, {405, 0.02}, {500, -10.0}}, 0},
      {"cut short in a record", {}, 3 * RIDER_STATE_FRAME_BYTES + 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = data.root + "/ahead.zvdemo";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << recorded.substr(0, recorded.size() - c.cut);
    const std::vector<std::vector<uint8_t>> decoded = play(path, false, c.seeks);
    const int64_t served = demo_ahead_served;
    const std::vector<std::vector<uint8_t>> ahead = play(path, true, c.seeks);
    EXPECT_GT(demo_ahead_served - served, int64_t(TICKS) * 9 / 10);
    ASSERT_EQ(decoded.size(), ahead.size());
    for (size_t t = 0; t < decoded.size(); ++t) ASSERT_EQ(decoded[t], ahead[t]) << "tick " << t;
  }
}

// Poses worked out ahead are written into the bodies past the setters, which would leave a collision shape on a body
// where it was: a rider whose bodies carry one when the reading ahead begins is decoded tick by tick as ever, the
// shape following his body.
TEST_F(DemoReadAhead, ARiderWithACollisionShapeIsDecodedAsEver) {
  ASSERT_NO_FATAL_FAILURE(record());
  const std::string path = data.root + "/ahead.zvdemo";
  std::ofstream(path, std::ios::binary | std::ios::trunc) << recorded;
  const std::vector<std::vector<uint8_t>> decoded = play(path, false, {});
  dGeomID shape = nullptr;
  int32_t checked = 0;
  const int64_t served = demo_ahead_served;
  const std::vector<std::vector<uint8_t>> ahead = play(path, true, {}, [&] {
    dBodyID body = rider_slots[2]->rider_body;
    if (!shape) {
      shape = dCreateBox(nullptr, 0.5, 0.5, 0.5);
      dGeomSetBody(shape, body);
      EXPECT_FALSE(rider_state_bodies_bare(rider_slots[2]));
      EXPECT_TRUE(rider_state_bodies_bare(rider_slots[1]));
      demo_ahead_drop();  // what race start read ahead, for the bikes as they were
      return;
    }
    dReal box[6];
    dGeomGetAABB(shape, box);
    const dReal* at = dBodyGetPosition(body);
    for (int c = 0; c < 3; ++c) {
      EXPECT_LT(box[2 * c], at[c]) << "tick " << checked;
      EXPECT_GT(box[2 * c + 1], at[c]) << "tick " << checked;
    }
    ++checked;
  });
  dGeomDestroy(shape);
  EXPECT_GT(checked, TICKS);
  EXPECT_GT(demo_ahead_served - served, int64_t(TICKS) * 9 / 10);  // the other riders still posed ahead
  ASSERT_EQ(decoded.size(), ahead.size());
  for (size_t t = 0; t < decoded.size(); ++t) ASSERT_EQ(decoded[t], ahead[t]) << "tick " << t;
}

}  // namespace
