// A points series of three events raced headless on the stock track "rabbithill": robots on their stock lines and a
// scripted local rider, each event started from the series' line-up and scored when it ends, into the standings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "autopilot/autopilot_doors.h"
#include "base/stream.h"
#include "bike/bike_bodies.h"
#include "bike/bike_controls.h"
#include "bike/bike_setup.h"
#include "race/race_step.h"
#include "race/series.h"
#include "race_fixture.h"
#include "track/trackside_cameras.h"

namespace {

std::string table(std::vector<int> top) {
  std::string t;
  for (int i = 0; i < 40; ++i) t += std::to_string(i < int(top.size()) ? top[size_t(i)] : 0) + " ";
  return t + "\n";
}

class SeriesRabbithill : public ::testing::Test {
 protected:
  stock_data_scope data;
  void SetUp() override {
    ASSERT_TRUE(race_gl_ready()) << "the race tests need a display (run them under xvfb-run)";
    if (!rabbithill_race_setup()) GTEST_SKIP() << "the stock data holds no rabbithill";
    autopilot_doors_install();
    series_doors_install();
  }
  void TearDown() override {
    series_free_all();
    series_finish_event = [] {};
    autopilot_step = [](bike_record*) {};
    race_track_teardown();
    reset_race_state();
  }
};

TEST_F(SeriesRabbithill, ThreeEventsRacedAndScored) {
  const std::string dir = data.user_file("series");
  std::filesystem::create_directories(dir);
  // Races to the lap line of the start chute: robots and the scripted rider all finish within seconds.
  std::ofstream(dir + "/hill.series")
      << "\"Hill Cup\" 3 Novice 21 34 47 3\n"
      << "\"Moto 1\" rabbithill 0 0\n" << table({10, 6, 4, 2}) << table({0})
      << "\"Moto 2\" rabbithill 0 0\n" << table({10, 6, 4, 2}) << table({20, 15, 10, 5})
      << "Final rabbithill 0 0\n" << table({10, 6, 4, 2}) << table({20, 15, 10, 5});
  file_index_forget();
  series_load_files();
  ASSERT_EQ(series_count, 2) << "this one and the stock series";
  ASSERT_STREQ(series_list[0].title, "Hill Cup");
  series_record& s = series_list[0];
  const int32_t arcade = bike_setup_settings.arcade_physics;
  // The script's steering is tuned on the full steering assist: with the arcade lean handling its rider drifts
  // into the robots beside it in the final's start chute and two of them miss the lap line.
  bike_setup_settings.arcade_physics = 0;
  std::string want_standings;
  for (int32_t e = 0; e < 3; ++e) {
    SCOPED_TRACE("event " + std::to_string(e));
    int32_t kinds[MAX_RIDERS];
    ASSERT_EQ(series_event_lineup(&s, kinds), 1);
    race_start(kinds, 0, 0, series_event_length_ticks(&s.events[e]), s.events[e].laps, s.skill);
    series_in_progress = 0;
    event_in_progress = s.played;
    // The line-up: the first event on slots 0..3, later ones on every other gate from the seventh in reverse
    // order of the previous event (each rider there finished, so each takes its own gate).
    int32_t local = -1;
    for (int32_t k = 0; k < MAX_RIDERS; ++k) {
      if (kinds[k] == 0) {
        EXPECT_EQ(rider_slots[k], nullptr) << k;
        continue;
      }
      ASSERT_NE(rider_slots[k], nullptr) << k;
      if (kinds[k] == 1) {
        local = k;
        EXPECT_EQ(rider_control[k], CONTROL_LOCAL);
      } else {
        EXPECT_EQ(std::to_string(kinds[k] - 1000), rider_slots[k]->number);
        EXPECT_EQ(rider_control[k], CONTROL_ROBOT);
      }
    }
    ASSERT_GE(local, 0);
    for (int32_t j = 0; j < 4; ++j) {
      const int32_t slot = e == 0 ? j : series_gates_small[j];
      const int32_t entrant = kinds[slot] == 1 ? 3 : kinds[slot] == 1021 ? 0 : kinds[slot] == 1034 ? 1 : 2;
      if (e == 0) {
        EXPECT_EQ(entrant, j);
      } else {
        EXPECT_EQ(s.events[e - 1].results[entrant], 3 - j) << "gate " << slot;
      }
    }

    const int32_t until = race_start_tick + 60 * TICKS_PER_SECOND;
    while (sim_tick < until && !results_final) {
      gate_seeking_rider(rider_slots[local]);
      race_step();
    }
    ASSERT_EQ(results_final, 1) << "every rider through the lap line within a minute of the drop";
    // Recorded from the final results: each rider takes its entrant's place, the local rider included.
    EXPECT_EQ(s.played, e + 1);
    EXPECT_EQ(series_in_progress, -1);
    ASSERT_EQ(final_result_count, 4);
    for (int32_t i = 0; i < 4; ++i) {
      const int32_t slot = final_results[i].slot;
      const int32_t entrant = slot == local ? 3 : rider_slots[slot]->number == std::string("21") ? 0
                              : rider_slots[slot]->number == std::string("34")           ? 1
                                                                                         : 2;
      EXPECT_EQ(s.events[e].results[entrant], i) << "place " << i;
    }
    for (int32_t i = 0; i < 4; ++i) want_standings += std::to_string(s.events[e].results[i] + 1) + " ";
    want_standings += "\n";
    EXPECT_EQ(read_whole_file(data.user_file("series/hill.series_standings")), want_standings);
  }
  bike_setup_settings.arcade_physics = arcade;

  // Two meetings, each placing every entrant once; the championship hands out both meetings' points.
  for (int32_t e : {1, 2}) {
    std::vector<int32_t> places(s.events[e].meeting_order, s.events[e].meeting_order + 4);
    std::sort(places.begin(), places.end());
    EXPECT_EQ(places, (std::vector<int32_t>{0, 1, 2, 3})) << "meeting of event " << e;
  }
  int64_t handed_out = 0;
  for (int32_t i = 0; i < 4; ++i) handed_out += series_total(&s, i);
  EXPECT_EQ(handed_out, 2 * (20 + 15 + 10 + 5));
  int32_t order[4];
  series_standings_order(&s, order);
  for (int32_t i = 1; i < 4; ++i) EXPECT_GE(series_total(&s, order[i - 1]), series_total(&s, order[i]));
  // The series is over: shutdown's call records nothing more.
  series_finish_event();
  EXPECT_EQ(s.played, 3);
  int32_t kinds[MAX_RIDERS];
  EXPECT_EQ(series_event_lineup(&s, kinds), 0);
}

}  // namespace
