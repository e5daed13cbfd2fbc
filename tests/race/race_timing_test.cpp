// Gate steps, laps, lap times, the finish, the off-course test, the running order, timed races, the final results
// with the cut-track penalty and the results file, on riders whose gate ticks are set by hand.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "race_fixture.h"

namespace {

class RaceTiming : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_race_state();
    // Four gates; the first lap is steps 0..2, a normal lap three steps (3, 4, 5), the lap line gate 2.
    set_lap_lists(4, {0, 1, 2}, {3, 100001, 2});
  }
  void TearDown() override {
    free_timing_riders();
    timing_gates_free();
    reset_race_state();
  }
};

TEST_F(RaceTiming, LapsStepsAndLapTimes) {
  race_start_tick = 100;
  struct row {
    std::vector<int32_t> ticks;
    int32_t laps, step_in_lap;
    float last_lap, lap1, lap2;
  } rows[] = {
      {{}, 0, 0, 0, 0, 0},
      {{120, 130}, 0, 2, 0, 0, 0},                               // in the first lap
      {{120, 130, 228}, 1, 1, 1.0f, 1.0f, 0},                    // lap 1 runs from the gate drop
      {{120, 130, 228, 240, 250, 292}, 2, 1, 0.5f, 1.0f, 0.5f},  // lap 2 from the lap line
      {{120, 130, 228, 240, -1, 292, 300}, 2, 2, 0.5f, 1.0f, 0.5f},
      {{120, 130, -1, 240, 250, 292}, 2, 1, 0, 0, 0},  // a missed lap line makes both laps 0
  };
  for (const row& r : rows) {
    bike_record* b = timing_rider(0, r.ticks);
    SCOPED_TRACE(testing::PrintToString(r.ticks));
    EXPECT_EQ(rider_laps_completed(b), r.laps);
    EXPECT_EQ(rider_step_in_lap(b), r.step_in_lap);
    EXPECT_FLOAT_EQ(rider_lap_time(b, -1), r.last_lap);
    EXPECT_FLOAT_EQ(rider_lap_time(b, 1), r.lap1);
    EXPECT_FLOAT_EQ(rider_lap_time(b, 2), r.lap2);
    EXPECT_EQ(rider_lap_time(b, 3), 0);
    free_timing_riders();
  }
  timing_gates_free();  // no gates: no laps, steps or times whatever the record holds
  bike_record* b = timing_rider(0, {120, 130, 228, 240});
  EXPECT_EQ(rider_laps_completed(b), 0);
  EXPECT_EQ(rider_step_in_lap(b), 0);
  EXPECT_EQ(rider_lap_time(b, 1), 0);
  EXPECT_EQ(count_switch_points(4), 0);
}

TEST_F(RaceTiming, SwitchPointsAndATrackWithoutNormalLap) {
  // Entries below 100000 are switch points: the first lap has 3, a normal lap 2 (100001 is not one).
  const std::pair<int32_t, int32_t> counts[] = {{-1, 0}, {0, 0}, {2, 2}, {3, 3}, {4, 4}, {5, 4}, {6, 5}, {9, 7}};
  for (auto [n, want] : counts) EXPECT_EQ(count_switch_points(n), want) << n;

  set_lap_lists(3, {0, 1, 2}, {});  // no normal lap: nothing after the first lap, and no division by zero
  bike_record* b = timing_rider(0, {10, 20, 30});
  EXPECT_EQ(rider_laps_completed(b), 1);
  EXPECT_EQ(count_switch_points(9), 3);
  EXPECT_EQ(step_entry(3), -1);
  EXPECT_FALSE(step_ends_lap(5));
  race_laps = 2;
  rider_set_gate_time(b, 4, 50);  // the race can reach only the first lap's steps
  EXPECT_EQ(b->gate_ticks.count, 3);
}

TEST_F(RaceTiming, GateRecordGrowsWithMissedStepsAndIgnoresStepsTheRaceCannotHave) {
  race_laps = 2;  // the race reaches 3 + 3 x (2 + 3) = 18 steps
  bike_record* b = timing_rider(0, {10});
  rider_set_gate_time(b, 3, 40);
  ASSERT_EQ(b->gate_ticks.count, 4);
  EXPECT_EQ(rider_gate_time(b, 1), -1);
  EXPECT_EQ(rider_gate_time(b, 2), -1);
  EXPECT_EQ(rider_gate_time(b, 3), 40);
  for (int32_t k : {-1, 18, 1000000, INT32_MAX}) rider_set_gate_time(b, k, 99);
  EXPECT_EQ(b->gate_ticks.count, 4);
  rider_set_gate_time(b, 17, 99);
  EXPECT_EQ(b->gate_ticks.count, 18);
  EXPECT_EQ(rider_gate_time(b, -1), -1);
  EXPECT_EQ(rider_gate_time(b, 18), -1);

  race_laps = 1000000;  // never beyond 65536 steps, whatever the laps
  rider_set_gate_time(b, 65536, 1);
  EXPECT_EQ(b->gate_ticks.count, 18);

  b->gates_passed = 4;
  b->finished = 1;
  b->touchdown_state = 2;
  rider_truncate_gates(b, 4);  // not below the passed count: the finish stays
  EXPECT_EQ(b->finished, 1);
  rider_truncate_gates(b, 2);
  EXPECT_EQ(b->finished, 0);
  EXPECT_EQ(b->gates_passed, 2);
  EXPECT_EQ(b->gate_ticks.count, 2);
  EXPECT_EQ(b->touchdown_state, 0);
}

TEST_F(RaceTiming, RunningOrderByGatesThenTickThenSlot) {
  timing_rider(5, {10, 20});
  timing_rider(2, {10, 21});
  timing_rider(7, {10, 20});  // same gates and tick as slot 5: the lower slot is ahead
  timing_rider(1, {10, 20, 30});
  timing_rider(0, {});
  race_update_results();
  ASSERT_EQ(race_result_count, 5);
  const int32_t order[] = {1, 5, 7, 2, 0};
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(race_results[i].slot, order[i]) << i;
  EXPECT_EQ(race_results[4].tick, 0);
  EXPECT_EQ(race_results[0].tick, 30);
}

TEST_F(RaceTiming, FinishLatchesForEveryoneCompletingALapAfterTheLeader) {
  race_laps = 1;
  final_lap = 1;  // the race ends at step 2
  half_distance_lap = 1;
  bike_record* leader = timing_rider(0, {10, 20, 100});
  bike_record* behind = timing_rider(1, {12, 22});
  bike_record* lapped = timing_rider(2, {12});
  race_update_results();
  EXPECT_EQ(leader->finished, 1);
  EXPECT_EQ(behind->finished, 0);
  EXPECT_EQ(results_final, 0);  // two riders are still out
  rider_set_gate_time(behind, 2, 110);
  behind->gates_passed = 3;
  race_update_results();
  EXPECT_EQ(behind->finished, 1);
  EXPECT_EQ(rider_has_finished(lapped), 0);
  // A rider a lap down finishes when it completes a lap after the leader's finish, whatever its lap count.
  race_start_tick = 0;
  bike_record* early = timing_rider(3, {5, 6, 90});  // completed its lap before the leader did: not finished
  EXPECT_EQ(rider_has_finished(early), 0);
}

TEST_F(RaceTiming, TimedRaceFixesHalfDistanceAndFinalLap) {
  race_length_ticks = 10 * 60 * TICKS_PER_SECOND;
  race_laps = 2;
  bike_record* leader = timing_rider(0, {100, 200, 300, 400});  // 1 lap done, on lap 2
  timing_rider(1, {110});
  sim_tick = race_length_ticks / 2 - 1;
  race_update_results();
  EXPECT_EQ(half_distance_lap, NOT_SET_LAP);
  sim_tick = race_length_ticks / 2;
  race_update_results();
  EXPECT_EQ(half_distance_lap, 2);
  EXPECT_EQ(final_lap, NOT_SET_LAP);
  rider_set_gate_time(leader, 5, 500);
  leader->gates_passed = 6;  // lap 2 done, on lap 3
  sim_tick = race_length_ticks;
  race_update_results();
  EXPECT_EQ(final_lap, 3 + 2);
  // m = 3: somebody completed lap 3 (step 8) before the time ran out: one lap more, then no further.
  for (int32_t k = 6; k <= 8; ++k) rider_set_gate_time(leader, k, race_length_ticks - 10 + k);
  leader->gates_passed = 9;
  race_update_results();
  EXPECT_EQ(final_lap, 6);
  race_update_results();
  EXPECT_EQ(final_lap, 6);
}

TEST_F(RaceTiming, OffCourseWhenAStepTakesFarLongerThanTheReference) {
  race_start_tick = 0;
  off_course_bias = 1.0f;  // 128 ticks
  off_course_scale = 1.5f;
  timing_rider(0, {100, 200, 300});  // the reference: 100 ticks from step 1 to step 2
  bike_record* slow = timing_rider(1, {100, 200});
  race_update_results();
  sim_tick = 200 + 150 + 127;  // 150 + 128 ticks allowed
  EXPECT_EQ(rider_off_course(slow, 2), 0);
  sim_tick += 1;
  EXPECT_EQ(rider_off_course(slow, 2), 1);
  EXPECT_EQ(rider_off_course(slow, 3), 0);  // nobody has passed step 3: no reference
}

TEST_F(RaceTiming, OnlineASilentRemoteRiderHoldsNothingBack) {
  stock_data_scope data;  // the results file goes to a scratch user folder
  net_client.socket = 3;
  net_client.own_slot = 0;
  net_client.own_start_gate = 0;
  race_laps = 1;
  final_lap = 1;
  half_distance_lap = 1;
  timing_rider(0, {10, 20, 30});
  timing_rider(1, {12});
  newest_state_tick[1] = 0;
  sim_tick = 127;
  race_update_results();
  EXPECT_EQ(results_final, 0);
  sim_tick = 128;
  race_update_results();
  EXPECT_EQ(results_final, 1);
  newest_state_tick[1] = 0;
}

TEST_F(RaceTiming, FinalResultsChargeTheCutAndWriteTheResultsFile) {
  stock_data_scope data;
  current_track_dir = "memory";
  race_start_tick = 1664;
  race_laps = 2;
  final_lap = 2;  // the race ends at step 5
  half_distance_lap = 1;
  timing_rider(2, {1800, 1900, 2000, 2100, 2200, 2300}, "12");
  timing_rider(1, {1805, 1905, 2005, 2105, 2205, 2305}, "7");
  timing_rider(3, {1800, 1900, 2000, 2100, 2200, 2300}, "44");
  // Slot 0 skips steps 3 and 4: it crosses the line first, but 140 ticks for a stretch the field took 260 on
  // average (+ 128) costs 248 ticks: more than its best lap (140), so a lap goes and 108 ticks remain.
  timing_rider(0, {1810, 1910, 2010, -1, -1, 2150}, "5");
  int32_t finished_events = 0;
  static int32_t* events = nullptr;
  events = &finished_events;
  series_finish_event = [] { ++*events; };
  race_update_results();
  series_finish_event = [] {};
  ASSERT_EQ(results_final, 1);
  EXPECT_EQ(finished_events, 1);
  ASSERT_EQ(final_result_count, 4);
  const result_row want[] = {{2, 6, 2300}, {3, 6, 2300}, {1, 6, 2305}, {0, 3, 2258}};
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(final_results[i].slot, want[i].slot) << i;
    EXPECT_EQ(final_results[i].gates_passed, want[i].gates_passed) << i;
    EXPECT_EQ(final_results[i].tick, want[i].tick) << i;
  }
  // Final results rest: another update changes nothing.
  rider_slots[1]->gates_passed = 0;
  race_update_results();
  EXPECT_EQ(final_results[2].slot, 1);

  std::ifstream in(data.user_file("results.txt"), std::ios::binary);
  ASSERT_TRUE(in) << "no results file";
  std::stringstream text;
  text << in.rdbuf();
  std::string got = text.str();
  const std::regex date("Date=([0-9]+)\r\n");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(got, m, date));
  EXPECT_NEAR(std::stod(m[1]), double(std::time(nullptr)), 60.0);
  got = std::regex_replace(got, date, "Date=D\r\n");
  EXPECT_EQ(got,
            "Time=0.00|Laps=2|Track=memory|Date=D\r\n"
            " No. |         Bike | Laps | Total Time | BLap |  Best Time\r\n"
            "  12 |        kx125 |    2 |   0:04.969 |    2 |   0:02.344\r\n"
            "  44 |        kx125 |    2 |   0:04.969 |    2 |   0:02.344\r\n"
            "   7 |        kx125 |    2 |   0:05.008 |    2 |   0:02.344\r\n"
            "   5 |        kx125 |    1 |   0:04.641 |    2 |   0:01.094\r\n"
            "\r\n6\r\n"
            "   1.062    1.844    2.625\r\n"
            "   3.406    4.188    4.969\r\n"
            "\r\n6\r\n"
            "   1.062    1.844    2.625\r\n"
            "   3.406    4.188    4.969\r\n"
            "\r\n6\r\n"
            "   1.102    1.883    2.664\r\n"
            "   3.445    4.227    5.008\r\n"
            "\r\n6\r\n"
            "   1.141    1.922    2.703\r\n"
            "      -1       -1    3.797\r\n");
  current_track_dir = nullptr;
}

}  // namespace
