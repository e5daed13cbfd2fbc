// The line store: lines files saved and read back, damaged files, counter rescaling, slot costs, eviction, pruning.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "base/stream.h"
#include "fuzz/line_file_harness.h"
#include "line_store_fixture.h"
#include "support/fuzz_corpus.h"

namespace {

// Round trip through the text file. Slot positions and serials are not stored, so a section's
// entries come back packed from slot 0 (here 3 becomes 0, and 0 and 7 become 0 and 1) under new
// serials.
TEST_F(LineFilesTest, SavedStoreReadsBackWithFreshSerialsAndEmptySectionsAsZero) {
  make_line_store(1, 2);
  line_slot* s0 = line_section_slots(0);
  fill_slot(&s0[3], {{1.5f, 2.25f, -3.125f, 20.5f, 0.25f}, {2, 2, 13, -21, 0}, {3, 2, 23, 22, -0.1f}});
  s0[3].section_ticks = 500, s0[3].pair_ticks = 900, s0[3].tests = 2, s0[3].best_section_ticks = 480;
  s0[3].best_pair_ticks = 880, s0[3].sum_section_ticks = 960, s0[3].sum_pair_ticks = 1760, s0[3].failures = 1;
  fill_slot(&line_section_slots(2)[0], straight_points(5, 5, 2));
  fill_slot(&line_section_slots(2)[7], straight_points(9, 5, 4));

  // SetUp leaves learning off, and a save then writes no file, so the flag has to be set before
  // the call. The same call empties the store, which proves that what is read later comes from the
  // file.
  learning_enabled = 1;
  line_store_save_and_empty_store(0);
  for (int32_t i = 0; i < 3 * LINE_SLOTS; ++i) EXPECT_EQ(line_store[i].point_count, 0);

  stream* f = file_open("@trk/lines_novice", "rb");
  ASSERT_NE(f, nullptr);
  char text[64];
  ASSERT_NE(stream_gets(f, text, sizeof text), nullptr);
  EXPECT_STREQ(text, "ct03 3\n");
  stream_gets(f, text, sizeof text);
  EXPECT_STREQ(text, "1\n");
  stream_gets(f, text, sizeof text);
  // The order is point count, section and pair ticks, tests, best section and pair ticks, sums of
  // section and pair ticks, failures. The nine values all differ, so two swapped fields cannot
  // pass unnoticed.
  EXPECT_STREQ(text, "3 500 900 2 480 880 960 1760 1\n");
  stream_gets(f, text, sizeof text);
  EXPECT_STREQ(text, "[1.500000 2.250000 -3.125000] 20.500000 0.250000\n");
  file_close(f);

  // Robots recognise the slot they took by its serial, so lines read again must not reuse one
  // handed out earlier.
  const int32_t serial_before = line_serial_counter;
  line_store_read_file(0);
  const line_slot& a = line_section_slots(0)[0];  // renumbered into slot 0
  ASSERT_EQ(a.point_count, 3);
  EXPECT_EQ(a.points[1].speed, -21.0f);  // the airborne sign survives
  EXPECT_FLOAT_EQ(a.points[0].z, -3.125f);
  EXPECT_EQ(a.section_ticks, 500);
  EXPECT_EQ(a.pair_ticks, 900);
  EXPECT_EQ(a.tests, 2);
  EXPECT_EQ(a.best_section_ticks, 480);
  EXPECT_EQ(a.best_pair_ticks, 880);
  EXPECT_EQ(a.sum_section_ticks, 960);
  EXPECT_EQ(a.sum_pair_ticks, 1760);
  EXPECT_EQ(a.failures, 1);
  EXPECT_GT(a.serial, serial_before);
  EXPECT_EQ(line_section_used(line_section_slots(1)), 0);
  EXPECT_EQ(line_section_slots(2)[0].point_count, 2);
  EXPECT_EQ(line_section_slots(2)[1].point_count, 4);
  EXPECT_NE(line_section_slots(2)[0].serial, line_section_slots(2)[1].serial);

  // Saved again, the file is byte for byte the same.
  std::string first_text = read_whole_file(root + "/xdg/Tarvex/trk/lines_novice");
  // Starts from the packed store, not the hand-made one. Equal bytes show that packing keeps the
  // order of entries and that six decimals print the same after being parsed, as with -0.1.
  line_store_save_and_empty_store(0);
  line_store_read_file(0);
  line_store_save_and_empty_store(0);
  EXPECT_EQ(read_whole_file(root + "/xdg/Tarvex/trk/lines_novice"), first_text);
}

TEST_F(LineFilesTest, NothingIsWrittenWithLearningOffOrWithoutAStore) {
  make_line_store(1, 1);
  fill_slot(&line_section_slots(0)[0], straight_points(0, 0, 3));
  line_store_save_and_empty_store(1);
  EXPECT_FALSE(std::filesystem::exists(root + "/xdg/Tarvex/trk/lines_amateur"));
  EXPECT_EQ(line_section_slots(0)[0].point_count, 0);  // emptied all the same
  // With the store gone and learning on, the missing store is the only thing left that can prevent
  // the write.
  free_line_store();
  learning_enabled = 1;
  autopilot_save_lines("lines_amateur");
  EXPECT_FALSE(std::filesystem::exists(root + "/xdg/Tarvex/trk/lines_amateur"));
}

// One entry of a lines file: the point count, eight numbers, then the points. A points value of 0
// or more makes the list disagree with its count: count 5 with points 3 announces five and
// supplies three. A negative count writes no points.
std::string entry(int32_t count, const char* numbers = "100 200 0 1000000 1000000 0 0 0", int32_t points = -1) {
  std::string s = std::to_string(count) + " " + numbers + "\n";
  for (int32_t i = 0; i < (points < 0 ? count : points); ++i) s += "[" + std::to_string(i) + " 0 0] 10 0\n";
  return s;
}

TEST_F(LineFilesTest, DamagedFilesAreRefusedOrClampedNeverTrusted) {
  struct damaged {
    const char* what;
    std::string text;
    std::vector<int32_t> used;  // used slots per section afterwards
  };
  // 47 entries for 45 slots, followed by a section with one entry. That section gets its one slot
  // only if the two surplus entries are consumed in full; otherwise their text would be taken for
  // its entry count.
  std::string many = "ct03 3\n47\n";
  for (int i = 0; i < 47; ++i) many += entry(2);
  many += "1\n" + entry(3) + "0\n";
  // Entries complete before the damage stay, and nothing after it is used, even where well-formed
  // text follows: after the count of -3 the next section's good entry is ignored. In the last case
  // 1e39 exceeds the float range, whose top is about 3.4e38.
  const damaged cases[] = {
      {"a header for another section count", "ct03 4\n1\n" + entry(2) + "0\n0\n0\n", {0, 0, 0}},
      {"another format", "ct02 3\n1\n" + entry(2) + "0\n0\n", {0, 0, 0}},
      {"a negative point count stops the reading", "ct03 3\n2\n" + entry(2) + entry(-3) + "1\n" + entry(1), {1, 0, 0}},
      {"a huge point count is refused", "ct03 3\n1\n" + entry(100001, "1 1 1 1 1 1 1 1", 2) + "1\n" + entry(1),
       {0, 0, 0}},
      {"a point list that breaks off keeps no points", "ct03 3\n2\n" + entry(2) + entry(5, "1 1 1 1 1 1 1 1", 3),
       {1, 0, 0}},
      {"an entry cut inside its counts", "ct03 3\n1\n" + entry(2) + "1\n3 4 5", {1, 0, 0}},
      {"more than 45 entries: the extra ones are read past", many, {45, 1, 0}},
      {"a missing entry count ends the reading", "ct03 3\n1\n" + entry(2) + "x\n1\n" + entry(2), {1, 0, 0}},
      {"a point that is not finite breaks its list", "ct03 3\n1\n1 1 1 1 1 1 1 1 1\n[1e39 0 0] 0 0\n", {0, 0, 0}},
  };
  for (const damaged& c : cases) {
    make_line_store(1, 2);
    write_lines("lines_expert", c.text);
    line_store_read_file(2);
    for (int32_t s = 0; s < 3; ++s) EXPECT_EQ(line_section_used(line_section_slots(s)), c.used[size_t(s)]) << c.what;
    // A slot owns a point array exactly when its count is positive, so an entry dropped halfway
    // must leave neither a count nor a pointer behind.
    for (int32_t i = 0; i < 3 * LINE_SLOTS; ++i)
      EXPECT_EQ(line_store[i].point_count > 0, line_store[i].points != nullptr) << c.what;
    free_line_store();
  }
}

TEST_F(LineFilesTest, CountersAreRescaledAndClampedAndNeverNegative) {
  struct counters {
    const char* numbers;
    int32_t tests, sum_section, sum_pair, failures, section_ticks;
  };
  // Numbers follow the file's order after the point count. Tests, sums and failures halve
  // together, which keeps the averages: in the first case 200000 tests become 50000 and 100000000
  // ticks become 25000000, still 500 a run, while 10 failures round down to 5 and then 2.
  const counters cases[] = {
      {"100 200 200000 1 1 100000000 300000000 10", 50000, 25000000, 75000000, 2, 100},  // two halvings
      {"100 200 3 1 1 5 2147483647 0", 1, 1, 100000000, 0, 100},  // halving stops at 1 test; the clamp ends it
      {"-100 -200 -7 -1 -1 -100 -100 -3", 0, 0, 0, 0, 0},
      {"2000000000 200 0 1 1 0 0 2000000000", 0, 0, 0, 61035, 1000000},  // failures halved 15 times,
  };
  for (const counters& c : cases) {
    make_line_store(1, 1);
    write_lines("lines_novice", "ct03 2\n1\n" + entry(1, c.numbers) + "0\n");
    line_store_read_file(0);
    const line_slot& l = line_section_slots(0)[0];
    EXPECT_EQ(l.tests, c.tests) << c.numbers;
    EXPECT_EQ(l.sum_section_ticks, c.sum_section) << c.numbers;
    EXPECT_EQ(l.sum_pair_ticks, c.sum_pair) << c.numbers;
    EXPECT_EQ(l.failures, c.failures) << c.numbers;
    EXPECT_EQ(l.section_ticks, c.section_ticks) << c.numbers;
    EXPECT_GE(line_slot_cost(&l), 0) << c.numbers;
    free_line_store();
  }
}

TEST(LineSlotCost, UntestedAndTestedSlots) {
  line_slot l = {};
  l.pair_ticks = 1000;
  // Without tests the learned pair time stands in for an average, raised by a quarter: 1000 x 5 /
  // 4.
  EXPECT_EQ(line_slot_cost(&l), 1250);
  l.failures = 1;
  // Failures add 640 times their share of all runs. One failure and no test is the full share:
  // 1250 + 640.
  EXPECT_EQ(line_slot_cost(&l), 1890);
  l.tests = 4, l.sum_pair_ticks = 4000;
  // Once tested, the average replaces the learned time and the quarter is dropped: 4000 / 4 =
  // 1000, plus 640 x 1 / 5 = 128.
  EXPECT_EQ(line_slot_cost(&l), 1128);
  l.tests = 65535, l.failures = 65535, l.sum_pair_ticks = LINE_SUM_MAX;  // no overflow at the limits
  EXPECT_EQ(line_slot_cost(&l), LINE_SUM_MAX / 65535 + 320);
}

TEST(StraddlesLine, SidesSeenFromAbove) {
  const line_point a = {0, 0, 0, 0, 0}, b = {0, 5, 10, 0, 0};
  // Heights differ on purpose (0 to 5 on the line, 0 and 9 on the points), since only x and z may
  // decide.
  EXPECT_TRUE(straddles_line(a, b, {-1, 0, 5, 0, 0}, {1, 9, 5, 0, 0}));
  EXPECT_FALSE(straddles_line(a, b, {1, 0, 5, 0, 0}, {2, 0, 5, 0, 0}));
  EXPECT_TRUE(straddles_line(a, b, {0, 0, 5, 0, 0}, {1, 0, 5, 0, 0}));   // on the line counts as one side
  EXPECT_FALSE(straddles_line(a, b, {0, 0, 5, 0, 0}, {-1, 0, 5, 0, 0}));
}

class Eviction : public ::testing::Test {
 protected:
  void SetUp() override { make_line_store(1, 1); }
  void TearDown() override { free_line_store(); }
};

// Tested slots 0 to 21 cost 1000 to 1105, more than either untested slot added later, so cost
// alone would pick one of them; their small number is what protects them.
TEST_F(Eviction, TheDearestSlotGoesUnlessTheGoodOnesAreFew) {
  line_slot* s = line_section_slots(0);
  for (int32_t j = 0; j < 22; ++j) {
    fill_slot(&s[j], straight_points(float(j) * 10, 0, 3));
    s[j].tests = 2, s[j].sum_pair_ticks = 2000 + 10 * j;
  }
  EXPECT_EQ(pick_slot_to_evict(0), -1);  // 22 good slots: none may go
  fill_slot(&s[30], straight_points(0.5f, 0, 3));  // untested, its start beside slot 0's
  s[30].pair_ticks = 700;
  fill_slot(&s[31], straight_points(500, 0, 3));  // untested and starting alone: its cost counts 3/4
  s[31].pair_ticks = 800;
  EXPECT_EQ(pick_slot_to_evict(0), 30);  // 875 against 1000 x 3/4
  // Three more tested slots at 4500 each lift the count from 22 to 25. They tie as the dearest,
  // and the lowest index wins.
  for (int32_t j = 22; j < 25; ++j) {
    fill_slot(&s[j], straight_points(float(j) * 10, 0, 3));
    s[j].tests = 2, s[j].sum_pair_ticks = 9000;
  }
  EXPECT_EQ(pick_slot_to_evict(0), 22);  // 25 good slots: good ones may go, the first of equal costs
}

TEST_F(Eviction, PruningKeeps44WithoutCrossingsAnd43WithOne) {
  line_slot* s = line_section_slots(0);
  for (int32_t j = 0; j < LINE_SLOTS; ++j) fill_slot(&s[j], straight_points(float(j) * 5, 0, 4));
  // The normal lap section is filled just as full, so that its unchanged 45 shows pruning stops at
  // the first lap.
  for (int32_t j = 0; j < LINE_SLOTS; ++j) fill_slot(&line_section_slots(1)[j], straight_points(float(j) * 5, 0, 4));
  line_store_prune_first_lap_sections();
  EXPECT_EQ(line_section_used(s), 44);
  EXPECT_EQ(line_section_used(line_section_slots(1)), 45);  // the normal lap is never pruned

  // Relies on the pruning above having left an empty slot in this section.
  int32_t gone = 0;
  while (s[gone].point_count > 0) ++gone;
  // Runs from x -10 to 300 at z 10 to 12, while the others stand at x 0 to 220 and span z 0 to 30,
  // so it meets each of them.
  fill_slot(&s[gone], {{-10, 0, 10, 30, 0}, {300, 0, 12, 30, 0}});  // across every other line, and the fastest
  s[gone].pair_ticks = 10;
  ASSERT_EQ(line_section_used(s), 45);
  line_store_prune_first_lap_sections();
  EXPECT_EQ(line_section_used(s), 43);
  EXPECT_EQ(s[gone].point_count, 0);  // the crossing line went first
}

TEST_F(Eviction, ACrowdedSectionOfLongTangledLinesPrunesInBoundedWork) {
  line_slot* s = line_section_slots(0);
  // Each line zigzags between two x values over the same z range, shifted by 0.01 ft from the one
  // before. With 19999 segments a line, one pair of lines has about 400 million segment pairs and
  // the section 990 pairs of lines, too many to test exhaustively.
  for (int32_t j = 0; j < LINE_SLOTS; ++j) {
    std::vector<line_point> p;
    for (int32_t i = 0; i < 20000; ++i) p.push_back({float(i % 2) + 0.01f * float(j), 0, float(i) * 0.01f, 30, 0});
    fill_slot(&s[j], p);
  }
  line_store_prune_first_lap_sections();  // must return: the pass tests a bounded number of segment pairs
  // Only an upper bound, because with the work capped the number of crossings found, and so of
  // lines dropped, is not fixed here.
  EXPECT_LE(line_section_used(s), 44);
}

TEST(LineFileFuzz, SeedsReplay) { replay_fuzz_corpus("line_file", fuzz_line_file); }

}  // namespace
