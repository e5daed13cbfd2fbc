// Key and mouse handling of each widget kind: choices wrap, sliders step, clamp and follow the mouse along their
// bar, text fields edit in insert and overwrite mode, buttons press; hit rectangles in the window's y direction.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "shell/settings.h"
#include "shell/ui.h"
#include "ui_fixture.h"

namespace {

using UiKeys = ui_test;

TEST_F(UiKeys, MenuKeysResolve) {
  for (int32_t code : {menu_keys.up, menu_keys.down, menu_keys.left, menu_keys.right, menu_keys.enter,
                       menu_keys.keypad_enter, menu_keys.esc, menu_keys.pause, menu_keys.cursor_left,
                       menu_keys.cursor_right, menu_keys.page_up, menu_keys.page_down})
    EXPECT_GT(code, 255);  // never a typed character
  EXPECT_NE(menu_keys.enter, menu_keys.keypad_enter);
}

TEST_F(UiKeys, ChoicesStepAndWrap) {
  const char* const items[] = {"A", "B", "C"};
  struct choice_case {
    int32_t start;
    int32_t code;
    bool mouse_inside;
    int32_t expected;
  };
  const choice_case cases[] = {
      {0, menu_keys.right, false, 1},      {2, menu_keys.right, false, 0},  // wraps to the first
      {0, menu_keys.left, false, 2},       {1, menu_keys.left, false, 0},  // wraps to the last
      {1, menu_keys.enter, false, 2},      {2, menu_keys.keypad_enter, false, 0},
      {0, 32, false, 1},                   {0, menu_keys.cursor_left, true, 1},
      {0, menu_keys.cursor_left, false, 0},  // a click elsewhere
      {0, menu_keys.up, false, 0},         {0, 'a', false, 0},
      {0, UI_DRAG_CODE, true, 0},          {5, menu_keys.right, false, 0},  // an index past the end wraps
  };
  for (const choice_case& c : cases) {
    choice_setting ch = {"Test", items, 3, c.start, {10, 10, 100, 30}};
    mouse_at(c.mouse_inside ? 50 : 5, 20);
    ui_choice_key(&ch, c.code);
    EXPECT_EQ(ch.index, c.expected) << "start " << c.start << " code " << c.code;
  }
  choice_setting two = record_setting;
  for (int32_t expected : {1, 0, 1}) {
    ui_choice_key(&two, menu_keys.enter);
    EXPECT_EQ(two.index, expected);
  }
  choice_setting empty = {"Track", nullptr, 0, 0, {10, 10, 100, 30}};
  mouse_at(50, 20);
  for (int32_t code : {menu_keys.left, menu_keys.right, menu_keys.enter, menu_keys.cursor_left}) {
    ui_choice_key(&empty, code);
    EXPECT_EQ(empty.index, 0);
  }
}

TEST_F(UiKeys, SlidersStepClampAndFollowTheMouseOnTheBar) {
  // A 0..100 slider of step 5 drawn with its rectangle 50..310 x 10..30 and its bar 100..300.
  struct slider_case {
    double start;
    int32_t code;
    int32_t mouse_x;
    double expected;
  };
  const int32_t L = menu_keys.left, R = menu_keys.right, C = menu_keys.cursor_left;
  const slider_case cases[] = {
      {50, R, 0, 55},   {50, L, 0, 45},  {100, R, 0, 100}, {0, L, 0, 0},  {98, R, 0, 100},  // clamped
      {50, C, 200, 50}, {50, C, 100, 0}, {50, C, 300, 100}, {50, C, 211, 55},  // 55.5 snaps to the step
      {50, C, 205, 55}, {50, C, 204, 50},  // 52.5 rounds up to 55, 52 down to 50
      {50, C, 86, 0},   {50, C, 309, 100},  // the border area up to 15 pixels off the bar snaps to the ends
      {50, C, 84, 50},  {50, C, 60, 50},    // the label part does nothing
      {50, UI_DRAG_CODE, 150, 25},
      {50, menu_keys.cursor_right, 150, 50}, {50, 32, 150, 50}, {50, menu_keys.enter, 150, 50},
  };
  for (const slider_case& c : cases) {
    slider_setting s = {"Test", c.start, 5, 0, 100, {50, 10, 310, 30}, 100, 300};
    mouse_at(c.mouse_x, 20);
    ui_slider_key(&s, c.code);
    EXPECT_EQ(s.value, c.expected) << "start " << c.start << " code " << c.code << " x " << c.mouse_x;
  }
  slider_setting s = {"Test", 50, 5, 0, 100, {50, 10, 310, 30}, 100, 300};
  mouse_at(200, 40);  // below the rectangle
  ui_slider_key(&s, C);
  EXPECT_EQ(s.value, 50);
  s.bar_left = s.bar_right = 200;  // a bar of no width is ignored
  mouse_at(200, 20);
  ui_slider_key(&s, C);
  EXPECT_EQ(s.value, 50);
  slider_setting undrawn = {"Test", 50, 5, 0, 100, {}, 0, 0};
  mouse_at(0, 0);
  ui_slider_key(&undrawn, C);
  EXPECT_EQ(undrawn.value, 50);

  // Single precision: steps of 0.01 from 0.33 are stored rounded to float, and never below the minimum.
  slider_setting share = rider_mass_distribution_setting;
  ui_slider_key(&share, R);
  EXPECT_EQ(share.value, double(float(0.33 + 0.01)));
  ui_slider_key(&share, L);
  ui_slider_key(&share, L);
  EXPECT_EQ(share.value, 0.33);
  slider_setting lock = restricted_lock_setting;  // 7.5 in steps of 0.125
  ui_slider_key(&lock, R);
  EXPECT_EQ(lock.value, 7.625);
}

// A text field with its own buffer of max + 1 bytes.
struct field {
  std::vector<char> bytes;
  text_setting setting;
  field(int32_t max, int32_t insert, const char* text, int32_t cursor) : bytes(size_t(max) + 1, 0) {
    std::strncpy(bytes.data(), text, size_t(max));
    setting = {"Test", max, bytes.data(), cursor, insert, {}};
  }
  bool zero_after_text() const {
    for (size_t i = std::strlen(bytes.data()); i < bytes.size(); ++i)
      if (bytes[i]) return false;
    return true;
  }
};

TEST_F(UiKeys, TextFieldsEditInInsertAndOverwriteMode) {
  const int32_t L = menu_keys.left, R = menu_keys.right;
  const std::string full(63, 'a');
  const std::string full_mid = full.substr(0, 30) + "X" + full.substr(30, 32);
  struct text_case {
    int32_t max, insert;
    std::string start;
    int32_t cursor;
    std::vector<int32_t> codes;
    std::string expected;
    int32_t expected_cursor;
  };
  const text_case cases[] = {
      {63, 1, "Joe", 3, {'!'}, "Joe!", 4},
      {63, 1, "Joe", 1, {'x'}, "Jxoe", 2},
      {63, 1, "Joe", 0, {' '}, " Joe", 1},
      {63, 1, full, 30, {'X'}, full_mid, 31},    // full, in the middle: the last character drops
      {63, 1, full, 63, {'X'}, full, 63},         // full, at the end: nothing
      {3, 0, "999", 3, {'1'}, "999", 3},          // overwrite, no room
      {3, 0, "999", 1, {'1', '2'}, "912", 3},
      {3, 0, "9", 1, {'1', '2', '3'}, "912", 3},  // overwriting at the end extends the text
      {63, 1, "Joe", 0, {8}, "Joe", 0},           // backspace at the start
      {63, 1, "Joe", 2, {8}, "Je", 1},
      {63, 1, "Joe", 3, {8, 8, 8, 8}, "", 0},
      {63, 1, "Joe", 1, {127}, "Je", 1},          // delete at the cursor
      {63, 1, "Joe", 3, {127}, "Joe", 3},         // delete at the end
      {63, 1, "Joe", 3, {R}, "Joe", 3},           // right at the end stays
      {63, 1, "Joe", 0, {L}, "Joe", 0},
      {63, 1, "Joe", 3, {L, L, 'x', R, 'y'}, "Jxoye", 4},
      {63, 1, "Joe", 3, {9, 10, 200, 31, 0, menu_keys.up, menu_keys.enter}, "Joe", 3},  // not printable
      {63, 1, "Joe", 40, {'!'}, "Joe!", 4},       // a cursor past the text is brought back first
  };
  for (const text_case& c : cases) {
    field f(c.max, c.insert, c.start.c_str(), c.cursor);
    for (int32_t code : c.codes) ui_text_field_key(&f.setting, code);
    EXPECT_EQ(std::string(f.bytes.data()), c.expected) << c.start << " at " << c.cursor;
    EXPECT_EQ(f.setting.cursor, c.expected_cursor) << c.start << " at " << c.cursor;
    EXPECT_TRUE(f.zero_after_text()) << c.start << " at " << c.cursor;
  }
}

TEST_F(UiKeys, ButtonsPressByKeyOrAClickInside) {
  button_widget b = {"Start", {10, 10, 100, 30}};
  mouse_at(50, 20);
  for (int32_t code : {menu_keys.enter, menu_keys.keypad_enter, 32, menu_keys.cursor_left})
    EXPECT_EQ(ui_button_pressed(&b, code), 1) << code;
  for (int32_t code : {menu_keys.right, menu_keys.cursor_right, UI_DRAG_CODE, int32_t('a')})
    EXPECT_EQ(ui_button_pressed(&b, code), 0) << code;
  mouse_at(100, 20);  // on the edge: outside
  EXPECT_EQ(ui_button_pressed(&b, menu_keys.cursor_left), 0);
}

TEST_F(UiKeys, RectanglesGrowDownwardsAndHitsAreStrict) {
  // Cursor 2 units right and 3 lines down, 20 pixels a unit: the line box spans pixel rows 40 (top) to 60.
  const ui_page page = {2.0f, -3.0f, 20.0f, -20.0f};
  const widget_rect r = ui_rect_at(page, 5.0f);
  EXPECT_EQ(r.x0, 40);
  EXPECT_EQ(r.y0, 40);
  EXPECT_EQ(r.x1, 140);
  EXPECT_EQ(r.y1, 60);
  const widget_rect t = ui_rect_at({-0.37f, -0.5f, 10.0f, -10.0f}, 1.0f);  // truncated towards zero
  EXPECT_EQ(t.x0, -3);
  EXPECT_EQ(t.y0, -5);
  EXPECT_EQ(t.x1, 6);
  EXPECT_EQ(t.y1, 5);

  widget_rect never_drawn = {};
  widget_rect hidden = {10, 10, 20, 20};
  ui_hide_widget(&hidden);
  widget_rect first = r;
  widget_rect below = ui_rect_at({2.0f, -4.375f, 20.0f, -20.0f}, 5.0f);  // the next row, 1.375 lines down
  widget_rect* rows[] = {&never_drawn, &hidden, &first, &below, nullptr};
  struct hit_case {
    int32_t x, y, row;
  };
  const hit_case cases[] = {
      {41, 41, 2}, {139, 59, 2}, {90, 75, 3},
      {40, 50, -1}, {90, 60, -1}, {141, 50, -1},  // on an edge or beyond: outside
      {0, 0, -1},   {-1, -1, -1}, {15, 15, -1},   // never drawn and hidden rows are never hit
  };
  for (const hit_case& c : cases) {
    mouse_at(c.x, c.y);
    EXPECT_EQ(ui_hit_test(rows), c.row) << c.x << "," << c.y;
  }
  widget_rect* none[] = {nullptr};
  EXPECT_EQ(ui_hit_test(none), -1);
  EXPECT_EQ(ui_hit_test(nullptr), -1);
}

TEST_F(UiKeys, SliderValuesKeepTheWidthOfTheirLargestText) {
  EXPECT_EQ(ui_slider_value_width(&laps_setting), text_width("1000.00"));
  EXPECT_EQ(ui_slider_value_width(&auto_clutch_rpms_setting), text_width("5000.00"));
  EXPECT_GT(text_width("5000.00"), 0.0f);
}

}  // namespace
