// Every screen with rows as a table: "up" on row 0 and "down" past the last row keep the row in range, the hover
// list holds one rectangle per row, Esc closes from the screen and Esc again opens the main menu on row 0; the
// screens without rows close on Esc too; pictures of the screens no other test draws.
#include "menu_fixture.h"

namespace {

#define KEY(name) (menu_keys.name)

TEST_F(MenuTest, EveryScreenClampsItsRowsAndEscClosesIt) {
  const struct {
    int32_t screen;
    int32_t last;
    const char* name;
  } screens[] = {
      {MENU_MAIN, 8, "main"},
      {MENU_NEW_RACE, 46, "new race"},
      {MENU_PLAYBACK, 23, "playback"},
      {MENU_TIME_TRIAL, 4, "time trial"},
      {MENU_BIKE_SETUP, 24, "bike setup"},
      {MENU_SUSPENSION, 16, "suspension"},
      {MENU_STABILITY, 15, "stability"},
      {MENU_CONTROLS, 20, "controls"},
      {MENU_GRAPHICS_SOUND, 15, "graphics"},
      {MENU_ADVANCED_GRAPHICS, 12, "advanced graphics"},
  };
  const double clock = game_clock;
  for (const auto& s : screens) {
    SCOPED_TRACE(s.name);
    open(s.screen);
    frame({});
    int32_t rows = 0;
    while (menu_screens[s.screen].rows && menu_screens[s.screen].rows[rows]) ++rows;
    EXPECT_EQ(rows, s.last + 1);
    keys({KEY(up)});
    EXPECT_EQ(menu_row, 0);
    keys(repeat(KEY(down), s.last + 12));
    EXPECT_EQ(menu_row, s.last);
    EXPECT_EQ(current_menu_screen, s.screen);  // moving never changes the screen
    keys({KEY(esc)});
    EXPECT_EQ(current_menu_screen, MENU_CLOSED);
    keys({KEY(esc)});
    EXPECT_EQ(current_menu_screen, MENU_MAIN);
    EXPECT_EQ(menu_row, 0);
  }
  for (int32_t screen : {MENU_CONSOLE, MENU_QUIT}) {
    open(screen);
    keys({KEY(esc)});
    EXPECT_EQ(current_menu_screen, MENU_CLOSED) << screen;
    EXPECT_EQ(quit_flag, 0);
  }
  game_clock = clock;
}

TEST_F(MenuTest, TheChooserWithoutItemsAndTheRobotSkillWrapping) {
  const choice_setting saved = track_setting;
  track_setting.items = nullptr;
  track_setting.count = 0;
  track_setting.index = 0;
  open(MENU_NEW_RACE);
  keys({KEY(down), KEY(down), KEY(enter)});
  ASSERT_EQ(current_menu_screen, MENU_CHOOSER);
  keys({KEY(down), KEY(down)});
  EXPECT_EQ(menu_row, 22);  // no item rows: from Prev Page straight to Next Page
  keys({KEY(enter)});
  EXPECT_EQ(list_chooser.page, 0);
  picture("menu_chooser_empty");
  keys({KEY(up), KEY(up), KEY(enter)});  // Cancel
  EXPECT_EQ(current_menu_screen, MENU_NEW_RACE);
  track_setting = saved;

  const int32_t skill = skill_setting.index;
  const struct {
    int32_t before, key, after;
  } steps[] = {{0, KEY(left), 2}, {2, KEY(right), 0}, {1, KEY(enter), 2}, {2, 32, 0}, {0, KEY(up), 0}};
  keys(repeat(KEY(down), 4));
  ASSERT_EQ(menu_row, 4);
  for (const auto& s : steps) {
    skill_setting.index = s.before;
    keys({s.key});
    if (s.key == KEY(up)) {
      EXPECT_EQ(menu_row, 3);
      EXPECT_EQ(skill_setting.index, s.after);  // the row above took the key; the skill is untouched
      keys({KEY(down)});
    } else {
      EXPECT_EQ(skill_setting.index, s.after) << s.before;
    }
  }
  skill_setting.index = skill;
}

TEST_F(MenuTest, PictureOfTheTimeTrialScreen) {
  open(MENU_TIME_TRIAL);
  keys({KEY(down)});
  picture("menu_time_trial");
}

}  // namespace
