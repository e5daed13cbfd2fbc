// Bad track files: numbers that are not finite, names outside the data folders, and damaged gzip files.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "base/array.h"
#include "base/stream.h"
#include "support/gzip_member.h"
#include "track/billboards.h"
#include "track/flaggers.h"
#include "track/statues.h"
#include "track/timing_gates.h"
#include "track/trackside_cameras.h"
#include "track_test_fixture.h"

namespace {

// Runs damaged or out-of-bounds track files through their readers and checks how much of each
// survives. A bad number ends a slot or gate list but only skips a camera line; a refused file
// name costs the object that one resource, not its place in the table; a gzip file that fails its
// check is dropped whole. Most cases put a good entry beside the bad one, so a reader that refused
// everything would fail too. The two gates and laps here complete the start-slot texts into
// loadable files.
const char* const GATES =
    "checkpoints:\n5 [ 0 0 3 ] [ 1 0 0 ]\n5 [ 10 0 3 ] [ 1 0 0 ]\nfirstlap:\n0 1\nnormallap:\n0 1\n";

// The flat terrain is a member, so it outlives the base TearDown, which clears the global pointer
// to it. The camera list is freed here because the base fixture doesn't cover it.
class TrackBadInput : public track_test {
 protected:
  memory_terrain ground{3, 1.0f};
  void SetUp() override {
    track_test::SetUp();
    current_terrain = ground.t;
    statues_create();
    billboards_create();
    flaggers_create();
  }
  void TearDown() override {
    array_free(&trackside_camera_list);
    track_test::TearDown();
  }
  // For readers that take an open stream rather than a name. The assertion leaves only this helper
  // when the open fails; the caller goes on and its own count checks report the failure.
  void read_with(const char* file, const std::string& text, void (*reader)(stream*)) {
    write(std::string("test/") + file, text);
    stream* s = file_open((std::string("@test/") + file).c_str(), "rb");
    ASSERT_NE(s, nullptr);
    reader(s);
    file_close(s);
  }
};

// A refused slot ends the slot list, and as "checkpoints:" is then not the next thing read, the
// gates are lost too. A refused gate ends only the gate list: the count stays 1, not 0, so the lap
// lists behind it were still found. 1e39 is a finite double but exceeds the largest float, about
// 3.4e38, and 0x1p3 is simply 8.
TEST_F(TrackBadInput, StartSlotsAndGatesThatAreNotFiniteEndTheirList) {
  const struct {
    const char* what;
    std::string text;
    int32_t slots, gates;
  } cases[] = {
      {"finite", std::string("startinggate:\n[ 1 0 1 ] 0\n[ 2 0 2 ] 0.5\n") + GATES, 2, 2},
      {"nan position", std::string("startinggate:\n[ 1 0 1 ] 0\n[ nan 0 2 ] 0\n") + GATES, 1, 0},
      {"infinite heading", std::string("startinggate:\n[ 1 0 1 ] inf\n") + GATES, 0, 0},
      {"hex float heading", std::string("startinggate:\n[ 1 0 1 ] 0x1p3\n") + GATES, 1, 2},  // finite: kept
      {"overflowing height", std::string("startinggate:\n[ 1 1e39 1 ] 0\n") + GATES, 0, 0},
      {"overflowing gate radius", "checkpoints:\n5 [ 0 0 3 ] [ 1 0 0 ]\n1e99 [ 10 0 3 ] [ 1 0 0 ]\n"
                                  "firstlap:\n0 1\nnormallap:\n0 1\n", 0, 1},
  };
  for (const auto& c : cases) {
    // Slots place statues, so the table is emptied between cases.
    statues_free();
    statues_create();
    write("test/timing_gates", c.text);
    timing_gates_load("@test/timing_gates");
    EXPECT_EQ(start_slot_count, c.slots) << c.what;
    EXPECT_EQ(timing_gate_count, c.gates) << c.what;
    for (int32_t i = 0; i < start_slot_count; ++i) {
      EXPECT_TRUE(std::isfinite(start_slots[i].heading)) << c.what;
      EXPECT_TRUE(std::isfinite(start_slots[i].x)) << c.what;
    }
    for (int32_t i = 0; i < timing_gate_count; ++i) EXPECT_TRUE(std::isfinite(timing_gate_table[i].radius));
  }
}

TEST_F(TrackBadInput, CameraLinesThatAreNotFiniteArePassedOver) {
  // The three refused cameras have the bad number in x, y and z in turn, the last one by
  // overflowing a float. They lie between "fov 40" and the good camera to show that the pending
  // setting outlasts them.
  write("test/cameras", "fov nan\nautofovsize inf\naddcamera 1 2 3\n"
                        "fov 40\naddcamera nan 2 3\naddcamera 4 inf 6\naddcamera 7 1 1e40\naddcamera 5 1 5\n");
  trackside_cameras_load("@test/cameras");
  ASSERT_EQ(trackside_camera_list.count, 2);
  const trackside_camera& first = array_get<trackside_camera>(&trackside_camera_list, 0);
  EXPECT_EQ(first.fov, 90.0f);  // the default: "nan" was refused
  EXPECT_EQ(first.autofov_size, 0.0f);
  const trackside_camera& second = array_get<trackside_camera>(&trackside_camera_list, 1);
  EXPECT_EQ(second.x, 5.0f);
  EXPECT_EQ(second.fov, 40.0f);  // the lines between refused, the camera described before them kept
}

// The outside picture really exists, so a refusal is due to its name and not to a missing file.
// Two names climb out with "..", one is an absolute path, and the last points at a good picture
// but lacks the "@".
TEST_F(TrackBadInput, NamesOutsideTheDataFoldersAreNotLoaded) {
  write("test/sign.ppm", solid_ppm(4, 4, 200, 10, 10));
  put_file(root + "/outside.ppm", solid_ppm(4, 4, 1, 2, 3));  // beside the data folder, not inside it
  const std::string outside = root + "/outside.ppm";
  const std::string names[] = {outside, "@../outside.ppm", "@test/../../outside.ppm", "test/sign.ppm"};
  for (const std::string& name : names) {
    // The counts below are exact, so the tables are rebuilt for each name.
    statues_free();
    statues_create();
    billboards_free();
    billboards_create();
    // The refused name stands in all three places of the first statue. The statue is still placed,
    // with null names, and the second line shows that reading goes on.
    read_with("statues", "[ 1 0 1 ] 0 " + name + " " + name + " " + name + "\n[ 2 0 2 ] 0 null @test/sign.ppm null\n",
              statues_read);
    ASSERT_EQ(statue_table.count, 2) << name;
    const statue& refused = array_get<statue>(&statue_table, 0);
    EXPECT_EQ(refused.model_name, nullptr) << name;
    EXPECT_EQ(refused.texture_name, nullptr) << name;
    EXPECT_EQ(refused.shape_name, nullptr) << name;
    EXPECT_STREQ(array_get<statue>(&statue_table, 1).texture_name, "@test/sign.ppm");

    // The name is tried both bare and behind a colour prefix, as the prefix has to be split off
    // before the name can be judged.
    read_with("billboards", "[ 1 0 1 ] 2 1 " + name + "\n[ 2 0 2 ] 2 1 #ff0000#" + name + "\n[ 3 0 3 ] 2 1 @test/sign.ppm\n",
              billboards_read);
    ASSERT_EQ(billboard_table.count, 3) << name;
    for (int32_t i = 0; i < 2; ++i) {
      EXPECT_EQ(array_get<billboard>(&billboard_table, i).texture, 0u) << name;
      EXPECT_EQ(array_get<billboard>(&billboard_table, i).picture_name, nullptr) << name;
    }
    EXPECT_NE(array_get<billboard>(&billboard_table, 2).texture, 0u);

    // Flaggers add billboards of their own, so both tables start empty for this part.
    billboards_free();
    billboards_create();
    flaggers_free();
    flaggers_create();
    // One bad name per flagger line tested: the first of the start flagger's five pictures and the
    // second of the ordinary flagger's two. The neighbouring pictures must still load.
    read_with("flaggers",
              "[ 1 0 1 ] [ 2 0 2 ] 3 0.5 2 " + name + " @test/sign.ppm @test/sign.ppm @test/sign.ppm @test/sign.ppm\n"
              "[ 5 0 5 ] 3 0.5 @test/sign.ppm @test/sign.ppm @test/sign.ppm @test/sign.ppm\n"
              "[ 10 1 10 ] 2 0.5 0 -1 -1 -1 @test/sign.ppm " + name + "\n",
              flaggers_read);
    EXPECT_EQ(start_flagger.textures[0], 0u) << name;
    EXPECT_NE(start_flagger.textures[1], 0u) << name;
    EXPECT_EQ(array_get<billboard>(&billboard_table, start_flagger.billboard).picture_name, nullptr) << name;
    ASSERT_EQ(flagger_table.count, 1) << name;
    EXPECT_NE(array_get<flagger>(&flagger_table, 0).idle_texture, 0u) << name;
    EXPECT_EQ(array_get<flagger>(&flagger_table, 0).active_texture, 0u) << name;

    statues_free();
    statues_create();
    write("test/timing_gates", "startinggate:\n[ 1 0 1 ] 0 " + name + " " + name + " " + name + "\n" + GATES);
    timing_gates_load("@test/timing_gates");
    ASSERT_EQ(start_slot_count, 1) << name;
    // A refused model stays null; the default start-gate model isn't put in its place.
    EXPECT_EQ(array_get<statue>(&statue_table, start_slots[0].statue).model_name, nullptr) << name;
  }
}

TEST_F(TrackBadInput, DamagedTimingGatesAreRefusedWhole) {
  const std::string text = "startinggate:\n[ 1 0 1 ] 0\n[ 2 0 2 ] 0\n" + std::string(GATES);
  std::string member = gzip_of(text);
  // Only the ".gz" file exists, yet the load asks for the plain name.
  write("test/timing_gates.gz", member);
  timing_gates_load("@test/timing_gates");
  ASSERT_EQ(timing_gate_count, 2);  // whole, it reads
  ASSERT_EQ(start_slot_count, 2);
  // Taken after the good load, to show that the refused one adds nothing.
  const int32_t statues = statue_table.count;

  // The gzip trailer is eight bytes, the CRC and then the length, so this is the third CRC byte.
  // The compressed text itself stays intact: a reader that placed slots before checking the end
  // would have added statues by then.
  member[member.size() - 6] ^= 0x5a;  // the CRC in the trailer no longer matches the text
  write("test/timing_gates.gz", member);
  message_watch watch;
  timing_gates_load("@test/timing_gates");
  EXPECT_TRUE(watch.saw("Error reading timing_gates: the file is damaged"));
  EXPECT_EQ(timing_gate_count, 0);
  EXPECT_EQ(start_slot_count, 0);
  EXPECT_EQ(statue_table.count, statues);  // no start-gate statue was placed for the refused slots

  write("test/timing_gates.gz", member.substr(0, member.size() / 2));  // cut off
  // A new watch starts at the current message line; the first one would still find the earlier
  // message.
  message_watch cut;
  timing_gates_load("@test/timing_gates");
  EXPECT_TRUE(cut.saw("Error reading timing_gates: the file is damaged"));
  EXPECT_EQ(start_slot_count, 0);
}

}  // namespace
