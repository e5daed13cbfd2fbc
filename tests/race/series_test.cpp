// Points series: series files read or refused, standings files, events scored from the race's result rows,
// meeting positions and championship standings, and the line-up of the next event.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/stream.h"
#include "fuzz/series_file_harness.h"
#include "race/series.h"
#include "race_fixture.h"
#include "support/fuzz_corpus.h"
#include "support/scratch_data.h"

namespace {

// 40 values: the first as given, the rest 0.
std::string table(std::vector<int> top) {
  std::string t;
  for (int i = 0; i < 40; ++i) t += std::to_string(i < int(top.size()) ? top[size_t(i)] : 0) + " ";
  return t + "\n";
}

std::string event(const std::string& title, const std::string& track, std::vector<int> finish,
                  std::vector<int> meeting) {
  return title + " " + track + " 3 2\n" + table(finish) + table(meeting);
}

std::string numbers(int n) {
  std::string t;
  for (int i = 0; i < n; ++i) t += std::to_string(20 + i) + " ";
  return t;
}

class Series : public ::testing::Test {
 protected:
  std::string root, data;
  const char* folders[2] = {"rabbithill", "hillside"};
  const char* names[2] = {"Rabbit Hill", "Hillside"};
  void SetUp() override {
    scratch_data_enter(&root, &data);
    reset_race_state();
    track_list = {folders, names, 2, 0};
    series_doors_install();
  }
  void TearDown() override {
    free_timing_riders();
    series_free_all();
    series_finish_event = [] {};
    track_list = {nullptr, nullptr, 0, 0};
    reset_race_state();
    scratch_data_leave(root);
  }
  void write(const std::string& name, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(data + name).parent_path());
    std::ofstream(data + name, std::ios::binary) << text;
  }
  std::string user_text(const std::string& name) {
    return read_whole_file(root + "/xdg/Tarvex/" + name);
  }
  // Reads text as a series file: 1 and *out when accepted.
  int read(const std::string& text, series_record* out) {
    write("probe.series", text);
    stream* s = file_open((data + "probe.series").c_str(), "rb");
    EXPECT_NE(s, nullptr);
    if (!s) return 0;
    const int ok = series_read(s, "probe.series", out);
    file_close(s);
    return ok;
  }
};

TEST_F(Series, FilesReadOrRefused) {
  const std::string one = "1\n" + event("\"Moto 1\"", "rabbithill", {10, 5}, {20, 10});
  struct sample {
    const char* what;
    std::string text;
    int accepted;
    int32_t skill, entrants, events;
  };
  const sample samples[] = {
      {"quoted title, Novice", "\"Spring Cup\" 2 Novice 21 34 " + one, 1, 0, 2, 1},
      {"one-word title, Amateur", "Cup 2 Amateur 21 34 " + one, 1, 1, 2, 1},
      {"Expert", "Cup 2 Expert 21 34 " + one, 1, 2, 2, 1},
      {"lower-case expert", "Cup 2 expert 21 34 " + one, 1, 2, 2, 1},
      {"lower-case novice is no skill word", "Cup 2 novice 21 34 " + one, 1, 2, 2, 1},
      {"an unknown word", "Cup 2 Fast 21 34 " + one, 1, 2, 2, 1},
      {"39 entrants", "Cup 39 Novice " + numbers(39) + one, 1, 0, 39, 1},
      {"40 entrants", "Cup 40 Novice " + numbers(40) + one, 0, 0, 0, 0},
      {"160 entrants", "Cup 160 Novice " + numbers(160) + one, 0, 0, 0, 0},
      {"a negative count", "Cup -1 Novice " + one, 0, 0, 0, 0},
      {"a race number missing", "Cup 3 Novice 21 34", 0, 0, 0, 0},
      {"a negative race number", "Cup 2 Novice 21 -34 " + one, 0, 0, 0, 0},
      {"no events", "Cup 0 Novice 0", 1, 0, 0, 0},
      {"1001 events", "Cup 0 Novice 1001 " + one.substr(2), 0, 0, 0, 0},
      {"negative events", "Cup 0 Novice -1", 0, 0, 0, 0},
      {"39 meeting points", "Cup 0 Novice 1 M rabbithill 3 2 " + table({1}) + numbers(39), 0, 0, 0, 0},
      {"an unknown track", "Cup 0 Novice 1 M nowhere 3 2 " + table({1}) + table({1}), 0, 0, 0, 0},
      {"a track differing in case", "Cup 0 Novice 1 M Rabbithill 3 2 " + table({1}) + table({1}), 0, 0, 0, 0},
      {"an unclosed quote", "\"Cup 0 Novice 1 M rabbithill 3 2 " + table({1}) + table({1}), 0, 0, 0, 0},
      {"an unclosed event quote", "Cup 0 Novice 1 \"M rabbithill 3 2 " + table({1}) + table({1}), 0, 0, 0, 0},
      {"a title of 1024 bytes", "\"" + std::string(1024, 'x') + "\" 0 Novice 0", 0, 0, 0, 0},
      {"a title of 1023 bytes", "\"" + std::string(1023, 'x') + "\" 0 Novice 0", 1, 0, 0, 0},
      {"laps missing", "Cup 0 Novice 1 M rabbithill 3", 0, 0, 0, 0},
      {"empty", "", 0, 0, 0, 0},
  };
  for (const sample& c : samples) {
    series_record r;
    ASSERT_EQ(read(c.text, &r), c.accepted) << c.what;
    if (!c.accepted) continue;
    EXPECT_EQ(r.skill, c.skill) << c.what;
    EXPECT_EQ(r.entrant_count, c.entrants) << c.what;
    EXPECT_EQ(r.event_count, c.events) << c.what;
    EXPECT_STREQ(r.standings_path, "@probe.series_standings") << c.what;
    std::free(r.events);
  }
  series_record r;
  ASSERT_EQ(read("\"Spring  Cup\"\n2 Novice\n21\n34\n2\n" + event("\"Moto 1\"", "hillside", {10, 5}, {0}) +
                     event("Final", "rabbithill", {12}, {20, 10}),
                 &r),
            1);
  EXPECT_STREQ(r.title, "Spring  Cup");
  EXPECT_EQ(r.entrants[0], 21);
  EXPECT_EQ(r.entrants[1], 34);
  EXPECT_STREQ(r.events[0].title, "Moto 1");
  EXPECT_EQ(r.events[0].track, 1);
  EXPECT_EQ(r.events[1].track, 0);
  EXPECT_EQ(r.events[0].minutes, 3);
  EXPECT_EQ(r.events[0].laps, 2);
  EXPECT_EQ(r.events[0].finish_points[1], 5);
  EXPECT_EQ(r.events[1].meeting_points[0], 20);
  EXPECT_EQ(r.events[1].meeting_points[39], 0);
  std::free(r.events);
}

TEST_F(Series, LoadingListsTheSoundFilesAndReadsTheirStandings) {
  const std::string two = "2\n" + event("A", "rabbithill", {10, 6, 4}, {0}) + event("B", "rabbithill", {10, 6, 4}, {20, 10, 5});
  write("series/a.series", "Alpha 2 Novice 21 34 " + two);
  write("series/b.series", "Broken 2 Novice 21 34 2 A nowhere 0 0");
  write("series/c.series", "Gamma 2 Novice 21 34 " + two);
  write("series/d.series", "Delta 2 Novice 21 34 " + two);
  write("series/e.series", "Eps 2 Novice 21 34 " + two);
  write("series/notes.txt", "Zeta 2 Novice 21 34 " + two);
  write("series/a.series_standings", "1 2 3 \n2 3");   // a line and a half: one event played
  write("series/c.series_standings", "1 2 3 \n3 2 1 \n4 4 4 \n");  // more lines than events
  write("series/d.series_standings", "1 2 3 \n0 2 3 \n");  // a position below 1 ends the reading
  write("series/e.series_standings", "1 4 3 \n");          // N + 2 is out of range
  series_in_progress = 0;
  ASSERT_EQ(series_load_files(), 1);
  ASSERT_EQ(series_count, 4);
  EXPECT_STREQ(series_list[0].title, "Alpha");
  EXPECT_STREQ(series_list[1].title, "Gamma");
  EXPECT_STREQ(series_list[2].title, "Delta");
  EXPECT_STREQ(series_list[3].title, "Eps");
  EXPECT_STREQ(series_list[0].standings_path, "@series/a.series_standings");
  EXPECT_EQ(series_list[0].played, 1);
  EXPECT_EQ(series_list[1].played, 2);
  EXPECT_EQ(series_list[2].played, 1);
  EXPECT_EQ(series_list[3].played, 0);
  EXPECT_EQ(series_list[1].events[1].results[0], 2);
  EXPECT_EQ(series_in_progress, -1);
  EXPECT_EQ(event_in_progress, -1);
  // Gamma's meeting: totals 10+4, 6+6, 4+10 are 14, 12, 14; the tie goes to the better finish in event B.
  EXPECT_EQ(series_list[1].events[1].meeting_order[2], 0);
  EXPECT_EQ(series_list[1].events[1].meeting_order[0], 1);
  EXPECT_EQ(series_list[1].events[1].meeting_order[1], 2);
}

// A series of three robots (21, 34, 47) and the local rider (entrant 3): a meeting of two motos, then a final.
class SeriesScoring : public Series {
 protected:
  void SetUp() override {
    Series::SetUp();
    write("cup.series", "Cup 3 Amateur 21 34 47 3\n" + event("\"Moto 1\"", "rabbithill", {10, 6, 4}, {0}) +
                            event("\"Moto 2\"", "rabbithill", {10, 6, 4}, {20, 15, 10, 5}) +
                            event("Final", "rabbithill", {10}, {20, 15, 10, 5}));
    series_load_files();
    ASSERT_EQ(series_count, 1);
  }
  // One finished race: riders (number, local) in finishing order, then the event recorded from its final rows.
  void finish_race(const std::vector<std::pair<const char*, bool>>& order) {
    free_timing_riders();
    series_in_progress = 0;
    event_in_progress = series_list[0].played;
    final_result_count = 0;
    for (size_t i = 0; i < order.size(); ++i) {
      const int32_t slot = int32_t(10 + 3 * i) % MAX_RIDERS;
      timing_rider(slot, {100, 200}, order[i].first);
      rider_control[slot] = order[i].second ? CONTROL_LOCAL : CONTROL_ROBOT;
      final_results[final_result_count++] = {slot, 2, int32_t(200 + i)};
    }
    results_final = 1;
    series_finish_event();
    results_final = 0;
  }
  std::vector<int32_t> results(int32_t e) {
    const series_event& ev = series_list[0].events[e];
    return {ev.results[0], ev.results[1], ev.results[2], ev.results[3]};
  }
  std::vector<int32_t> meeting(int32_t e) {
    const series_event& ev = series_list[0].events[e];
    return {ev.meeting_order[0], ev.meeting_order[1], ev.meeting_order[2], ev.meeting_order[3]};
  }
};

TEST_F(SeriesScoring, ThreeEventsScoredIntoMeetingsAndStandings) {
  const series_record& s = series_list[0];
  int32_t order[4];
  series_standings_order(&s, order);
  EXPECT_EQ(std::vector<int32_t>(order, order + 4), (std::vector<int32_t>{0, 1, 2, 3})) << "no meeting yet: by index";

  // Moto 1: 21, the local rider, 34; 47 did not take part.
  finish_race({{"21", false}, {"5", true}, {"34", false}});
  EXPECT_EQ(results(0), (std::vector<int32_t>{0, 2, 3, 1}));
  EXPECT_EQ(s.played, 1);
  EXPECT_EQ(series_in_progress, -1);
  EXPECT_EQ(event_in_progress, -1);
  EXPECT_EQ(series_last_played_meeting(&s), -1);
  EXPECT_EQ(user_text("cup.series_standings"), "1 3 4 2 \n");

  // Moto 2: 34, a rider of no entrant, 47, 21, the local rider. Meeting totals 14, 14, 6, 6: the ties go to the
  // better finish in Moto 2.
  finish_race({{"34", false}, {"99", false}, {"47", false}, {"21", false}, {"5", true}});
  EXPECT_EQ(results(1), (std::vector<int32_t>{2, 0, 1, 3}));
  EXPECT_EQ(meeting(1), (std::vector<int32_t>{1, 0, 2, 3}));
  EXPECT_EQ(user_text("cup.series_standings"), "1 3 4 2 \n3 1 2 4 \n");

  // Final: the local rider (wearing 34) wins, 21 second; 34 and 47 absent. Everyone but the winner scores 0 in
  // this second meeting, and each is still placed once: 21 by its finish, then 34 and 47 by index.
  finish_race({{"34", true}, {"21", false}});
  EXPECT_EQ(results(2), (std::vector<int32_t>{1, 3, 3, 0}));
  EXPECT_EQ(meeting(2), (std::vector<int32_t>{1, 2, 3, 0}));
  EXPECT_EQ(user_text("cup.series_standings"), "1 3 4 2 \n3 1 2 4 \n2 4 4 1 \n");

  // Totals: 21 15+15, 34 20+10, 47 10+5, local 5+20; 21 and 34 tie on 30 and 21 was better in the final.
  EXPECT_EQ(series_total(&s, 0), 30);
  EXPECT_EQ(series_total(&s, 1), 30);
  EXPECT_EQ(series_total(&s, 2), 15);
  EXPECT_EQ(series_total(&s, 3), 25);
  series_standings_order(&s, order);
  EXPECT_EQ(std::vector<int32_t>(order, order + 4), (std::vector<int32_t>{0, 1, 3, 2}));

  // Every event recorded: nothing more is taken, and a reload gives the same standings.
  series_in_progress = 0;
  event_in_progress = 3;
  series_finish_event();
  EXPECT_EQ(s.played, 3);
  EXPECT_EQ(series_in_progress, -1);
  file_index_forget();  // the standings file is found in the user folder
  search_dirs_forget();
  series_load_files();
  ASSERT_EQ(series_count, 1);
  EXPECT_EQ(series_list[0].played, 3);
  EXPECT_EQ(meeting(2), (std::vector<int32_t>{1, 2, 3, 0}));
}

TEST_F(SeriesScoring, AnEventNotInProgressIsNotRecorded) {
  finish_race({{"21", false}});
  ASSERT_EQ(series_list[0].played, 1);
  // Reset (played back to 0) while event 1 was being raced: the result is dropped.
  series_in_progress = 0;
  event_in_progress = 1;
  series_list[0].played = 0;
  series_finish_event();
  EXPECT_EQ(series_list[0].played, 0);
  EXPECT_EQ(series_in_progress, -1);
  EXPECT_EQ(event_in_progress, -1);
  // No series in progress: nothing.
  series_finish_event();
  EXPECT_EQ(series_list[0].played, 0);
}

TEST_F(SeriesScoring, AnAbandonedRaceTakesTheRunningOrderAndTheLocalRiderOnlyWhenFinishedUncut) {
  set_lap_lists(4, {0, 1, 2, 3}, {0, 1, 2, 3});
  race_start_tick = 1000;
  race_laps = 0;
  final_lap = 1;  // the race ends at step 3
  sim_tick = 3000;
  struct sample {
    const char* what;
    std::vector<int32_t> local_ticks;
    int32_t local_result;
  };
  // The robots take 100 ticks a step; a local rider that skips steps 1 and 2 in 150 ticks has cut the track.
  const sample samples[] = {
      {"finished", {1100, 1200, 1300, 1350}, 0},
      {"finished over a cut", {1100, -1, -1, 1250}, 3},
      {"not finished", {1100, 1200}, 3},
  };
  for (const sample& c : samples) {
    free_timing_riders();
    timing_rider(0, {1100, 1200, 1300, 1400}, "21");
    timing_rider(1, {1110, 1210, 1310}, "34");
    timing_rider(2, c.local_ticks, "5");
    rider_control[0] = rider_control[1] = CONTROL_ROBOT;
    rider_control[2] = CONTROL_LOCAL;
    race_update_results();
    ASSERT_EQ(results_final, 0) << c.what;
    series_list[0].played = 0;
    series_in_progress = 0;
    event_in_progress = 0;
    series_finish_event();  // as the next race start does
    ASSERT_EQ(series_list[0].played, 1) << c.what;
    EXPECT_EQ(results(0)[3], c.local_result) << c.what;
    EXPECT_EQ(results(0)[0], c.local_result == 0 ? 1 : 0) << c.what;
    EXPECT_EQ(results(0)[2], 3) << c.what << ": 47 did not ride";
  }
  free_timing_riders();
  timing_gates_free();
}

TEST_F(Series, EntrantsSharingANumberArePlacedOnceEach) {
  write("twins.series", "Twins 3 Novice 21 21 34 1\n" + event("Race", "rabbithill", {10, 6, 4}, {20, 10, 5}));
  series_load_files();
  ASSERT_EQ(series_count, 1);
  int32_t slot = 0;
  for (const char* number : {"21", "34", "21", "21"}) {
    timing_rider(slot, {100}, number);
    rider_control[slot] = CONTROL_ROBOT;
    final_results[slot] = {slot, 1, 100 + slot};
    ++slot;
  }
  final_result_count = slot;
  results_final = 1;
  series_in_progress = 0;
  event_in_progress = 0;
  series_finish_event();
  const series_event& ev = series_list[0].events[0];
  EXPECT_EQ(ev.results[0], 0);
  EXPECT_EQ(ev.results[1], 2) << "the second 21 takes the second entrant of that number";
  EXPECT_EQ(ev.results[2], 1);
  EXPECT_EQ(ev.results[3], 3) << "the third 21 has no entrant left; the local rider did not ride";
}

TEST_F(Series, AverageGapsOverTheFieldsCompleteStretches) {
  set_lap_lists(3, {0, 1}, {0, 1, 2});
  race_start_tick = 1000;
  EXPECT_EQ(series_average_gap_ticks(-1, 1), 7680) << "no riders";
  timing_rider(0, {1100, 1300, 1400, 1500, 1600, 1650, 1700, 1800});
  timing_rider(1, {1200, -1, 1500, 1600, 1700, 1900, 2000});
  for (int32_t s : {0, 1}) race_results[race_result_count++] = {s, rider_slots[s]->gates_passed, 0};
  EXPECT_EQ(series_average_gap_ticks(-1, 1), 300) << "rider 1 misses step 0..1";
  EXPECT_EQ(series_average_gap_ticks(0, 1), 200);
  EXPECT_EQ(series_average_gap_ticks(0, 2), 300) << "a stretch over a missed step is not complete";
  // Normal laps: steps 2..4, 5..7. A stretch is measured in every lap a rider rode and averaged per rider first
  // (rider 0: 100 and 50; rider 1: 100 and 100), whichever lap's steps are asked for.
  EXPECT_EQ(series_average_gap_ticks(2, 3), (75 + 100) / 2);
  EXPECT_EQ(series_average_gap_ticks(5, 6), (75 + 100) / 2);
  EXPECT_EQ(series_average_gap_ticks(3, 4), 100) << "rider 1 has not reached step 7";
  free_timing_riders();
  timing_gates_free();
}

TEST_F(Series, LineUpOfTheNextEvent) {
  series_record s = {};
  series_event events[3] = {};
  s.events = events;
  s.event_count = 3;
  s.entrant_count = 3;
  s.entrants[0] = 21, s.entrants[1] = 34, s.entrants[2] = 47;
  int32_t kinds[MAX_RIDERS];
  ASSERT_EQ(series_event_lineup(&s, kinds), 1);
  EXPECT_EQ(std::vector<int32_t>(kinds, kinds + 5), (std::vector<int32_t>{1021, 1034, 1047, 1, 0}));
  // The local rider won, then 47, 34, 21: the last finisher starts from slot 6, the winner from the last gate.
  s.played = 1;
  events[0].results[0] = 3, events[0].results[1] = 2, events[0].results[2] = 1, events[0].results[3] = 0;
  ASSERT_EQ(series_event_lineup(&s, kinds), 1);
  EXPECT_EQ(kinds[6], 1021);
  EXPECT_EQ(kinds[8], 1034);
  EXPECT_EQ(kinds[10], 1047);
  EXPECT_EQ(kinds[12], 1);
  int32_t riders = 0;
  for (int32_t k : kinds) riders += k != 0;
  EXPECT_EQ(riders, 4);
  // Everyone not placed (N) stands first, in entrant order, the local rider after the robots.
  events[0].results[0] = 3, events[0].results[1] = 0, events[0].results[2] = 3, events[0].results[3] = 3;
  series_event_lineup(&s, kinds);
  EXPECT_EQ(kinds[6], 1021);
  EXPECT_EQ(kinds[8], 1047);
  EXPECT_EQ(kinds[10], 1);
  EXPECT_EQ(kinds[12], 1034);
  // Fifteen robots take the large table: the last finisher from slot 10, then 9, 11, ...
  s.entrant_count = 15;
  for (int32_t i = 0; i < 15; ++i) s.entrants[i] = 60 + i, events[0].results[i] = i;
  events[0].results[15] = 15;
  series_event_lineup(&s, kinds);
  EXPECT_EQ(kinds[10], 1);
  EXPECT_EQ(kinds[9], 1074);
  EXPECT_EQ(kinds[11], 1073);
  EXPECT_EQ(kinds[series_gates_large[15]], 1060) << "the winner on the sixteenth gate";
  // Every event played: no race.
  s.played = 3;
  EXPECT_EQ(series_event_lineup(&s, kinds), 0);
  // A length that does not fit a tick count is held at the largest.
  series_event long_one = {};
  long_one.minutes = 2000000000;
  EXPECT_EQ(series_event_length_ticks(&long_one), INT32_MAX);
  long_one.minutes = 3;
  EXPECT_EQ(series_event_length_ticks(&long_one), 3 * 60 * 128);
}

TEST_F(Series, FuzzSeedsReadSafely) { replay_fuzz_corpus("series_file", fuzz_series_file); }

}  // namespace
