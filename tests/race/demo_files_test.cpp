// Demo files: the header table (parsed values or the refusal), texts that would break a header line, recording a
// race on flat ground and reading it back, the demo-rider-to-slot map, version-4 records, the online recording.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "base/stream.h"
#include "bike/bike_bodies.h"
#include "bike/bike_identity.h"
#include "bike/bike_services.h"
#include "bike/engine.h"
#include "bike/rider_state_frame.h"
#include "fuzz/demo_file_harness.h"
#include "race/demo_files.h"
#include "race/demo_record_behind.h"
#include "race/state_history.h"
#include "race/race_step.h"
#include "race_fixture.h"
#include "support/demo_doors_reset.h"
#include "support/fuzz_corpus.h"
#include "support/message_watch.h"

namespace {

void write_all(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

class DemoFiles : public ::testing::Test {
 protected:
  stock_data_scope data;
  void SetUp() override {
    reset_race_state();
    demo_doors_install();
    demo_to_play = nullptr;
  }
  void TearDown() override {
    race_step_stage = [](int32_t) {};
    demo_doors_reset();
    demo_to_play = nullptr;
    demo_save_as[0] = 0;
    reset_race_state();
  }
  // Reads a header from a file holding text.
  int parse(const std::string& text, uint32_t* bytes) {
    const std::string path = data.root + "/header.zvdemo";
    write_all(path, text);
    stream* s = file_open(path.c_str(), "rb");
    if (!s) return -1;
    const int ok = demo_header_read(s, &demo_playback, bytes, 77);
    file_close(s);
    return ok;
  }
};

TEST_F(DemoFiles, HeaderTable) {
  struct header_case {
    const char* name;
    std::string text;
    int ok;
    int32_t version, riders, ticks, laps, start;
    const char* track;
    const char* bike0;
    const char* skin0;
    const char* helmet0;
    const char* number0;
  };
  const std::string rider = "cr250|gear_red|skin_blue|wheels_gold|helmet_x\n123\n";
  const header_case cases[] = {
      {"full", "ZV05 1 7680 3 1700\nrabbithill\n" + rider, 1, 5, 1, 7680, 3, 1700, "rabbithill", "cr250",
       "skin_blue", "helmet_x", "123"},
      {"empty fields", "ZV05 1 0 2 1664\nrabbithill\nkx125||||\n\n", 1, 5, 1, 0, 2, 1664, "rabbithill", "kx125", "", "",
       ""},
      {"only the bike, long number", "ZV05 1 0 2 1664\nt\nkx125\n98765\n", 1, 5, 1, 0, 2, 1664, "t", "kx125", "", "",
       "987"},
      {"missing laps and start", "ZV05 0 3840\nrabbithill\n", 1, 5, 0, 3840, 77, DEMO_DEFAULT_START_TICK, "rabbithill",
       "", "", "", ""},
      {"missing start", "ZV05 0 3840 4\nt\n", 1, 5, 0, 3840, 4, DEMO_DEFAULT_START_TICK, "t", "", "", "", ""},
      {"version 4", "ZV04 1 0 5 1800\nt\n" + rider, 1, 4, 1, 0, 5, 1800, "t", "cr250", "skin_blue", "helmet_x", "123"},
      {"version 6", "ZV06 1 0 5 1800\nt\n" + rider, 0, 0, 0, 0, 0, 0, "", "", "", "", ""},
      {"bad magic", "XV05 1 0 5 1800\nt\n" + rider, 0, 0, 0, 0, 0, 0, "", "", "", "", ""},
      {"two numbers", "ZV05 1\nt\n" + rider, 0, 0, 0, 0, 0, 0, "", "", "", "", ""},
      {"cut in the rider lines", "ZV05 2 0 5 1800\nt\n" + rider + "kx125|", 0, 0, 0, 0, 0, 0, "", "", "", "", ""},
      {"cut before the number line", "ZV05 1 0 5 1800\nt\ncr250\n", 0, 0, 0, 0, 0, 0, "", "", "", "", ""},
      {"no track line", "ZV05 0 0 5 1800\n", 0, 0, 0, 0, 0, 0, "", "", "", "", ""},
      {"R = 161", "ZV05 161 0 5 1800\nt\n", 0, 0, 0, 0, 0, 0, "", "", "", "", ""},
      {"R = -1", "ZV05 -1 0 5 1800\nt\n", 0, 0, 0, 0, 0, 0, "", "", "", "", ""},
      {"empty file", "", 0, 0, 0, 0, 0, 0, "", "", "", "", ""},
  };
  for (const header_case& c : cases) {
    SCOPED_TRACE(c.name);
    // Something left from an earlier header must not survive a refusal.
    demo_playback.rider_count = 9;
    std::snprintf(demo_playback.riders[0].bike, DEMO_TEXT_BYTES, "old");
    uint32_t bytes = 0;
    ASSERT_EQ(parse(c.text, &bytes), c.ok);
    EXPECT_STREQ(demo_playback.track, c.track);
    EXPECT_STREQ(demo_playback.riders[0].bike, c.bike0);
    EXPECT_EQ(demo_playback.riders[0].slot, -1);
    if (!c.ok) {
      EXPECT_EQ(demo_playback.rider_count, 0);
      continue;
    }
    EXPECT_EQ(bytes, c.text.size());
    EXPECT_EQ(demo_playback.version, c.version);
    EXPECT_EQ(demo_playback.record_bytes, c.version == 4 ? 26 : 39);
    EXPECT_EQ(demo_playback.rider_count, c.riders);
    EXPECT_EQ(demo_playback.length_ticks, c.ticks);
    EXPECT_EQ(demo_playback.laps, c.laps);
    EXPECT_EQ(demo_playback.start_tick, c.start);
    EXPECT_STREQ(demo_playback.riders[0].skin, c.skin0);
    EXPECT_STREQ(demo_playback.riders[0].helmet, c.helmet0);
    EXPECT_STREQ(demo_playback.riders[0].number, c.number0);
  }
  EXPECT_EQ(demo_rider_record_size(4), 26);
  EXPECT_EQ(demo_rider_record_size(5), 39);
  EXPECT_EQ(demo_rider_record_size(3), 0);
}

TEST_F(DemoFiles, APlaybackOpenFailureLeavesNoDemoOpen) {
  EXPECT_EQ(demo_play_open(), 0);  // no default demo yet
  write_all(data.user_file("demos/default.zvdemo"), "ZV05 2 0 5 1800\nt\nkx125\n");
  EXPECT_EQ(demo_play_open(), 0);
  EXPECT_EQ(demo_playback.file, nullptr);
  EXPECT_EQ(demo_playback.rider_count, 0);
  write_all(data.user_file("demos/default.zvdemo"), "ZV05 1 0 5 1800\nt\nkx125\n7\n");
  ASSERT_EQ(demo_play_open(), 1);
  EXPECT_NE(demo_playback.file, nullptr);
  EXPECT_EQ(demo_header_bytes, 26u);
  // A demo named for playback is opened instead of the default one.
  write_all(data.root + "/named.zvdemo", "ZV04 0 0 5 1800\nnamed\n");
  const std::string named = data.root + "/named.zvdemo";
  demo_to_play = named.c_str();
  ASSERT_EQ(demo_play_open(), 1);
  EXPECT_STREQ(demo_playback.track, "named");
  EXPECT_EQ(demo_playback.version, 4);
}

// A race on flat ground with the demo doors in place.
class DemoRace : public DemoFiles {
 protected:
  flat_terrain ground;
  pretend_track track;
  void SetUp() override {
    ASSERT_TRUE(race_gl_ready()) << "the race tests need a display (run them under xvfb-run)";
    race_physics_setup();
    DemoFiles::SetUp();
    start_slot_count = 0;
  }
  static std::vector<int32_t> kinds(std::initializer_list<std::pair<int32_t, int32_t>> set) {
    std::vector<int32_t> k(MAX_RIDERS, SLOT_FROM_DEMO);
    for (auto [slot, kind] : set) k[size_t(slot)] = kind;
    return k;
  }
  static std::string encoded(int32_t slot) {
    uint8_t f[RIDER_STATE_FRAME_BYTES];
    rider_state_encode(rider_slots[slot], f);
    return std::string(reinterpret_cast<char*>(f), sizeof f);
  }
};

TEST_F(DemoRace, ARecordingHoldsTheHeaderAndEveryTicksFrameAsTheRaceRuns) {
  const std::vector<int32_t> k = kinds({{0, SLOT_ROBOT}, {1, SLOT_FROM_DEMO}, {2, SLOT_ROBOT}});
  race_start(k.data(), 0, 1, 0, 3, 0);
  ASSERT_NE(demo_recording, nullptr);
  std::string frames = encoded(0) + encoded(2);
  for (int i = 0; i < 20; ++i) {
    race_step();
    frames += encoded(0) + encoded(2);
  }
  // Everything written so far reaches the file while the recording is still open, nobody asking (its writing
  // thread writes within a few milliseconds; the wait allows a slow machine).
  const std::string header = "ZV05 2 0 3 " + std::to_string(race_start_tick) + "\nmemory\n";
  std::string file;
  for (int waited = 0; waited < 10000; ++waited) {
    file = read_whole_file(data.user_file("demos/default.zvdemo"));
    // (the rider lines lie between the header's first lines and the frames: the file is whole once it ends so)
    if (file.size() >= frames.size() + header.size() &&
        file.compare(file.size() - frames.size(), frames.size(), frames) == 0)
      break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(file.compare(0, header.size(), header), 0) << file.substr(0, 80);
  uint32_t bytes = 0;
  ASSERT_EQ(parse(file, &bytes), 1);
  EXPECT_EQ(demo_playback.rider_count, 2);
  EXPECT_STREQ(demo_playback.riders[0].bike, bike_name(rider_slots[0]));
  EXPECT_STREQ(demo_playback.riders[1].number, rider_slots[2]->number);
  EXPECT_EQ(file.substr(bytes), frames);

  // "namedemo": the recorded file takes the save-as name when it closes.
  std::snprintf(demo_save_as, sizeof demo_save_as, "race1.zvdemo");
  demo_record_close();
  EXPECT_EQ(read_whole_file(data.user_file("demos/race1.zvdemo")), file);
  EXPECT_FALSE(std::filesystem::exists(data.user_file("demos/default.zvdemo")));
  EXPECT_EQ(demo_save_as[0], 0);
}

TEST_F(DemoRace, HeaderTextsLoseTheCharactersThatWouldBreakTheirLines) {
  const std::vector<int32_t> k = kinds({{0, SLOT_ROBOT}});
  race_start(k.data(), 0, 0, 0, 3, 0);
  std::snprintf(rider_slots[0]->number, sizeof rider_slots[0]->number, "|\r\n");
  const char* saved = current_track_dir;
  current_track_dir = "a|b\nc";
  const std::string path = data.root + "/written.zvdemo";
  stream* s = file_open(path.c_str(), "wb");
  ASSERT_NE(s, nullptr);
  demo_header_write(s);
  file_close(s);
  current_track_dir = saved;
  const std::string text = read_whole_file(path);
  EXPECT_NE(text.find("\na_b_c\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n___\n"), std::string::npos) << text;
  uint32_t bytes = 0;
  ASSERT_EQ(parse(text, &bytes), 1);
  EXPECT_EQ(bytes, text.size());
  EXPECT_STREQ(demo_playback.riders[0].number, "___");
}

TEST_F(DemoRace, AFailedRenameIsReported) {
  const std::vector<int32_t> k = kinds({{0, SLOT_ROBOT}});
  race_start(k.data(), 0, 1, 0, 3, 0);
  ASSERT_NE(demo_recording, nullptr);
  std::snprintf(demo_save_as, sizeof demo_save_as, "no/such/folder/x.zvdemo");
  message_watch watch;
  demo_record_close();
  EXPECT_TRUE(watch.saw("Could not rename the demo"));
  EXPECT_TRUE(std::filesystem::exists(data.user_file("demos/default.zvdemo")));
}

// A version-4 demo of three riders whose second bike could not be made: 26-byte records, the second rider's read
// and dropped at that size, so the third's still reach its slot; at the end of the frames the riders stay where the
// last frame put them.
TEST_F(DemoRace, AVersionFourDemoPlaysWithTheRecordsOfARiderWithoutASlotDropped) {
  const int32_t riders = 3, frames = 40;
  std::string demo = "ZV04 3 0 2 1800\nmemory\nkx125||||\n11\nkx250||||\n22\ncr250||||\n33\n";
  const size_t header = demo.size();
  rider_state_scales sc = {ground.t->terrain_size, rider_state_height_origin, 0.5f, 1.0f, -0.5f, 0.5f};
  auto x_of = [](int32_t rider, int32_t f) { return 100.0 + 50.0 * rider + 0.25 * f; };
  for (int32_t f = 0; f < frames; ++f)
    for (int32_t r = 0; r < riders; ++r) {
      rider_state_values v = {};
      v.frame_position[0] = x_of(r, f);
      v.frame_position[1] = 3;
      v.frame_position[2] = 200;
      v.frame_orientation[0] = v.rider_orientation[0] = 1;
      v.state = rider_state_byte(0, 1, 0, 0);
      v.engine_rpm = 1000.0f * float(r + 1);
      uint8_t v5[RIDER_STATE_FRAME_BYTES], v4[RIDER_STATE_FRAME_V4_BYTES];
      rider_state_pack(v, sc, v5);
      std::memcpy(v4, v5, 20);
      v4[20] = 128;                      // the rider halfway along the legacy lean
      std::memcpy(v4 + 21, v5 + 34, 5);  // axles, state byte, engine speed
      demo.append(reinterpret_cast<const char*>(v4), sizeof v4);
    }
  const std::string path = data.root + "/v4.zvdemo";
  write_all(path, demo);
  demo_to_play = path.c_str();
  const std::vector<int32_t> replay(MAX_RIDERS, SLOT_FROM_DEMO);
  race_start(replay.data(), 1, 0, 0, 10, 0);
  ASSERT_NE(demo_playback.file, nullptr);
  // As race start leaves a slot whose bike could not be made: empty, its demo rider mapped to none.
  ASSERT_NE(rider_slots[1], nullptr);
  bike_free(rider_slots[1]);
  rider_slots[1] = nullptr;
  demo_playback.riders[1].slot = -1;
  EXPECT_EQ(demo_playback.version, 4);
  EXPECT_EQ(demo_header_bytes, header);
  EXPECT_EQ(race_start_tick, 1800);
  EXPECT_EQ(demo_playback.riders[0].slot, 0);
  EXPECT_EQ(demo_playback.riders[2].slot, 2);
  ASSERT_NE(rider_slots[0], nullptr);
  ASSERT_EQ(rider_slots[1], nullptr);
  ASSERT_NE(rider_slots[2], nullptr);
  EXPECT_STREQ(rider_slots[2]->number, "33");
  for (int32_t t = 0; t < frames + 5; ++t) {
    const int32_t f = t < frames ? t : frames - 1;
    SCOPED_TRACE("tick " + std::to_string(t));
    EXPECT_NEAR(dBodyGetPosition(rider_slots[0]->frame_body)[0], x_of(0, f), 1e-3);
    EXPECT_NEAR(dBodyGetPosition(rider_slots[2]->frame_body)[0], x_of(2, f), 1e-3);
    EXPECT_NEAR(bike_engine_rpm(rider_slots[2]), 3000.0f, 1.0f);
    const uint32_t read = uint32_t(std::min(t + 1, frames)) * riders * RIDER_STATE_FRAME_V4_BYTES;
    EXPECT_EQ(demo_playback.file->position, header + read);
    race_step();
  }
}

// The time trial's ghost laps on five gates in a row (first lap 0, 1; normal lap 2, 3, 4, 0, 1), the rider carried along
// them at a set speed and back to the start of the row after the last: "lastlap.zvdemo" is recorded each lap, copied
// to "fastlap.zvdemo" when the lap was faster than the ghost's, and the ghost rides the fast lap beside the rider.
float time_trial_speed = 40;  // ft/s along the row of gates

// "fastlap.zvdemo" as the copy of the last lap: the bytes before the lap's last tick and that tick's frame.
bool copied_last_lap(const std::string& fast, const std::string& before) {
  return fast.size() == before.size() + RIDER_STATE_FRAME_BYTES && fast.compare(0, before.size(), before) == 0;
}

TEST_F(DemoRace, TimeTrialLapsRecordTheLastLapAndKeepTheFastestAsTheGhost) {
  set_lap_lists(5, {0, 1}, {2, 3, 4, 0, 1});
  race_start(nullptr, 0, 0, 0, 1000, 0);
  ASSERT_EQ(time_trial_mode, 1);
  ASSERT_NE(rider_slots[0], nullptr);
  race_step_stage = [](int32_t step) {
    if (step != 2) return;
    bike_record* b = rider_slots[0];
    const float x = float(dBodyGetPosition(b->front_wheel_body)[0]);
    bike_translate(b, x > 530 ? -460.0f : time_trial_speed * TICK_SECONDS, 0, 0);
  };
  const std::string last = data.user_file("memory/lastlap.zvdemo"), fast = data.user_file("memory/fastlap.zvdemo");
  // Rides until a lap of slot 0 ends (the lap cycle starts the next timed lap: its gate record cut back to the lap
  // line); the bytes of "lastlap.zvdemo" before that tick, whose own frame the recording then still takes.
  std::string before_end;
  auto ride_lap = [&] {
    for (int i = 0; i < 100 * TICKS_PER_SECOND; ++i) {
      demo_behind_wait();  // every tick queued so far handed to the stream
      if (demo_recording) stream_flush_wait(demo_recording);  // and in the file
      before_end = read_whole_file(last);
      const int32_t laps = rider_laps_completed(rider_slots[0]), steps = rider_slots[0]->gates_passed;
      race_step();
      if (rider_laps_completed(rider_slots[0]) != laps || rider_slots[0]->gates_passed < steps) return;
    }
    FAIL() << "no lap ended";
  };
  ride_lap();  // the first lap ends at the lap line: the first timed lap starts, recorded, no ghost yet
  EXPECT_NE(demo_recording, nullptr);
  EXPECT_EQ(rider_slots[1], nullptr);
  EXPECT_FALSE(std::filesystem::exists(fast));
  EXPECT_EQ(rider_slots[0]->gates_passed, 2);

  time_trial_speed = 40;
  ride_lap();  // the first timed lap becomes the ghost, there being none
  const int32_t first_lap = time_trial_last_lap;
  EXPECT_GT(first_lap, 0);
  EXPECT_EQ(time_trial_best_lap, first_lap);
  EXPECT_TRUE(copied_last_lap(read_whole_file(fast), before_end));
  ASSERT_NE(rider_slots[1], nullptr);
  EXPECT_EQ(rider_control[1], CONTROL_REPLAYED);
  EXPECT_EQ(demo_playback.rider_count, 1);

  time_trial_speed = 60;  // faster than the ghost: this lap replaces it
  const std::string ghost_lap = read_whole_file(fast);
  const size_t ghost_header = demo_header_bytes;
  for (int32_t k = 1; k < 40; ++k) {
    race_step();
    // The ghost rides the recorded lap as far into it as the rider is into his: its first frame was written a tick
    // after the lap line, and it reads it a tick after this lap's.
    EXPECT_EQ(encoded(1), ghost_lap.substr(ghost_header + size_t(k - 1) * RIDER_STATE_FRAME_BYTES, 39)) << k;
  }
  ride_lap();
  EXPECT_LT(time_trial_last_lap, first_lap);
  EXPECT_EQ(time_trial_best_lap, time_trial_last_lap);
  EXPECT_TRUE(copied_last_lap(read_whole_file(fast), before_end));

  time_trial_speed = 30;  // slower: the ghost stays
  const std::string kept = read_whole_file(fast);
  const int32_t best = time_trial_best_lap;
  ride_lap();
  EXPECT_GT(time_trial_last_lap, best);
  EXPECT_EQ(time_trial_best_lap, best);
  EXPECT_EQ(read_whole_file(fast), kept);
  race_step_stage = [](int32_t) {};
}

// Online recording runs 127 ticks behind, from the state history filled here by hand as the server would (a frame
// every fourth tick): nothing before tick 127, then the frame of tick t = sim_tick - 127 for every rider; a remote
// rider silent for a second is written with its position (bytes 0 to 8) and engine speed (37, 38) zeroed until it
// sends again, the own rider never.
TEST_F(DemoFiles, OnlineRecordingWritesTheHistoryFramesOf127TicksAgo) {
  state_history_install();
  bike_record* own = timing_rider(0, {}, "1", "kx125");
  bike_record* remote = timing_rider(3, {}, "33", "cr250");
  rider_control[0] = CONTROL_LOCAL;
  rider_control[3] = CONTROL_REPLAYED;
  net_client.socket = 7;  // online, racing from start gate 0 in slot 0
  net_client.own_slot = 0;
  net_client.own_start_gate = 0;
  net_client.riders[3].skin = "@bikes/skin_3.png";
  auto frame_of = [](int32_t slot, int32_t tick) {
    std::string f(RIDER_STATE_FRAME_BYTES, 0);
    for (int32_t i = 0; i < RIDER_STATE_FRAME_BYTES; ++i) f[size_t(i)] = char((slot * 50 + tick + i) | 1);
    return f;
  };
  auto bytes_of = [](const std::string& f) { return reinterpret_cast<const uint8_t*>(f.data()); };
  auto mixed = [&](int32_t slot, int32_t from, int32_t to, int32_t t) {
    uint8_t m[RIDER_STATE_FRAME_BYTES];
    bike_frame_lerp(m, bytes_of(frame_of(slot, from)), bytes_of(frame_of(slot, to)),
                    double(t - from) / double(to - from));
    return std::string(reinterpret_cast<const char*>(m), sizeof m);
  };
  demo_record_open();
  ASSERT_NE(demo_recording, nullptr);
  const int32_t ticks = 700;
  for (sim_tick = 0; sim_tick < ticks; ++sim_tick) {
    for (int32_t s : {0, 3}) {
      // The remote rider sends nothing from tick 297 to 499.
      if (sim_tick % 4 != 0 || (s == 3 && sim_tick > 296 && sim_tick < 500)) continue;
      state_history_append(s, sim_tick, bytes_of(frame_of(s, sim_tick)));
      newest_state_tick[s] = sim_tick;
    }
    demo_write_delayed_frames();
  }
  demo_record_close();
  net_client.socket = -1;
  const std::string file = read_whole_file(data.user_file("demos/default.zvdemo"));
  uint32_t bytes = 0;
  ASSERT_EQ(parse(file, &bytes), 1);
  EXPECT_EQ(demo_playback.rider_count, 2);
  EXPECT_STREQ(demo_playback.riders[1].bike, "cr250");
  EXPECT_STREQ(demo_playback.riders[1].skin, "@bikes/skin_3.png");  // online the looks come from the client
  // Frames of ticks 0 .. ticks - 1 - 127, two riders each.
  ASSERT_EQ(file.size(), bytes + size_t(ticks - DEMO_ONLINE_DELAY_TICKS) * 2 * RIDER_STATE_FRAME_BYTES);
  for (int32_t t = 0; t < ticks - DEMO_ONLINE_DELAY_TICKS; ++t) {
    SCOPED_TRACE("tick " + std::to_string(t));
    const size_t at = bytes + size_t(t) * 2 * RIDER_STATE_FRAME_BYTES;
    const int32_t t0 = t / 4 * 4;
    EXPECT_EQ(file.substr(at, 39), t % 4 ? mixed(0, t0, t0 + 4, t) : frame_of(0, t));
    std::string want = t % 4 ? mixed(3, t0, t0 + 4, t) : frame_of(3, t);
    if (t > 296 && t < 500) {
      if (t + DEMO_ONLINE_DELAY_TICKS < 500) {
        // Written before tick 500 arrived: the newest frame (296) without its mark; silent by then (128 ticks or
        // more past 296), so position and engine speed zeroed.
        want = frame_of(3, 296);
        want[18] = char(want[18] & ~1);
        std::fill(want.begin(), want.begin() + 9, 0);
        want[37] = want[38] = 0;
      } else {
        want = mixed(3, 296, 500, t);  // written later: between the frames around the gap
      }
    }
    EXPECT_EQ(file.substr(at + 39, 39), want);
  }
  (void)own;
  (void)remote;
  net_client.riders[3].skin = nullptr;
  free_timing_riders();
  state_history_reset();
  bike_frame_at = [](int32_t, int32_t, uint8_t*) { return 0; };
}

}  // namespace

TEST(DemoFileFuzz, SeedsReplay) { replay_fuzz_corpus("demo_file", fuzz_demo_file); }
