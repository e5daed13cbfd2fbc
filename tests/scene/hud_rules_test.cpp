// The HUD's rules as numbers: the needle, the title's fade, the arc's segments, the race-length text, laps of a
// step count, gaps and best laps between result rows, the blue-flag window and clean texts from outside.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "bike/bike_record.h"
#include "race/race_state.h"
#include "race/race_timing.h"
#include "scene/hud.h"
#include "scene/hud_text.h"
#include "scene_fixture.h"
#include "shell/shell_services.h"
#include "track/timing_gates.h"

namespace {

TEST(HudRules, NeedleTitleAndArc) {
  const struct {
    float rpm, degrees;
  } needle[] = {{0, -135}, {8000, 0}, {16000, 135}, {4000, -67.5f}};
  for (const auto& c : needle) EXPECT_NEAR(hud_needle_degrees(c.rpm), c.degrees, 1e-3f) << c.rpm;
  const struct {
    float t, alpha;
  } title[] = {{0, 1}, {1.5f, 1}, {2, 1}, {2.5f, 0.5f}, {3, 0}, {10, 0}};
  for (const auto& c : title) EXPECT_NEAR(hud_title_alpha(c.t), c.alpha, 1e-6f) << c.t;
  EXPECT_EQ(hud_arc_segments(0, 3.14159265f / 2), 15);  // 15.5 cut: 17 vertex pairs
  EXPECT_EQ(hud_arc_segments(1, 1), 0);
  EXPECT_EQ(hud_arc_segments(-1.0f, 1.0f), hud_arc_segments(1.0f, -1.0f));
}

TEST(HudRules, RaceLengthAndClockTexts) {
  const int32_t kept_ticks = race_length_ticks, kept_laps = race_laps;
  const struct {
    int32_t ticks, laps;
    const char* text;
  } cases[] = {{10 * 60 * 128, 0, "10 minutes"},
               {10 * 60 * 128, 2, "10 minutes + 2 laps"},
               {0, 3, "3 laps"},
               {89 * 128, 0, "1 minutes"},  // minutes rounded: 1.48
               {91 * 128, 0, "2 minutes"}};
  char text[64];
  for (const auto& c : cases) {
    race_length_ticks = c.ticks, race_laps = c.laps;
    hud_format_race_length(text, sizeof text);
    EXPECT_STREQ(text, c.text);
  }
  race_length_ticks = kept_ticks, race_laps = kept_laps;
  hud_format_tenths(text, sizeof text, 83.456f);
  EXPECT_STREQ(text, "1:23.4");
  hud_format_millis(text, sizeof text, 83.456f);
  EXPECT_STREQ(text, "1:23.456");
}

TEST(HudRules, CleanTextsFromOutside) {
  const struct {
    const char* in;
    size_t field;
    const char* out;
  } cases[] = {{"Rider", 20, "Rider"}, {"Ri\033Xder", 20, "Rider"}, {"a\nb\tc\x7f", 20, "abc"},
               {"LongerThanTheField", 6, "Longer"}, {nullptr, 5, ""}, {"end\033", 9, "end"},
               {"Dusty \033[1;31mRhodes", 20, "Dusty Rhodes"}, {"cut\033[12;3", 20, "cut"}};
  for (const auto& c : cases) {
    char out[32];
    hud_clean_text(out, sizeof out, c.in, c.field);
    EXPECT_STREQ(out, c.out) << (c.in ? c.in : "(null)");
  }
  char tiny[4];
  hud_clean_text(tiny, sizeof tiny, "abcdef", 40);
  EXPECT_STREQ(tiny, "abc");
}

// The name line shows the name the server gave a remote rider, never his bike's; offline, for the client's own
// slot and while the name is unknown there is none.
TEST(HudRules, NameLineFromTheServersRiders) {
  const net_client_record kept = net_client;
  net_client.riders[4].name = "Dusty";
  net_client.riders[5].name = nullptr;
  net_client.riders[6].name = "";
  net_client.own_slot = 2;
  net_client.riders[2].name = "Me";
  const struct {
    int32_t socket, slot;
    const char *rider, *line;
  } cases[] = {{-1, 4, nullptr, nullptr},  // offline: no names from a server
               {7, 4, "Dusty", "Dusty"},   {7, 2, "Me", nullptr},  // the own slot has no name line
               {7, 5, nullptr, nullptr},   {7, 6, nullptr, nullptr},  // not (yet) known
               {7, -1, nullptr, nullptr},  {7, MAX_RIDERS, nullptr, nullptr}};
  for (const auto& c : cases) {
    net_client.socket = c.socket;
    SCOPED_TRACE("socket " + std::to_string(c.socket) + " slot " + std::to_string(c.slot));
    EXPECT_STREQ(hud_rider_name(c.slot), c.rider);
    EXPECT_STREQ(hud_name_line(c.slot), c.line);
  }
  net_client = kept;
}

// Five riders on a track of 2 first-lap steps and 3 steps a lap, with their gate ticks set by hand.
class HudRows : public scene_test {
 protected:
  int32_t sequence[5] = {0, 1, 2, 3, 4};
  scene_bike_ptr bikes[5];
  int32_t kept_laps = race_laps;
  void SetUp() override {
    scene_test::SetUp();
    gate_sequence = sequence;
    timing_gate_count = 5;
    first_lap_steps = 2, normal_lap_steps = 3;
    race_laps = 10;
    race_result_count = 0;
    for (int32_t s = 0; s < 5; ++s) {
      bikes[s] = scene_make_bike(s, std::to_string(s + 10).c_str());
      rider_slots[s] = bikes[s].get();
    }
  }
  void TearDown() override {
    gate_sequence = nullptr;
    timing_gate_count = 0;
    first_lap_steps = normal_lap_steps = 0;
    race_laps = kept_laps;
    race_result_count = 0;
    for (auto& b : bikes) b.reset();
    scene_test::TearDown();
  }
  // Gives slot s steps 0..n-1 at tick first + step * every.
  void ride(int32_t s, int32_t n, int32_t first, int32_t every) {
    for (int32_t k = 0; k < n; ++k) rider_set_gate_time(bikes[s].get(), k, first + k * every);
    bikes[s]->gates_passed = n;
  }
  void row(int32_t i, int32_t s) {
    race_results[i] = {s, bikes[s]->gates_passed, rider_gate_time(bikes[s].get(), bikes[s]->gates_passed - 1)};
    race_result_count = std::max(race_result_count, i + 1);
  }
};

TEST_F(HudRows, GapsLapsAndBestLap) {
  ride(0, 8, 1000, 1000);  // 8 steps: first lap and two laps done
  ride(1, 8, 1256, 1000);  // same steps, 256 ticks later
  ride(2, 5, 1100, 1100);  // a lap down
  for (int32_t i = 0; i < 3; ++i) row(i, i);
  EXPECT_EQ(hud_gap_ticks(race_results[0], race_results[1]), -256) << "same steps: the row ticks";
  EXPECT_EQ(hud_gap_ticks(race_results[1], race_results[0]), 256) << "the leader's lead over the second";
  // A lap down: compared at step 4, the last both passed: 5000 - 5500.
  EXPECT_EQ(hud_gap_ticks(race_results[1], race_results[2]), 5256 - 5500);
  race_results[1].tick = 0;
  EXPECT_EQ(hud_gap_ticks(race_results[0], race_results[1]), 0) << "a tick not above 0 gives no gap";
  row(1, 1);
  const struct {
    int32_t steps, lap;
  } laps[] = {{0, 0}, {1, 0}, {2, 1}, {4, 1}, {5, 2}, {8, 3}};
  for (const auto& c : laps) EXPECT_EQ(hud_lap_of_steps(c.steps), c.lap) << c.steps;
  normal_lap_steps = 0;
  EXPECT_EQ(hud_lap_of_steps(7), 1) << "no normal-lap steps: no division";
  normal_lap_steps = 3;
  EXPECT_EQ(hud_position(1), 2);
  EXPECT_EQ(hud_position(4), 4) << "absent: the row count + 1";

  // Best lap among laps 2.. : slot 3 with laps of 3000, 2500, 2800 ticks after its first lap.
  int32_t ticks[8] = {500, 1000, 2000, 3000, 4000, 5000, 6000, 7000};
  ticks[4] = 4000, ticks[7] = 6500;  // lap 2 ends at step 4 (3000 ticks), lap 3 at step 7 (2500)
  for (int32_t k = 0; k < 8; ++k) rider_set_gate_time(bikes[3].get(), k, ticks[k]);
  bikes[3]->gates_passed = 8;
  int32_t lap = -1;
  float best = hud_best_lap(bikes[3].get(), &lap);
  EXPECT_EQ(lap, 3);
  EXPECT_NEAR(best, 2500 / 128.0f, 1e-4f);
  bikes[4]->gates_passed = 3;  // only the first lap done
  EXPECT_EQ(hud_best_lap(bikes[4].get(), &lap), 0.0f);
  EXPECT_EQ(lap, 0);
}

TEST_F(HudRows, BlueFlagWindow) {
  // The viewed rider (slot 1) passed step 4 at tick 10000. Riders a lap ahead pass their step 7 (the same gate,
  // one lap on) at 10000 + gap.
  const struct {
    int32_t gap_ticks;
    bool listed;
  } cases[] = {{320, true}, {384, true}, {448, false}, {0, false}, {-100, false}};
  for (const auto& c : cases) {
    ride(1, 5, 10000 - 4 * 500, 500);
    ride(0, 8, 10000 + c.gap_ticks - 7 * 300, 300);
    row(0, 0), row(1, 1);
    char text[1024];
    hud_blue_flag_text(1, text, sizeof text);
    if (c.listed) {
      char expected[64];
      std::snprintf(expected, sizeof expected, " 10 (%.1f) ", c.gap_ticks / 128.0);
      EXPECT_STREQ(text, expected) << c.gap_ticks;
    } else {
      EXPECT_STREQ(text, "") << c.gap_ticks;
    }
  }
  // Long after the viewed rider's crossing (more than 15 s) nobody is listed.
  ride(1, 5, 10000 - 4 * 500, 500);
  ride(0, 8, 10000 + 320 - 7 * 300, 300);
  row(0, 0), row(1, 1);
  race_results[1].tick = 10000 + 16 * 128;
  char text[1024];
  hud_blue_flag_text(1, text, sizeof text);
  EXPECT_STREQ(text, "");
  race_result_count = 1;
  hud_blue_flag_text(0, text, sizeof text);
  EXPECT_STREQ(text, "") << "one row: no strip";
}

}  // namespace
