// The whole program started without a track and driven through its own event queue in a process of its own: from
// the main menu a race on the stock track with a riding gear chosen and the demo recorded, a time trial, the
// console and the quit screen; then in a second run the recorded demo played back from the Playback Race screen.
// Race start is watched: what the menus passed and the slots it filled.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bike/bike_identity.h"
#include "platform/quav_event.h"
#include "platform/quav_time.h"
#include "race/race_services.h"
#include "race/race_state.h"
#include "shell/frame_loop.h"
#include "shell/game_run.h"
#include "shell/menu.h"
#include "shell/run_options.h"
#include "shell/settings.h"
#include "shell/shell_doors.h"
#include "shell/shell_services.h"
#include "shell/startup_lists.h"
#include "shell/texture_variants.h"
#include "support/child_process.h"
#include "support/fresh_process.h"
#include "terrain/terrain_files.h"

namespace {

struct start_call {
  bool has_kinds;
  std::vector<int32_t> kinds;
  int32_t play_demo, record_demo, length_ticks, laps, lines_kind;
  std::string demo;
};
std::vector<start_call> calls;
int32_t disconnects = 0;
void (*real_start)(const int32_t*, int32_t, int32_t, int32_t, int32_t, int32_t) = nullptr;

void watched_start(const int32_t* kinds, int32_t play, int32_t record, int32_t length, int32_t laps, int32_t lines) {
  start_call c{kinds != nullptr, {}, play, record, length, laps, lines,
               run_options.demo_to_play ? run_options.demo_to_play : ""};
  if (kinds) c.kinds.assign(kinds, kinds + MAX_RIDERS);
  calls.push_back(c);
  real_start(kinds, play, record, length, laps, lines);
}
void counted_disconnect() { ++disconnects; }

double now() {
  int32_t s = 0, us = 0;
  quav_time(&s, &us);
  return s + us * 1e-6;
}
// Frames for at least that long and at least two of them (a loaded machine draws slowly).
void run_for(double seconds) {
  const double until = now() + seconds;
  for (int32_t frames = 0; (frames < 2 || now() < until) && frame_loop_pass(); ++frames) {
  }
}
// Frames until the race clock has run that many ticks (or half a minute has passed).
void run_ticks(int32_t ticks) {
  const int32_t until = sim_tick + ticks;
  const double limit = now() + 30;
  while (sim_tick < until && now() < limit && frame_loop_pass()) {
  }
}
// One press and its release, then frames enough for the ticks that take them.
void press(int32_t code) {
  int32_t s = 0, us = 0;
  quav_time(&s, &us);
  quav_window_push_event(main_window, code, 1, s, us);
  quav_window_push_event(main_window, code, 0, s, us);
  run_for(0.05);
}
void presses(int32_t code, int32_t n) {
  for (int32_t i = 0; i < n; ++i) press(code);
}

// Starts the program as the plain run does (no track), watching race start and the disconnect.
void start_program() {
  real_start = menu_race_start;  // a process of its own: still the program's own race start
  char a0[] = "tarvex", a1[] = "--nosound";
  char* argv[] = {a0, a1, nullptr};
  int exit_code = 0;
  ASSERT_TRUE(game_startup(2, argv, &exit_code));
  ASSERT_TRUE(game_run.first_frame_ok);
  menu_race_start = watched_start;
  net_client_disconnect_now = counted_disconnect;
  frame_loop_begin();
  run_for(0.1);
}

int32_t slot_with(int32_t control) {
  for (int32_t s = 0; s < MAX_RIDERS; ++s)
    if (rider_slots[s] && rider_control[s] == control) return s;
  return -1;
}

TEST(MenuRaceRunChild, DISABLED_RaceTimeTrialConsoleQuit) {
  start_program();
  EXPECT_EQ(current_menu_screen, MENU_MAIN);  // the plain run opens on the main menu
  EXPECT_EQ(current_track_dir, nullptr);
  const menu_keys_record& k = menu_keys;

  // Bike Setup: the second riding gear.
  presses(k.down, 5);
  press(k.enter);
  ASSERT_EQ(current_menu_screen, MENU_BIKE_SETUP);
  presses(k.down, 6);
  press(k.right);
  ASSERT_GT(rider_body_variants.paths.size(), 1u);
  ASSERT_EQ(rider_texture_setting.index, 1);
  press(k.esc);
  press(k.esc);
  ASSERT_EQ(current_menu_screen, MENU_MAIN);

  // New Race, recorded, on the default gates.
  press(k.enter);
  ASSERT_EQ(current_menu_screen, MENU_NEW_RACE);
  presses(k.down, 3);
  press(k.right);  // Record Demo: Yes
  presses(k.up, 2);
  press(k.enter);  // Start
  EXPECT_EQ(current_menu_screen, MENU_CLOSED);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(disconnects, 1);
  std::vector<int32_t> want(MAX_RIDERS, 0);
  for (int32_t s : {17, 18, 20, 21, 22}) want[size_t(s)] = 2;
  want[19] = 1;
  EXPECT_EQ(calls[0].kinds, want);
  EXPECT_EQ(calls[0].play_demo, 0);
  EXPECT_EQ(calls[0].record_demo, 1);
  EXPECT_EQ(calls[0].length_ticks, 0);
  EXPECT_EQ(calls[0].laps, 5);
  EXPECT_EQ(calls[0].lines_kind, 0);
  ASSERT_NE(current_track_dir, nullptr);
  EXPECT_STREQ(current_track_dir, "rabbithill");
  for (int32_t s = 0; s < MAX_RIDERS; ++s) {
    const bool robot = s >= 17 && s <= 22 && s != 19;
    EXPECT_EQ(rider_slots[s] != nullptr, robot || s == 19) << s;
    if (robot) {
      EXPECT_EQ(rider_control[s], CONTROL_ROBOT) << s;
    }
  }
  EXPECT_EQ(rider_control[19], CONTROL_LOCAL);
  EXPECT_EQ(viewed_slot, 19);
  ASSERT_NE(rider_slots[19], nullptr);
  ASSERT_NE(bike_gear_texture_name(rider_slots[19]), nullptr);
  EXPECT_STREQ(bike_gear_texture_name(rider_slots[19]), rider_body_variants.paths[1]);  // the variant's file
  const int32_t start_tick = sim_tick;
  run_ticks(128);
  EXPECT_GE(sim_tick, start_tick + 128);  // the race runs with the menu closed

  // The console from the Chat key, closed again; then a time trial.
  press(control_bindings[BINDING_CHAT].key_code);
  EXPECT_EQ(current_menu_screen, MENU_CONSOLE);
  press(k.esc);
  EXPECT_EQ(current_menu_screen, MENU_CLOSED);
  press(k.esc);
  presses(k.down, 3);
  press(k.enter);
  ASSERT_EQ(current_menu_screen, MENU_TIME_TRIAL);
  press(k.down);
  press(k.enter);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(disconnects, 2);
  EXPECT_FALSE(calls[1].has_kinds);
  EXPECT_EQ(calls[1].laps, 1000);
  EXPECT_EQ(time_trial_mode, 1);
  EXPECT_EQ(slot_with(CONTROL_LOCAL), 0);
  EXPECT_EQ(rider_slots[19], nullptr);
  run_ticks(32);

  // Quit: the key that chose Quit does not end the run, the next one does.
  press(k.esc);
  presses(k.down, 8);
  press(k.enter);
  EXPECT_EQ(current_menu_screen, MENU_QUIT);
  EXPECT_EQ(quit_flag, 0);
  press('x');
  EXPECT_EQ(quit_flag, 1);
  EXPECT_EQ(frame_loop_pass(), 0);
  game_shutdown();
}

TEST(MenuRaceRunChild, DISABLED_PlaybackOfTheRecordedDemo) {
  start_program();
  const menu_keys_record& k = menu_keys;
  int32_t d = -1;
  for (int32_t i = 0; i < demo_list.count; ++i)
    if (std::string(demo_list.names[i]) == "demos/default.zvdemo") d = i;
  ASSERT_GE(d, 0) << "the first run's recording is listed";
  ASSERT_LT(d, MENU_PAGE_ROWS);
  presses(k.down, 1);
  press(k.enter);
  ASSERT_EQ(current_menu_screen, MENU_PLAYBACK);
  EXPECT_EQ(playback_mode_setting.index, 0);  // "Playback Only"
  presses(k.down, 3 + d);
  press(k.enter);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].kinds, std::vector<int32_t>(MAX_RIDERS, 0));  // every slot from the demo
  EXPECT_EQ(calls[0].play_demo, 1);
  EXPECT_EQ(calls[0].record_demo, 0);
  EXPECT_EQ(calls[0].laps, 10);
  EXPECT_EQ(calls[0].demo, "@demos/default.zvdemo");
  EXPECT_EQ(run_options.demo_to_play, nullptr);
  EXPECT_EQ(disconnects, 1);
  ASSERT_NE(current_track_dir, nullptr);
  EXPECT_STREQ(current_track_dir, "rabbithill");
  int32_t replayed = 0;
  for (int32_t s = 0; s < MAX_RIDERS; ++s)
    if (rider_slots[s]) {
      ++replayed;
      EXPECT_EQ(rider_control[s], CONTROL_REPLAYED) << s;
    }
  EXPECT_EQ(replayed, 6);  // the player and the five robots of the recorded race
  EXPECT_EQ(slot_with(CONTROL_LOCAL), -1);
  run_ticks(64);
  quit_flag = 1;
  game_shutdown();
}

TEST(MenuRaceRun, MenusStartARaceATimeTrialAndThePlaybackOfItsDemo) {
  const std::string user = scratch_dir("MenuRaceRun");
  std::filesystem::create_directories(user + "/xdg/Tarvex");
  std::ofstream(user + "/xdg/Tarvex/config") << "xres=320\nyres=240\nvideo_mode=Windowed\n";
  const std::vector<std::string> env = {"ZV_HOME=" + std::string(TARVEX_BINARY_DIR) + "/data",
                                        "XDG_DATA_HOME=" + user + "/xdg", "QUAV_OPTIONS=[messagebox:no]"};
  ASSERT_EQ(run_test_in_fresh_process("MenuRaceRunChild.DISABLED_RaceTimeTrialConsoleQuit", env), 0);
  ASSERT_TRUE(std::filesystem::exists(user + "/xdg/Tarvex/demos/default.zvdemo"));
  EXPECT_EQ(run_test_in_fresh_process("MenuRaceRunChild.DISABLED_PlaybackOfTheRecordedDemo", env), 0);
  std::error_code ec;
  if (!HasFailure()) std::filesystem::remove_all(user, ec);
}

}  // namespace
