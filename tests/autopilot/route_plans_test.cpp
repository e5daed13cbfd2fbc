// Route plans on hand-made stores: the cheapest closed lap and the first lap into it under each scoring mode,
// stores whose lines connect nowhere, and a track of one section.
#include <gtest/gtest.h>

#include <vector>

#include "autopilot/line_store.h"
#include "autopilot/route_plans.h"
#include "line_store_fixture.h"

namespace {

class RoutePlans : public ::testing::Test {
 protected:
  void TearDown() override { free_line_store(); }
  // A straight line along +z at x (lines at the same x flow into each other, lines 10 ft apart do not), tested
  // `tests` times at `mean` ticks a section with `failures`.
  int32_t line(int32_t section, int32_t j, float x, int32_t mean, int32_t tests = 5, int32_t failures = 0) {
    line_slot* l = &line_section_slots(section)[j];
    fill_slot(l, straight_points(x, 0, 4));
    l->tests = tests;
    l->failures = failures;
    l->sum_section_ticks = mean * tests;
    l->sum_pair_ticks = 2 * mean * tests;
    return l->serial;
  }
  std::vector<int32_t> plan(int32_t mode) {
    std::vector<int32_t> p(size_t(line_store_sections()), -7);
    build_route_plan(p.data(), mode);
    return p;
  }
};

TEST_F(RoutePlans, CheapestLapAndTheFirstLapIntoItByMode) {
  make_line_store(1, 2);  // section 0 the first lap, sections 1 and 2 the lap
  const int32_t start_a = line(0, 0, 0, 900), start_b = line(0, 1, 10, 100);
  const int32_t lap_b1 = line(1, 0, 10, 600), lap_a1 = line(1, 1, 0, 500);
  // Section 2's line at x = 0 is cheaper but failed 2 of 7 runs: scoring modes weigh that differently.
  const int32_t lap_a2 = line(2, 0, 0, 500, 5, 2), lap_b2 = line(2, 1, 10, 600);
  line(2, 2, 20, 1, 4);  // cheapest of all, but 4 tests: no plan names it in modes 0 and 1
  // Mode 0: 500 + 500 + 2/7 x 640 = 1182 beats 1200 round x = 0, and the start at x = 0 leads into it although
  // the one at x = 10 is quicker.
  EXPECT_EQ(plan(0), (std::vector<int32_t>{start_a, lap_a1, lap_a2}));
  // Mode 1 weighs the failures by 8/7 (1208) and mode 2 by 4 (1640): the lap at x = 10 and its quick start.
  EXPECT_EQ(plan(1), (std::vector<int32_t>{start_b, lap_b1, lap_b2}));
  EXPECT_EQ(plan(2), (std::vector<int32_t>{start_b, lap_b1, lap_b2}));

  // Slots with fewer than 5 tests stand in no plan, even in mode 2 that prices them from one test; in modes 0 and
  // 1 they cost 1000000, so the lap still runs through the cheaper of section 1's two.
  for (int32_t j = 0; j < 2; ++j) {
    line_section_slots(1)[j].tests = 4;
    line_section_slots(1)[j].sum_section_ticks = 4 * (j == 0 ? 600 : 500);
  }
  EXPECT_EQ(plan(2), (std::vector<int32_t>{start_b, 0, lap_b2}));
  EXPECT_EQ(plan(0), (std::vector<int32_t>{start_b, 0, lap_b2}));
}

TEST_F(RoutePlans, LinesThatConnectNowhereGiveEmptyPlans) {
  make_line_store(2, 2);
  for (int32_t s = 0; s < 4; ++s) {
    line(s, 0, float(s) * 10, 500);  // every section's line 10 ft beside the one before
    line(s, 1, 100 + float(s) * 10, 400);
  }
  for (int32_t mode = 0; mode < 3; ++mode) EXPECT_EQ(plan(mode), (std::vector<int32_t>{0, 0, 0, 0})) << mode;
  // A slot of two points starts no connection, one of one point receives none.
  free_line_store();
  make_line_store(0, 2);
  fill_slot(&line_section_slots(0)[0], straight_points(0, 0, 2));
  fill_slot(&line_section_slots(1)[0], straight_points(0, 0, 1));
  for (line_slot* l : {&line_section_slots(0)[0], &line_section_slots(1)[0]}) l->tests = 5;
  EXPECT_EQ(plan(0), (std::vector<int32_t>{0, 0}));
}

TEST_F(RoutePlans, OneSectionLapClosesOnItself) {
  make_line_store(0, 1);
  line(0, 0, 0, 700);
  const int32_t quick = line(0, 1, 10, 400);
  line(0, 2, 20, 100, 3);  // the cheapest, tested 3 times
  EXPECT_EQ(plan(0), (std::vector<int32_t>{quick}));
  EXPECT_EQ(plan(1), (std::vector<int32_t>{quick}));
  // Mode 2 prices the slot of 3 tests and closes its lap through it, but no plan names a slot of fewer than 5.
  EXPECT_EQ(plan(2), (std::vector<int32_t>{0}));
  // Never tested: every entry 0 in every mode.
  for (int32_t j = 0; j < 3; ++j) line_section_slots(0)[j].tests = 0;
  for (int32_t mode = 0; mode < 3; ++mode) EXPECT_EQ(plan(mode), (std::vector<int32_t>{0})) << mode;
}

}  // namespace
