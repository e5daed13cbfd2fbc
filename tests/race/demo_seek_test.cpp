// Rewinding and skipping a played demo (by file position and by simulation), where seeking does nothing, racing
// against a demo.
#include <gtest/gtest.h>

#include <zlib.h>

#include <fstream>
#include <sstream>

#include "base/stream.h"
#include "bike/bike_bodies.h"
#include "bike/dirt_spray.h"
#include "bike/rider_state_frame.h"
#include "race/demo_files.h"
#include "race/race_step.h"
#include "race_fixture.h"
#include "support/demo_doors_reset.h"

namespace {

class DemoSeek : public ::testing::Test {
 protected:
  stock_data_scope data;
  flat_terrain ground;
  pretend_track track;
  static constexpr int32_t RIDERS = 4;
  static constexpr int32_t TICKS = 1100;
  std::string recorded;
  void SetUp() override {
    ASSERT_TRUE(race_gl_ready()) << "the race tests need a display (run them under xvfb-run)";
    race_physics_setup();
    reset_race_state();
    start_slot_count = 0;
    demo_doors_install();
    demo_to_play = nullptr;
    demo_accurate_skip = 0;
    set_lap_lists(4, {0, 1, 2}, {3, 100001, 2});
  }
  void TearDown() override {
    demo_doors_reset();
    demo_to_play = nullptr;
    demo_accurate_skip = 0;
    reset_race_state();
  }
  static std::vector<int32_t> kinds(std::initializer_list<std::pair<int32_t, int32_t>> set) {
    std::vector<int32_t> k(MAX_RIDERS, SLOT_FROM_DEMO);
    for (auto [slot, kind] : set) k[size_t(slot)] = kind;
    return k;
  }
  // Records RIDERS robots for TICKS ticks, each pushed along z a little every tick so every frame differs.
  void record() {
    const std::vector<int32_t> k = kinds({{0, SLOT_ROBOT}, {1, SLOT_ROBOT}, {2, SLOT_ROBOT}, {3, SLOT_ROBOT}});
    race_start(k.data(), 0, 1, 0, 10, 0);
    ASSERT_NE(demo_recording, nullptr);
    race_step_stage = [](int32_t step) {
      if (step != 2) return;
      for (int32_t s = 0; s < RIDERS; ++s) bike_translate(rider_slots[s], 0, 0, 0.02f * float(s + 1));
    };
    while (sim_tick < TICKS) race_step();
    race_step_stage = [](int32_t) {};
    demo_record_close();
    recorded = read_whole_file(data.user_file("demos/default.zvdemo"));
  }
  void play() {
    const std::vector<int32_t> replay(MAX_RIDERS, SLOT_FROM_DEMO);
    race_start(replay.data(), 1, 0, 0, 10, 0);
    ASSERT_NE(demo_playback.file, nullptr);
    ASSERT_EQ(demo_playback.rider_count, RIDERS);
  }
  std::string frame_of(int32_t tick, int32_t rider) const {
    return recorded.substr(demo_header_bytes + (size_t(tick) * RIDERS + size_t(rider)) * RIDER_STATE_FRAME_BYTES,
                           17);
  }
  // The frame's position and orientation (bytes 0 to 16), which survive the codec's decode and encode again.
  static std::string encoded(int32_t slot) {
    uint8_t f[RIDER_STATE_FRAME_BYTES];
    rider_state_encode(rider_slots[slot], f);
    return std::string(reinterpret_cast<char*>(f), 17);
  }
};

TEST_F(DemoSeek, RewindAndSkipByFilePositionAndBySimulation) {
  ASSERT_NO_FATAL_FAILURE(record());
  ASSERT_NO_FATAL_FAILURE(play());
  while (sim_tick < 1000) race_step();
  EXPECT_EQ(encoded(2), frame_of(1000, 2));
  bike_record* b = rider_slots[1];
  for (int32_t k = 0; k < 5; ++k) rider_set_gate_time(b, k, std::vector<int32_t>{500, 871, 872, 900, -1}[size_t(k)]);
  b->gates_passed = 5;
  rider_slots[3]->gates_passed = 0;
  results_final = 1;

  // Rewind 1 s: frames 870 and 871 read, the clock at 872, gate ticks after 872 (and a missed last step) cut.
  demo_seek_seconds(-1.0);
  EXPECT_EQ(sim_tick, 872);
  EXPECT_EQ(demo_playback.file->position, demo_header_bytes + 872u * RIDERS * RIDER_STATE_FRAME_BYTES);
  EXPECT_EQ(encoded(2), frame_of(871, 2));
  EXPECT_EQ(b->gates_passed, 3);
  EXPECT_EQ(results_final, 0);
  race_step();  // the replay stays one tick behind the clock after a seek
  EXPECT_EQ(sim_tick, 873);
  EXPECT_EQ(encoded(2), frame_of(872, 2));

  // Skip 1 s by file position: the gate ticks stay as they are.
  rider_set_gate_time(b, 3, 990);
  b->gates_passed = 4;
  demo_seek_seconds(1.0);
  EXPECT_EQ(sim_tick, 873 + 128);
  EXPECT_EQ(encoded(0), frame_of(873 + 128 - 1, 0));
  EXPECT_EQ(b->gates_passed, 4);

  // Skip with --accurate-skip: every tick simulated, without dirt, the dirt setting restored.
  demo_accurate_skip = 1;
  const int32_t roost = roost_frequency;
  demo_seek_seconds(0.5);
  EXPECT_EQ(sim_tick, 873 + 128 + 64);
  EXPECT_EQ(encoded(0), frame_of(873 + 128 + 64 - 1, 0));
  EXPECT_EQ(roost_frequency, roost);

  // Rewinding to before the start stops at frame 0; a skip past what a stream can address changes nothing.
  demo_accurate_skip = 0;
  demo_seek_seconds(-100.0);
  EXPECT_EQ(sim_tick, 2);
  EXPECT_EQ(encoded(3), frame_of(1, 3));
  demo_seek_seconds(1e9);
  demo_seek_seconds(std::nan(""));
  EXPECT_EQ(sim_tick, 2);
  // Skipping past the end of the frames leaves the riders where their last frame put them.
  demo_seek_seconds(20.0);
  EXPECT_EQ(sim_tick, 2 + 20 * 128);
  EXPECT_EQ(encoded(3), frame_of(1, 3));
}

TEST_F(DemoSeek, NoSeekWhileRecordingRacingAgainstTheDemoOrOnACompressedDemo) {
  ASSERT_NO_FATAL_FAILURE(record());
  // Racing against the demo (recording the local rider): the local rider rides, the replayed ones follow their
  // frames, and seeking does nothing.
  const std::vector<int32_t> against = kinds({{0, SLOT_LOCAL}});
  race_start(against.data(), 1, 0, 0, 10, 0);
  ASSERT_NE(demo_playback.file, nullptr);
  ASSERT_EQ(rider_control[0], CONTROL_LOCAL);
  for (int32_t s = 1; s <= RIDERS; ++s) ASSERT_EQ(rider_control[s], CONTROL_REPLAYED) << s;
  for (int i = 0; i < 10; ++i) race_step();
  EXPECT_EQ(encoded(1), frame_of(10, 0));
  EXPECT_EQ(encoded(4), frame_of(10, 3));
  demo_seek_seconds(-1.0);
  demo_seek_seconds(5.0);
  EXPECT_EQ(sim_tick, 10);

  // Pure playback while a demo is being recorded.
  const std::vector<int32_t> replay(MAX_RIDERS, SLOT_FROM_DEMO);
  const std::string copy = data.root + "/copy.zvdemo";
  std::ofstream(copy, std::ios::binary) << recorded;
  demo_to_play = copy.c_str();
  race_start(replay.data(), 1, 1, 0, 10, 0);
  ASSERT_NE(demo_recording, nullptr);
  for (int i = 0; i < 10; ++i) race_step();
  demo_seek_seconds(1.0);
  EXPECT_EQ(sim_tick, 10);
  demo_record_close();

  // A compressed demo plays but does not seek.
  const std::string packed = data.root + "/packed.zvdemo";
  gzFile gz = gzopen((packed + ".gz").c_str(), "wb");
  ASSERT_NE(gz, nullptr);
  gzwrite(gz, recorded.data(), unsigned(recorded.size()));
  gzclose(gz);
  demo_to_play = packed.c_str();
  race_start(replay.data(), 1, 0, 0, 10, 0);
  ASSERT_NE(demo_playback.file, nullptr);
  for (int i = 0; i < 10; ++i) race_step();
  EXPECT_EQ(encoded(1), frame_of(10, 1));
  demo_seek_seconds(-1.0);
  EXPECT_EQ(sim_tick, 10);
}

}  // namespace
