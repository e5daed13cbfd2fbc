// The points series screens through the event queue: the paged list, the series screen's actions and the race
// they start, and pictures of the list and the standings table.
#include "menu_fixture.h"

#include "race/series.h"
#include "shell/render_settings.h"
#include "shell/startup_lists.h"
#include "track/track_list.h"

namespace {

const int32_t& K(int32_t menu_keys_record::*key) { return menu_keys.*key; }
#define KEY(name) K(&menu_keys_record::name)

class MenuSeriesTest : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    track_list_build();
    settings_track_items();
    series_load_files();
    series_list_page = 0;
  }
  void TearDown() override {
    series_free_all();
    startup_lists_free();
    MenuTest::TearDown();
  }
  void open_series_list() {
    menu_show(MENU_MAIN);
    keys({KEY(down), KEY(down), KEY(enter)});
    ASSERT_EQ(current_menu_screen, MENU_SERIES_LIST);
  }
  // Records event e of the stock series with results given per entrant (7 robots, then the local rider).
  static void record(int32_t e, const std::vector<int32_t>& results) {
    series_record& s = series_list[0];
    for (int32_t i = 0; i < 8; ++i) s.events[e].results[i] = results[size_t(i)];
    s.played = e + 1;
    series_compute_meetings(&s);
  }
};

TEST_F(MenuSeriesTest, TheStockSeriesOpensAndItsNextEventStartsWithItsLineUp) {
  ASSERT_EQ(series_count, 1) << "the stock data holds one series";
  open_series_list();
  keys({KEY(down)});
  EXPECT_EQ(menu_row, 2) << "Prev Page is hidden on page 0";
  keys({KEY(down)});
  EXPECT_EQ(menu_row, 2) << "past the only series the list turns back";
  picture("menu_series_list");
  keys({KEY(enter)});
  ASSERT_EQ(current_menu_screen, MENU_SERIES);
  EXPECT_EQ(selected_series, 0);
  EXPECT_EQ(menu_row, 0);
  picture("menu_series_first_event");

  record_setting.index = 1;
  track_setting.index = -1;
  keys({KEY(down), KEY(enter)});  // Enter Next Event
  EXPECT_EQ(current_menu_screen, MENU_CLOSED);
  ASSERT_EQ(race_start_calls.size(), 1u);
  const race_start_call& c = race_start_calls[0];
  std::vector<int32_t> want(160, 0);
  const int32_t numbers[7] = {21, 34, 47, 52, 68, 75, 89};
  for (int32_t i = 0; i < 7; ++i) want[size_t(i)] = 1000 + numbers[i];
  want[7] = 1;
  EXPECT_EQ(c.kinds, want);
  EXPECT_EQ(c.play_demo, 0);
  EXPECT_EQ(c.record_demo, 1);
  EXPECT_EQ(c.length_ticks, 0);
  EXPECT_EQ(c.laps, 1);
  EXPECT_EQ(c.lines_kind, 0) << "Novice";
  EXPECT_EQ(disconnects, 1);
  EXPECT_STREQ(track_list.folders[track_setting.index], "rabbithill");
  EXPECT_EQ(series_in_progress, 0);
  EXPECT_EQ(event_in_progress, 0);

  // The event abandoned from the menu: Enter Next Event starts it again, still for points.
  current_menu_screen = MENU_SERIES;
  menu_row = 1;
  keys({KEY(enter)});
  ASSERT_EQ(race_start_calls.size(), 2u);
  EXPECT_EQ(race_start_calls[1].kinds, want);
  EXPECT_EQ(series_in_progress, 0);
  EXPECT_EQ(event_in_progress, 0);
  series_in_progress = event_in_progress = -1;

  // Won by the local rider, then the robots in reverse entrant order: the next line-up puts the last robot
  // finisher (21) on slot 6 and the winner on the last small-table gate used.
  record(0, {7, 6, 5, 4, 3, 2, 1, 0});
  current_menu_screen = MENU_SERIES;
  menu_row = 2;
  keys({KEY(enter)});  // Practice Next Event
  ASSERT_EQ(race_start_calls.size(), 3u);
  EXPECT_EQ(race_start_calls[2].kinds[6], 1021);
  EXPECT_EQ(race_start_calls[2].kinds[8], 1034);
  EXPECT_EQ(race_start_calls[2].kinds[18], 1089);
  EXPECT_EQ(race_start_calls[2].kinds[20], 1);
  EXPECT_EQ(series_in_progress, -1) << "a practice is not raced for points";
  EXPECT_EQ(series_list[0].played, 1);

  // Reset Points: the next event is the first again, with the first line-up.
  current_menu_screen = MENU_SERIES;
  menu_row = 3;
  keys({KEY(enter)});
  EXPECT_EQ(series_list[0].played, 0);
  menu_row = 1;
  keys({KEY(enter)});
  ASSERT_EQ(race_start_calls.size(), 4u);
  EXPECT_EQ(race_start_calls[3].kinds, want);
  series_in_progress = event_in_progress = -1;
}

TEST_F(MenuSeriesTest, TheStandingsTableAndAFinishedSeries) {
  ASSERT_EQ(series_count, 1);
  selected_series = 0;
  record(0, {0, 2, 1, 4, 3, 8 - 1, 6, 5});
  menu_show(MENU_SERIES);
  picture("menu_series_half_meeting");  // the first moto of round 1 in: "- (finish-)"
  record(1, {1, 0, 2, 3, 5, 4, 6, 7});
  menu_show(MENU_SERIES);
  picture("menu_series_standings");
  record(2, {2, 1, 0, 7, 7, 7, 7, 3});
  picture("menu_series_final");
  menu_row = 1;
  keys({KEY(enter)});
  EXPECT_EQ(current_menu_screen, MENU_CLOSED) << "a finished series closes the menu";
  EXPECT_TRUE(race_start_calls.empty()) << "and starts nothing";
  EXPECT_EQ(series_in_progress, -1);
}

TEST_F(MenuSeriesTest, ListPagesAndHiddenRows) {
  // 25 series: page 0 shows 20 and Next Page, page 1 shows 5 and Prev Page.
  series_record* stock = series_list;
  const int32_t stock_count = series_count;
  std::vector<series_record> many(25);
  std::vector<std::string> titles(25);
  for (int32_t i = 0; i < 25; ++i) {
    titles[size_t(i)] = "Series " + std::to_string(i + 1);
    many[size_t(i)] = {};
    many[size_t(i)].title = titles[size_t(i)].c_str();
  }
  series_list = many.data();
  series_count = 25;
  open_series_list();
  keys(repeat(KEY(down), 21));
  EXPECT_EQ(menu_row, MENU_PAGE_ROWS + 2) << "Next Page";
  keys({KEY(enter)});
  EXPECT_EQ(series_list_page, 1);
  keys({KEY(up)});
  EXPECT_EQ(menu_row, 6) << "up from Next Page on the last page skips the empty rows";
  keys({KEY(down)});
  EXPECT_EQ(menu_row, 6) << "and so does down";
  keys({KEY(up), KEY(up), KEY(up), KEY(up), KEY(up)});
  EXPECT_EQ(menu_row, 1) << "Prev Page shows on page 1";
  picture("menu_series_list_page2");
  keys({KEY(down), KEY(down), KEY(enter)});
  EXPECT_EQ(current_menu_screen, MENU_SERIES);
  EXPECT_EQ(selected_series, 21);
  menu_show(MENU_SERIES_LIST);
  menu_row = 1;
  keys({KEY(enter)});
  EXPECT_EQ(series_list_page, 0);
  series_list = stock;
  series_count = stock_count;

  // No series at all: down from row 0 comes back to row 0.
  series_count = 0;
  series_list_page = 0;
  menu_show(MENU_SERIES_LIST);
  keys({KEY(down)});
  EXPECT_EQ(menu_row, 0);
  series_count = stock_count;
}

}  // namespace
