// The "timing_gates" file: start slots and their statues, gates, the lap lists, rejection and the writer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "autopilot/autopilot_services.h"
#include "base/math_constants.h"
#include "platform/quav_check.h"
#include "track/statues.h"
#include "track/timing_gates.h"
#include "track_test_fixture.h"

namespace {

// Feeds small hand-written texts to the timing-gates reader and checks the globals it fills: start
// slots and the statues placed for them, the gate table, the joined lap sequence and the stores
// sized from it. Texts go into the scratch data folder and are read back through an "@" name,
// while the writer's output lands in the user folder and has to be moved back before it can be
// read again. The gate block built here stops before the lap lists, so a case appends its own or
// leaves them out to provoke a rejection.
std::string five_gates() {
  std::string out = "checkpoints:\n";
  for (int i = 0; i < 5; ++i) out += "5 [ " + std::to_string(10 * i) + " 0 3 ] [ 1 0 0 ]\n";
  return out;
}

// The statue table must exist before a load, because a start slot places a statue and keeps its
// index. The base fixture frees both the gates and the statues afterwards, so a test here needs no
// cleanup of its own.
class TimingGates : public track_test {
 protected:
  void SetUp() override {
    track_test::SetUp();
    statues_create();
  }
  // Replaces the file and reads it at once. The write also drops the file index, so a second call
  // in one test sees the new text. Statues from an earlier call stay in the table.
  void load(const std::string& text) {
    write("test/timing_gates", text);
    timing_gates_load("@test/timing_gates");
  }
  static const statue& statue_at(int32_t i) { return array_get<statue>(&statue_table, i); }
};

// Entries are clamped to the last gate, not wrapped: with 5 gates, 7 becomes 4 and not 2. For
// marked entries the gate is the remainder by 100000, and one mark is put back: 200003 leaves 3
// and gives 100003, while 2147483647 leaves 83647, is clamped to 4 and gives 100004.
TEST(GateEntries, NormaliseIntoTheGateCountKeepingSwitchMarks) {
  const struct {
    int32_t entry, gates, want;
  } cases[] = {{2, 5, 2},           {7, 5, 4},          {-3, 5, 0},          {100002, 5, 100002},
               {100007, 5, 100004}, {200003, 5, 100003}, {2147483647, 5, 100004}, {0, 1, 0}};
  for (const auto& c : cases) EXPECT_EQ(gate_entry_normalise(c.entry, c.gates), c.want) << c.entry;
}

TEST_F(TimingGates, ReadsSlotsGatesAndLapsAndSizesTheLineStore) {
  // The three slots cover the optional names: none given, only a model, and all three with "null"
  // for the picture. The first lap also holds 7 and -3, which lie outside the five gates.
  load("startinggate:\n"
       "[ 10 0.5 20 ] 4\n"
       "  [ 11 0 21 ] 0 @test/gate.qm\n"
       "[ 12 0 22 ] -1 @test/gate.qm null @test/gate.shp\n" +
       five_gates() +
       "firstlap:\n0 1 100002 7 -3\n"
       "normallap:\n100001 2 3 100004 0\n");
  ASSERT_EQ(start_slot_count, 3);
  const start_gate_slot& first = start_slots[0];
  // A heading of 4 is more than half a turn, so it is stored as the same direction one turn lower,
  // about -2.283.
  EXPECT_NEAR(first.heading, 4.0 - 2.0 * PI, 1e-5);
  EXPECT_EQ(first.y, 0.5f);
  const statue& gate = statue_at(first.statue);
  EXPECT_NEAR(gate.x, 10.0 - 3.0 * std::sin(first.heading), 1e-5);  // 3 back, against (sin h, cos h)
  EXPECT_NEAR(gate.z, 20.0 - 3.0 * std::cos(first.heading), 1e-5);
  EXPECT_EQ(gate.height_offset, 0.5f);
  EXPECT_EQ(gate.heading, first.heading);
  EXPECT_STREQ(gate.model_name, "@startgate.qm");
  EXPECT_STREQ(gate.texture_name, "@startgate.ppm");
  EXPECT_STREQ(gate.shape_name, "@startgate.shp");
  EXPECT_STREQ(statue_at(start_slots[1].statue).model_name, "@test/gate.qm");
  EXPECT_STREQ(statue_at(start_slots[1].statue).texture_name, "@startgate.ppm");
  EXPECT_EQ(statue_at(start_slots[2].statue).texture_name, nullptr);  // "null" is no picture
  EXPECT_STREQ(statue_at(start_slots[2].statue).shape_name, "@test/gate.shp");

  ASSERT_EQ(timing_gate_count, 5);
  EXPECT_EQ(timing_gate_table[3].position[0], 30.0f);
  EXPECT_EQ(timing_gate_table[3].radius, 5.0f);
  EXPECT_EQ(timing_gate_table[3].direction[0], 1.0f);
  EXPECT_EQ(timing_gate_table[3].flag, 0);
  ASSERT_EQ(first_lap_steps, 5);
  ASSERT_EQ(normal_lap_steps, 5);
  // Both laps lie in one array, the first lap's 5 steps and then the normal lap's 5. The 7 and -3
  // of the file arrive as 4 and 0.
  const int32_t sequence[10] = {0, 1, 100002, 4, 0, 100001, 2, 3, 100004, 0};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(gate_sequence[i], sequence[i]) << i;
  // Race steps past the first lap wrap through the normal lap.
  EXPECT_EQ(gate_sequence_entry(2), 100002);
  EXPECT_EQ(gate_sequence_gate(2), 2);
  // Step 23 is 18 steps past the first lap, and 18 modulo 5 is 3, so it reads the normal lap's
  // fourth entry. The entry keeps its mark; the gate lookup strips it and gives 4.
  EXPECT_EQ(gate_sequence_entry(5 + 5 * 3 + 3), 100004);
  EXPECT_EQ(gate_sequence_gate(5 + 5 * 3 + 3), 4);

  // Entries below the switch offset are the switch points: 4 in the first lap, 3 in a normal lap.
  EXPECT_EQ(first_lap_sections, 4);
  EXPECT_EQ(normal_lap_sections, 3);
  ASSERT_NE(line_store, nullptr);
  ASSERT_NE(route_plans, nullptr);
  EXPECT_EQ(line_serial_counter, 0);
  // The stores are sized by sections, not steps: 4 + 3 = 7. Checking the last record shows that
  // the initial values reach the end of the allocation.
  const line_slot& last = line_store[7 * LINE_SLOTS - 1];
  EXPECT_EQ(last.points, nullptr);
  EXPECT_EQ(last.point_count, 0);
  EXPECT_EQ(last.section_ticks, LINE_TIME_NONE);
  EXPECT_EQ(last.best_pair_ticks, LINE_TIME_NONE);
  EXPECT_EQ(last.tests, 0);
  // Three plan entries per section, so the last of the 21 is index 20.
  EXPECT_EQ(route_plans[3 * 7 - 1], 0);
}

// A lap list needs at least one entry without the switch-free mark, and both lists and at least
// one gate must be present; otherwise the gates are dropped as a whole. Slots are read before the
// gates and survive this: in the "bogus" case the unknown line ends the slot list after two, and
// the gates are not found.
TEST_F(TimingGates, FaultyFilesLeaveNoGatesButKeepTheSlotsRead) {
  const struct {
    const char* what;
    std::string text;
    int32_t slots;
  } cases[] = {
      {"normal lap of switch-free entries only", five_gates() + "firstlap: 0 1\nnormallap: 100001 100002\n", 0},
      {"first lap of switch-free entries only", five_gates() + "firstlap: 100001\nnormallap: 1\n", 0},
      {"no normal lap", five_gates() + "firstlap: 0 1\n", 0},
      {"no first lap", five_gates() + "normallap: 0 1\n", 0},
      {"no gates", "checkpoints:\nfirstlap: 0\nnormallap: 0\n", 0},
      {"no checkpoints line", "startinggate:\n[ 1 0 1 ] 0\n[ 2 0 2 ] 0\nbogus\n" + five_gates(), 2},
      {"another first word", "gates:\n" + five_gates() + "firstlap: 0\nnormallap: 0\n", 0},
  };
  for (const auto& c : cases) {
    load(c.text);
    EXPECT_EQ(timing_gate_count, 0) << c.what;
    EXPECT_EQ(gate_sequence, nullptr) << c.what;
    EXPECT_EQ(line_store, nullptr) << c.what;
    EXPECT_EQ(start_slot_count, c.slots) << c.what;
  }
  // A file that can't be opened leaves both counts at zero, like a file with nothing usable in it.
  timing_gates_load("@test/no_such_file");
  EXPECT_EQ(timing_gate_count, 0);
  EXPECT_EQ(start_slot_count, 0);
}

// The grid limit is 160. With 161 lines the last one must still be consumed, or it would stand
// where "checkpoints:" is expected and the gates would be lost.
TEST_F(TimingGates, AFullStartingGridKeepsItsGates) {
  for (int slots : {160, 161}) {
    std::string text = "startinggate:\n";
    for (int i = 0; i < slots; ++i) text += "[ " + std::to_string(i) + " 0 0 ] 0 @test/g.qm @test/g.ppm null\n";
    load(text + five_gates() + "firstlap: 0\nnormallap: 1\n");
    EXPECT_EQ(start_slot_count, MAX_START_SLOTS) << slots;
    EXPECT_EQ(timing_gate_count, 5) << slots;
    EXPECT_EQ(first_lap_steps, 1) << slots;
    EXPECT_EQ(normal_lap_steps, 1) << slots;
  }
  // Loading doesn't empty the statue table, so the two passes add up: 160 + 160 = 320. A statue
  // for the surplus slot would make it 321.
  EXPECT_EQ(statue_table.count, 2 * MAX_START_SLOTS);  // the slot past the last adds no statue
}

TEST_F(TimingGates, ASlotLineOfTheFullLengthOrLongerIsOneLine) {
  // A slot line of 1023 characters ends at its line feed; a longer one is cut there, its tail no line of its own.
  for (size_t length : {size_t(1023), size_t(1500)}) {
    // The text before the padding is a complete slot with the start of a model name, so the added
    // letters only lengthen that name.
    std::string line = "[ 1 0 1 ] 0 @test/";
    line += std::string(length - line.size(), 'm');
    load("startinggate:\n" + line + "\n[ 2 0 2 ] 0\n" + five_gates() + "firstlap: 0\nnormallap: 1\n");
    EXPECT_EQ(start_slot_count, 2) << length;
    EXPECT_EQ(timing_gate_count, 5) << length;
    // The name begins after the 12 characters of "[ 1 0 1 ] 0 ", which leaves 1011 for it. The
    // 1500-character line gives the same length, since what lies beyond 1023 is dropped.
    EXPECT_EQ(std::strlen(statue_at(start_slots[0].statue).model_name), 1023u - 12u) << length;
  }
}

TEST_F(TimingGates, WrittenFileReadsBackToTheSameText) {
  load("startinggate:\n[ 10 0.5 20 ] 0.25\n[ 11 0 21 ] 0 @test/gate.qm\n[ 12 0 22 ] 1 @test/g.qm null @test/g.shp\n" +
       five_gates() + "firstlap:\n0 1 100002\nnormallap:\n100001 2 3\n");
  ASSERT_EQ(timing_gates_save(), 1);
  // The writer's form differs from the input. A slot with all default names is written without
  // names, but one given name makes it write all three, so the second slot gains the default
  // picture and shape. "null" is written back for a missing picture.
  const std::string expected =
      "startinggate:\n"
      "[10.000000 0.500000 20.000000] 0.250000\n"
      "[11.000000 0.000000 21.000000] 0.000000 @test/gate.qm @startgate.ppm @startgate.shp\n"
      "[12.000000 0.000000 22.000000] 1.000000 @test/g.qm null @test/g.shp\n"
      "checkpoints:\n"
      "5.000000 [0.000000 0.000000 3.000000] [1.000000 0.000000 0.000000]\n"
      "5.000000 [10.000000 0.000000 3.000000] [1.000000 0.000000 0.000000]\n"
      "5.000000 [20.000000 0.000000 3.000000] [1.000000 0.000000 0.000000]\n"
      "5.000000 [30.000000 0.000000 3.000000] [1.000000 0.000000 0.000000]\n"
      "5.000000 [40.000000 0.000000 3.000000] [1.000000 0.000000 0.000000]\n"
      "firstlap:\n0 1 100002 \n"
      "normallap:\n100001 2 3 \n";
  EXPECT_EQ(written("test/timing_gates"), expected);
  // Moving the file also removes it from the user folder, so the second comparison can't pass on
  // the first save's output.
  take_back("test/timing_gates");
  // Start again with an empty statue table, so the reloaded slots refer to newly placed statues.
  statues_free();
  statues_create();
  timing_gates_load("@test/timing_gates");
  EXPECT_EQ(start_slot_count, 3);
  ASSERT_EQ(timing_gates_save(), 1);
  EXPECT_EQ(written("test/timing_gates"), expected);
}

TEST_F(TimingGates, ATrackWithoutSlotsWritesNoStartingGate) {
  load(five_gates() + "firstlap: 4\nnormallap: 3 2\n");
  ASSERT_EQ(timing_gates_save(), 1);
  std::string text = written("test/timing_gates");
  // Searching backwards from position 0 can match only at the start, so this tests that the text
  // begins with the gate block.
  EXPECT_EQ(text.rfind("checkpoints:\n", 0), 0u);
  take_back("test/timing_gates");
  timing_gates_load("@test/timing_gates");
  EXPECT_EQ(timing_gate_count, 5);
  EXPECT_EQ(normal_lap_steps, 2);
}

#if QUAV_CHECKS_ON
// Only the checked (sanitizer) build has the checks to stop at; without them a negative step gives -1.
TEST_F(TimingGates, ANegativeRaceStepStopsTheCheckedBuild) {
  // In this style the child runs the test program afresh up to the death statement instead of
  // continuing from a plain fork, which matters once a process has other threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  load(five_gates() + "firstlap: 4\nnormallap: 3 2\n");
  // A valid step first, so the stop below comes from the sign of the step and not from an unloaded
  // sequence.
  EXPECT_EQ(gate_sequence_gate(0), 4);
  EXPECT_DEATH(gate_sequence_entry(-1), "check failed: step >= 0");
}
#endif

}  // namespace
