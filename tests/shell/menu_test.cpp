// The menu framework and the race menus through the event queue: rows, movement, screens, the chooser, the race
// starts with what the menus chose, the console and the quit screen, and pictures of the screens.
#include "menu_fixture.h"

#include "base/message_line.h"
#include "shell/first_race.h"
#include "shell/startup_lists.h"
#include "support/message_watch.h"

namespace {

// Looks the key up in menu_keys at the moment of the call, through a pointer to member, so the
// tests follow whatever codes the record holds.
const int32_t& K(int32_t menu_keys_record::*key) { return menu_keys.*key; }
#define KEY(name) K(&menu_keys_record::name)

TEST_F(MenuTest, MainMenuRowsOpenTheirScreens) {
  const struct {
    int32_t downs;
    int32_t screen;
  } rows[] = {{0, MENU_NEW_RACE},    {1, MENU_PLAYBACK},       {2, MENU_SERIES_LIST},
              {3, MENU_TIME_TRIAL},  {4, MENU_MULTIPLAYER},    {5, MENU_BIKE_SETUP},
              {6, MENU_GRAPHICS_SOUND}, {7, MENU_CONTROLS},    {8, MENU_QUIT},
              {20, MENU_QUIT}};  // "down" past the last row stays on Quit
  for (const auto& r : rows) {
    // The case before left another screen open, so each one starts again from the main menu on row
    // 0.
    menu_show(MENU_MAIN);
    keys(repeat(KEY(down), r.downs));
    keys({KEY(enter)});
    EXPECT_EQ(current_menu_screen, r.screen) << r.downs << " rows down";
    EXPECT_EQ(menu_row, 0);
    EXPECT_EQ(quit_flag, 0);  // the Enter that chose Quit does not also quit
  }
}

TEST_F(MenuTest, RowsClampAndKeysAfterAScreenChangeWaitForTheNextFrame) {
  keys({KEY(up)});
  EXPECT_EQ(menu_row, 0);
  // These keys share one frame on purpose. A similar sequence through keys(), as in the New Race
  // test below, does go on into the new screen.
  frame({KEY(enter), KEY(down), KEY(down)});  // New Race opens; the downs of that frame are dropped
  EXPECT_EQ(current_menu_screen, MENU_NEW_RACE);
  EXPECT_EQ(menu_row, 0);
  keys(repeat(KEY(down), 60));
  EXPECT_EQ(menu_row, 46);  // the last gate
  frame({KEY(esc)});        // Esc closes from a sub-screen ...
  EXPECT_EQ(current_menu_screen, MENU_CLOSED);
  frame({KEY(esc)});  // ... and reopens on the main menu, row 0
  EXPECT_EQ(current_menu_screen, MENU_MAIN);
  EXPECT_EQ(menu_row, 0);
}

TEST_F(MenuTest, NewRaceStartsWithTheGatesMinutesLapsAndRotatesTheLineup) {
  // The length handed to race start is minutes times 7680 ticks, 128 a second: 2 minutes give
  // 15360, and 0 stays 0 for no time limit. The gates are listed as chosen, before any rotation.
  const struct {
    int32_t minutes, laps, rotation;
    std::vector<std::pair<int32_t, int32_t>> gates;  // slot, kind
    int32_t length;
  } cases[] = {
      {0, 5, 0, {}, 0},                                  // every gate empty: still a race of 160 empty kinds
      {2, 0, 0, {{19, SLOT_HUMAN}, {0, SLOT_ROBOT}}, 15360},
      {1, 3, 1, {{19, SLOT_HUMAN}, {39, SLOT_ROBOT_4_STROKE}}, 7680},
      {0, 1, -159, {{19, SLOT_HUMAN}}, 0},                // reduced to 1
  };
  for (const auto& c : cases) {
    race_start_calls.clear();
    // Cleared for each case, because the rotation writes the moved line-up back into these
    // settings and it would otherwise leak into the next case.
    for (choice_setting& g : race_slot_settings) g.index = SLOT_EMPTY;
    for (auto [slot, kind] : c.gates) race_slot_settings[slot].index = kind;
    minutes_setting.value = c.minutes;
    laps_setting.value = c.laps;
    run_options.lineup_rotation = c.rotation;
    record_setting.index = 1;
    skill_setting.index = 2;
    menu_show(MENU_MAIN);
    // Enter opens New Race on row 0, and one step down is Start.
    keys({KEY(enter), KEY(down), KEY(enter)});
    ASSERT_EQ(race_start_calls.size(), 1u);
    const race_start_call& s = race_start_calls[0];
    EXPECT_EQ(current_menu_screen, MENU_CLOSED);
    EXPECT_EQ(disconnects, 1);
    // Reset here, since each start is expected to disconnect exactly once.
    disconnects = 0;
    ASSERT_TRUE(s.has_kinds);
    // Race start gets the line-up as chosen; the rotation shows only afterwards, in
    // race_slot_kinds and the settings. With a rotation of 1 the player on gate 19 starts there
    // and is found on 20 for the next race.
    std::vector<int32_t> want(160, 0);
    for (auto [slot, kind] : c.gates) want[size_t(slot)] = kind;
    EXPECT_EQ(s.kinds, want);
    EXPECT_EQ(s.play_demo, 0);
    EXPECT_EQ(s.record_demo, 1);
    EXPECT_EQ(s.length_ticks, c.length);
    EXPECT_EQ(s.laps, c.laps);
    EXPECT_EQ(s.lines_kind, 2);
    // The remainder of a negative number is negative in C++, so 160 is added before the second
    // one: -159 % 160 is -159, plus 160 is 1.
    const int32_t r = ((c.rotation % 160) + 160) % 160;
    for (auto [slot, kind] : c.gates) {
      const int32_t moved = (slot + r) % 160;
      EXPECT_EQ(race_slot_kinds[moved], kind);
      // There are 160 slots but settings for the first 40 alone. The robot on 39 moves to 40, so
      // it can be seen only in race_slot_kinds.
      if (moved < 40) {
        EXPECT_EQ(race_slot_settings[moved].index, kind);
      }
    }
    // Gate 0 takes over from slot 159, which is empty. A rotation that wrapped at the 40 gates
    // would put the robot from 39 here.
    if (r == 1) {
      EXPECT_EQ(race_slot_settings[0].index, SLOT_EMPTY);
    }
  }
  // Leaves the player on gate 19 and the other gates empty, whatever the last rotation made of
  // them.
  for (choice_setting& g : race_slot_settings) g.index = SLOT_EMPTY;
  race_slot_settings[19].index = SLOT_HUMAN;
  record_setting.index = 0;
  skill_setting.index = 0;
}

TEST_F(MenuTest, TimeTrialHasNoKindsNoLimitAnd1000Laps) {
  // Values a time trial must ignore: were they used, the length would be 53760 ticks and the laps
  // 9.
  minutes_setting.value = 7;
  laps_setting.value = 9;
  skill_setting.index = 1;
  keys({KEY(down), KEY(down), KEY(down), KEY(enter)});
  EXPECT_EQ(current_menu_screen, MENU_TIME_TRIAL);
  // Nine steps down stop at row 4, the last; three up from there reach Start on row 1.
  keys(repeat(KEY(down), 9));
  EXPECT_EQ(menu_row, 4);
  keys({KEY(up), KEY(up), KEY(up), KEY(enter)});
  ASSERT_EQ(race_start_calls.size(), 1u);
  const race_start_call& s = race_start_calls[0];
  EXPECT_FALSE(s.has_kinds);
  EXPECT_EQ(s.record_demo, 0);
  EXPECT_EQ(s.length_ticks, 0);
  EXPECT_EQ(s.laps, 1000);
  EXPECT_EQ(s.lines_kind, 1);
  EXPECT_EQ(current_menu_screen, MENU_CLOSED);
  skill_setting.index = 0;
  minutes_setting.value = 0;
  laps_setting.value = 5;
}

// A demo list of n names "demos/d<i>.zvdemo", with the default demo first when asked.
struct fake_demos {
  // The strings own the text, while n and s hold bare pointers into them for the list, so the
  // object has to outlive any use of demo_list.
  std::vector<std::string> names, shown;
  std::vector<const char*> n, s;
  // Copied while the members are initialized, before the constructor body replaces the list.
  demo_list_record saved = demo_list;
  fake_demos(int32_t count, bool default_first) {
    for (int32_t i = 0; i < count; ++i) {
      names.push_back(i == 0 && default_first ? "demos/default.zvdemo" : "demos/d" + std::to_string(i) + ".zvdemo");
      shown.push_back(i == 0 && default_first ? "default" : "d" + std::to_string(i));
    }
    // A loop of its own, run when both string vectors are complete: growing them moves the strings
    // and would leave earlier pointers dangling.
    for (size_t i = 0; i < names.size(); ++i) n.push_back(names[i].c_str()), s.push_back(shown[i].c_str());
    demo_list = {count ? n.data() : nullptr, count ? s.data() : nullptr, count, 0};
  }
  ~fake_demos() { demo_list = saved; }
};

TEST_F(MenuTest, PlaybackRowsSkipMissingDemosAndStartTheChosenOne) {
  {
    // The block ends this list's life, and so restores the real one, before the cases below
    // install theirs.
    fake_demos none(0, false);
    open(MENU_PLAYBACK);
    keys({KEY(down), KEY(down), KEY(down)});
    EXPECT_EQ(menu_row, 2 + 21);  // "down" from Prev Page jumps over the hidden rows to Next Page
    keys({KEY(up)});
    EXPECT_EQ(menu_row, 2);
  }
  // A want_local of -1 means that race start gets 160 zeros, so the slots are left to the demo.
  // The last case has the default demo and recording on but expects no message: Playback Only
  // never records, so there is no clash to report.
  const struct {
    int32_t mode, record, human_gate;
    bool default_demo;
    int32_t want_local, want_record;
    bool message;
  } cases[] = {
      {0, 1, 19, false, -1, 0, false},  // Playback Only: nobody local, never recording
      {1, 1, 19, false, 19, 1, false},  // Race Against: the player on the Human gate
      {1, 0, -1, false, 0, 0, false},   // no Human gate: slot 0
      {1, 1, 19, true, 19, 0, true},    // the default demo is what recording writes
      {0, 1, 19, true, -1, 0, false},
  };
  for (const auto& c : cases) {
    fake_demos demos(3, c.default_demo);
    race_start_calls.clear();
    playback_mode_setting.index = c.mode;
    record_setting.index = c.record;
    for (choice_setting& g : race_slot_settings) g.index = SLOT_EMPTY;
    if (c.human_gate >= 0) race_slot_settings[c.human_gate].index = SLOT_HUMAN;
    open(MENU_PLAYBACK);
    // Has to exist before the keys are sent, as the message comes up during the start itself.
    message_watch watch;
    keys({KEY(down), KEY(down), KEY(down), KEY(enter)});  // the first demo
    ASSERT_EQ(race_start_calls.size(), 1u);
    const race_start_call& s = race_start_calls[0];
    std::vector<int32_t> want(160, 0);
    if (c.want_local >= 0) want[size_t(c.want_local)] = SLOT_HUMAN;
    EXPECT_EQ(s.kinds, want);
    EXPECT_EQ(s.play_demo, 1);
    EXPECT_EQ(s.record_demo, c.want_record);
    EXPECT_EQ(s.laps, 10);
    EXPECT_EQ(s.length_ticks, 0);
    // The path is in run_options only while race start runs and is null again afterwards, so the
    // check uses the copy taken during the call.
    EXPECT_EQ(s.demo, "@" + demos.names[0]);
    EXPECT_EQ(run_options.demo_to_play, nullptr);
    EXPECT_EQ(watch.saw("Can't record and play from same file - recording disabled"), c.message);
  }
  playback_mode_setting.index = 0;
  record_setting.index = 0;
  for (choice_setting& g : race_slot_settings) g.index = SLOT_EMPTY;
  race_slot_settings[19].index = SLOT_HUMAN;
}

TEST_F(MenuTest, TheTrackChooserPagesSkipsAndReturns) {
  std::vector<std::string> names;
  std::vector<const char*> items;
  for (int i = 0; i < 21; ++i) names.push_back("Track " + std::to_string(i));
  for (auto& n : names) items.push_back(n.c_str());
  const choice_setting saved = track_setting;
  // 20 tracks fill one page exactly, and 21 leave a single item on a second page.
  for (int32_t count : {20, 21}) {
    track_setting.items = items.data();
    track_setting.count = count;
    track_setting.index = 3;
    open(MENU_NEW_RACE);
    keys({KEY(down), KEY(down), KEY(enter)});
    ASSERT_EQ(current_menu_screen, MENU_CHOOSER);
    keys(repeat(KEY(down), 30));
    EXPECT_EQ(menu_row, 22);
    keys({KEY(enter)});  // Next Page
    // With one page, Next Page has nowhere to go and stays on page 0.
    EXPECT_EQ(list_chooser.page, count == 20 ? 0 : 1);
    keys({KEY(up)});  // the last page's only item, or the 20th of the one page
    // Items take rows 2 to 21. The full page ends on 21; the second page has just its first item,
    // on 21 - 19 = 2.
    EXPECT_EQ(menu_row, 21 - (count == 21 ? 19 : 0));
    if (count == 21) {
      keys({KEY(down)});
      EXPECT_EQ(menu_row, 22);  // past the one item straight to Next Page
      keys({KEY(up), KEY(enter)});
      EXPECT_EQ(current_menu_screen, MENU_NEW_RACE);
      // Page 1 times 20 plus the first item's offset of 0 is track 20.
      EXPECT_EQ(track_setting.index, 20);
    } else {
      keys(repeat(KEY(up), 30));
      keys({KEY(enter)});  // Cancel: back, the track unchanged
      EXPECT_EQ(current_menu_screen, MENU_NEW_RACE);
      EXPECT_EQ(track_setting.index, 3);
    }
  }
  // Must come before the test ends, as the items point into the local names.
  track_setting = saved;
}

TEST_F(MenuTest, HoveringMovesTheRowExceptOverHiddenRows) {
  fake_demos two(2, false);
  menu_show(MENU_PLAYBACK);
  frame({});
  // The rectangles are set by drawing, hence the frame before this. Row 4 is the second demo, the
  // last one shown; if it was not drawn the empty rectangle makes the checks fail.
  const widget_rect r = menu_screens[MENU_PLAYBACK].rows[4]->x1 > 0 ? *menu_screens[MENU_PLAYBACK].rows[4]
                                                                     : widget_rect{};
  EXPECT_EQ(menu_row_at(r.x0 + 2, (r.y0 + r.y1) / 2), 4);
  const widget_rect hidden = *menu_screens[MENU_PLAYBACK].rows[10];
  EXPECT_EQ(hidden.x0, -1);
  // Six row heights below the last demo lies among the hidden rows, where the pointer must find no
  // row at all.
  EXPECT_EQ(menu_row_at(r.x0 + 2, r.y1 + 6 * (r.y1 - r.y0)), -1);
}

TEST_F(MenuTest, TheConsoleTakesTypingAndTheQuitScreenQuitsOnAKeyButEsc) {
  frame_loop.noted_menu_screen = MENU_CLOSED;
  menu_show(MENU_CLOSED);
  keys({control_bindings[BINDING_CHAT].key_code});
  ASSERT_EQ(current_menu_screen, MENU_CONSOLE);
  keys({'l', 'a', 'p', 's'});
  // Exactly the four letters: the Chat key that opened the console is not typed into it.
  EXPECT_STREQ(console_input.buffer, "laps");
  picture("menu_console");
  // The first Esc closes the console and the second opens the main menu.
  keys({KEY(esc), KEY(esc)});
  EXPECT_EQ(current_menu_screen, MENU_MAIN);
  keys(repeat(KEY(down), 8));
  keys({KEY(enter)});
  EXPECT_EQ(current_menu_screen, MENU_QUIT);
  picture("menu_quit");
  keys({KEY(esc)});
  EXPECT_EQ(current_menu_screen, MENU_CLOSED);
  EXPECT_EQ(quit_flag, 0);
  keys({KEY(esc)});
  keys(repeat(KEY(down), 8));
  // The Enter opens the quit screen and the key after it quits, whereas Esc above went back to the
  // race.
  keys({KEY(enter), 'x'});
  EXPECT_EQ(quit_flag, 1);
}

TEST_F(MenuTest, PicturesOfTheMainMenuAndNewRace) {
  // The clock is set by hand because the picture depends on it: the notice shows at 0 and is gone
  // at 30.
  game_clock = 0;
  picture("menu_main");
  game_clock = 30;  // the notice has faded out
  picture("menu_main_later");
  keys({KEY(enter)});
  picture("menu_new_race");
  // 23 demos are more than the 20 of a page, so the picture has a full list, with the default demo
  // on top.
  fake_demos some(23, true);
  menu_show(MENU_PLAYBACK);
  picture("menu_playback");
}

}  // namespace
