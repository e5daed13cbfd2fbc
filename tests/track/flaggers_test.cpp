// Flaggers: the "flaggers" file with its standing flaggers, and the per-frame gate flags.
#include <gtest/gtest.h>

#include <set>

#include "base/stream.h"
#include "graphics/texture_cache.h"
#include "race/race_services.h"
#include "track/billboards.h"
#include "track/flaggers.h"
#include "track/timing_gates.h"
#include "track_test_fixture.h"

namespace {

// Text goes through flaggers_read into start_flagger, finish_flagger and flagger_table, and each
// flagger read gets a record in billboard_table. From then on flaggers_update works from
// race_results and rider_slots: it marks the gate that a touched-down rider heads for and swaps
// the texture on the billboard of a flagger watching it. Timing gates must be loaded before the
// flaggers, because gate numbers are clamped to the gate count. The fixture replaces the
// rider_touched_down hook, so a test decides who is down by filling a set.
const char* const FLAGGERS =
    "[ 1 0 1 ] [ 2 0 2 ] 3 0.5 2 @test/s0.ppm @test/s1.ppm @test/s2.ppm @test/s3.ppm @test/s4.ppm\n"
    "[ 5 0 5 ] 3 0.5 @test/f0.ppm @test/f1.ppm @test/f2.ppm @test/f3.ppm\n"
    "[ 10 1 10 ] 2 0.5 0 3 -5 9 @test/idle.ppm @test/wave.ppm\n"
    "[ 11 1 11 ] 2 0.5 -1 -1 -1 -1 @test/idle.ppm @test/wave.ppm\n";

// This is global because the hook is a plain function without access to the fixture, so TearDown
// has to empty it.
std::set<bike_record*> touched;
int fake_touched_down(bike_record* bike) { return touched.count(bike) ? 1 : 0; }

class Flaggers : public track_test {
 protected:
  char riders[4] = {};  // stand-ins: only their addresses are used
  void SetUp() override {
    track_test::SetUp();
    for (const char* name : {"s0", "s1", "s2", "s3", "s4", "f0", "f1", "f2", "f3", "idle", "wave"})
      write(std::string("test/") + name + ".ppm", solid_ppm(4, 4, uint8_t(name[0]), uint8_t(name[1]), 0));
    // Five gates let a flagger's gate numbers run from -1 to 4. The first lap has steps 0 to 4, so
    // step 5 is entry 0 of the normal lap and step 6 is entry 1.
    write("test/timing_gates", "checkpoints:\n" + std::string(5, ' ') +
                                   "1 [0 0 0] [1 0 0] 1 [1 0 0] [1 0 0] 1 [2 0 0] [1 0 0] 1 [3 0 0] [1 0 0] "
                                   "1 [4 0 0] [1 0 0]\nfirstlap: 0 1 2 3 4\nnormallap: 100000 1 2 3 4\n");
    timing_gates_load("@test/timing_gates");
    billboards_create();
    flaggers_create();
    rider_touched_down = fake_touched_down;
  }
  void TearDown() override {
    rider_touched_down = [](bike_record*) { return 0; };
    touched.clear();
    race_result_count = 0;
    // The slots point into the fixture's own riders array, which goes away with the fixture, so no
    // pointer may be left behind.
    for (bike_record*& slot : rider_slots) slot = nullptr;
    net_client.socket = -1, net_client.own_slot = 0;
    sim_tick = 0;
    track_test::TearDown();
  }
  void read(const std::string& text) {
    write("test/flaggers", text);
    stream* s = file_open("@test/flaggers", "rb");
    ASSERT_NE(s, nullptr);
    flaggers_read(s);
    file_close(s);
  }
  bike_record* rider(int k) { return reinterpret_cast<bike_record*>(&riders[k]); }
  // Follows the flagger to its billboard, since the swap shows in the billboard's texture while
  // the flagger's own two textures stay as read.
  texture_id shown(int32_t flagger_index) {
    const flagger& f = array_get<flagger>(&flagger_table, flagger_index);
    return array_get<billboard>(&billboard_table, f.billboard).texture;
  }
};

TEST_F(Flaggers, ReadsStandingFlaggersAndTheList) {
  read(FLAGGERS);
  EXPECT_EQ(start_flagger.billboard, 0);
  EXPECT_EQ(start_flagger.walk_time, 2.0f);
  EXPECT_EQ(start_flagger.second[2], 2.0f);
  EXPECT_STREQ(texture_name(start_flagger.textures[4]), "@test/s4.ppm");
  EXPECT_EQ(finish_flagger.billboard, 1);
  EXPECT_STREQ(texture_name(finish_flagger.textures[3]), "@test/f3.ppm");
  ASSERT_EQ(flagger_table.count, 2);
  // Billboards are added in file order: start is 0, finish is 1, and the two listed flaggers take
  // 2 and 3.
  ASSERT_EQ(billboard_table.count, 4);
  const flagger& f = array_get<flagger>(&flagger_table, 0);
  EXPECT_EQ(f.gates[0], 0);
  EXPECT_EQ(f.gates[1], 3);
  EXPECT_EQ(f.gates[2], -1);  // clamped into -1 .. gate count - 1
  // The 9 in the file is clamped to the last gate, 4.
  EXPECT_EQ(f.gates[3], 4);
  const billboard& board = array_get<billboard>(&billboard_table, f.billboard);
  EXPECT_EQ(board.height_offset, 1.0f);
  EXPECT_EQ(board.size, 2.0f);
  EXPECT_EQ(board.aspect, 0.5f);
  EXPECT_EQ(board.texture, f.idle_texture);
  EXPECT_STREQ(texture_name(f.active_texture), "@test/wave.ppm");
}

TEST_F(Flaggers, AFileThatEndsEarlyKeepsWhatWasRead) {
  // The finish line breaks off after two coordinates, so no finish flagger is made and its
  // billboard index stays -1.
  read("[ 1 0 1 ] [ 2 0 2 ] 3 0.5 2 @test/s0.ppm @test/s1.ppm @test/s2.ppm @test/s3.ppm @test/s4.ppm\n[ 5 0 ]");
  EXPECT_EQ(start_flagger.billboard, 0);
  EXPECT_EQ(finish_flagger.billboard, -1);
  EXPECT_EQ(flagger_table.count, 0);
  // The file set the walk time to 2, so the 1 expected below shows that starting over restores the
  // defaults.
  flaggers_free();
  flaggers_create();
  EXPECT_EQ(start_flagger.walk_time, 1.0f);  // the defaults
  EXPECT_EQ(start_flagger.billboard, -1);
}

TEST_F(Flaggers, ShowTheActivePictureWhileATouchedDownRiderHeadsForTheirGate) {
  read(FLAGGERS);
  const flagger& watching = array_get<flagger>(&flagger_table, 0);
  rider_slots[0] = rider(0);
  rider_slots[1] = rider(1);
  race_results[0] = {0, 3, 100};  // next gate: step 3, gate 3
  race_results[1] = {1, 6, 90};   // step 6 is normal-lap entry 1: gate 1, watched by nobody
  race_result_count = 2;

  flaggers_update();
  EXPECT_EQ(shown(0), watching.idle_texture);  // nobody has touched down
  touched.insert(rider(1));
  flaggers_update();
  // The flag is set for any gate a touched-down rider heads for, even when no flagger watches it.
  EXPECT_EQ(timing_gate_table[1].flag, 1);
  EXPECT_EQ(shown(0), watching.idle_texture);
  touched.insert(rider(0));
  flaggers_update();
  EXPECT_EQ(timing_gate_table[3].flag, 1);
  EXPECT_EQ(shown(0), watching.active_texture);
  EXPECT_EQ(shown(1), array_get<flagger>(&flagger_table, 1).idle_texture);  // gates all -1: always idle

  // Online, a replayed rider silent for a second or more is passed over; the own slot never is.
  net_client.socket = 3, net_client.own_slot = 1;
  rider_control[0] = CONTROL_REPLAYED;
  sim_tick = 1000;
  // Silence is sim_tick minus the newest state tick. At 1000 - 872 = 128 ticks the rider is passed
  // over, while at 127 he still counts.
  newest_state_tick[0] = 1000 - 128;
  flaggers_update();
  // The flag was 1 after the previous update, so each update has to clear old flags before it sets
  // new ones.
  EXPECT_EQ(timing_gate_table[3].flag, 0);
  EXPECT_EQ(shown(0), watching.idle_texture);
  newest_state_tick[0] = 1000 - 127;
  flaggers_update();
  EXPECT_EQ(timing_gate_table[3].flag, 1);
  // TearDown does not restore rider_control, so the test does it here.
  rider_control[0] = CONTROL_LOCAL;
}

}  // namespace
