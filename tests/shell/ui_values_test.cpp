// Values from text: sliders read one finite number and clamp it in single precision, choices match item names
// exactly, text fields copy, pad with zeros and keep the cursor inside the text.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "shell/settings.h"
#include "shell/ui.h"

namespace {

TEST(UiValues, SliderFromText) {
  struct text_case {
    const char* text;
    int result;
    double expected;  // the value after, from 50 on a 0..100 slider
  };
  const text_case cases[] = {
      {"42.5", 1, 42.5},   {"1e9", 1, 100}, {"-5", 1, 0},    {"  7x", 1, 7},  {"+3", 1, 3},
      {"99.999", 1, double(99.999f)},  // read in single precision, not rounded to the step
      {"abc", 0, 50},      {"", 0, 50},     {"inf", 0, 50},  {"-inf", 0, 50}, {"nan", 0, 50},
      {"1e99", 0, 50},     // beyond single precision: not finite, refused
      {"+-2", 0, 50},      {"- 2", 0, 50},
  };
  for (const text_case& c : cases) {
    slider_setting s = {"Test", 50, 1, 0, 100, {}, 0, 0};
    EXPECT_EQ(ui_slider_set_from_string(&s, c.text), c.result) << c.text;
    EXPECT_EQ(s.value, c.expected) << c.text;
  }
  slider_setting share = rider_mass_distribution_setting;  // 0.33..0.5, compared in single precision
  EXPECT_EQ(ui_slider_set_from_string(&share, "0.3"), 1);
  EXPECT_EQ(share.value, 0.33);
  EXPECT_EQ(ui_slider_set_from_string(&share, "0.33"), 1);
  EXPECT_EQ(share.value, double(0.33f));
  EXPECT_GE(share.value, share.minimum);
  EXPECT_EQ(ui_slider_set_from_string(&share, "0.75"), 1);
  EXPECT_EQ(share.value, 0.5);
}

TEST(UiValues, ChoiceByName) {
  choice_setting c = arcade_setting;
  EXPECT_EQ(ui_choice_set_by_name(&c, "No"), 1);
  EXPECT_EQ(c.index, 0);
  EXPECT_EQ(ui_choice_set_by_name(&c, "yes"), 0);  // case matters
  EXPECT_EQ(ui_choice_set_by_name(&c, "Yes "), 0);
  EXPECT_EQ(c.index, 0);
  EXPECT_EQ(ui_choice_set_by_name(&c, "Yes"), 1);
  EXPECT_EQ(c.index, 1);
  choice_setting bikes = bike_setting;
  EXPECT_EQ(ui_choice_set_by_name(&bikes, "rs50yz"), 1);
  EXPECT_EQ(bikes.index, 44);
  choice_setting empty = {"Riding Gear", nullptr, 0, 0, {}};  // a run-time list not filled yet
  EXPECT_EQ(ui_choice_set_by_name(&empty, "default"), 0);
  EXPECT_EQ(empty.index, 0);
}

TEST(UiValues, TextFieldCopiesPadsAndClampsTheCursor) {
  std::vector<char> buffer(64, 0);
  text_setting f = {"Name", 63, buffer.data(), 0, 1, {}};
  ui_text_field_set(&f, "Joe Motocross");
  f.cursor = 13;
  EXPECT_EQ(ui_text_field_set(&f, "Al"), 1);
  EXPECT_STREQ(f.buffer, "Al");
  EXPECT_EQ(f.cursor, 2);  // inside the new text
  for (size_t i = 2; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], 0) << i;
  const std::string long_text(100, 'q');
  f.cursor = 1;
  EXPECT_EQ(ui_text_field_set(&f, long_text.c_str()), 1);
  EXPECT_EQ(std::strlen(f.buffer), 63u);
  EXPECT_EQ(buffer[63], 0);
  EXPECT_EQ(f.cursor, 1);  // a cursor within the text stays

  char number[4] = "999";
  text_setting n = {"Number", 3, number, 3, 0, {}};
  EXPECT_EQ(ui_text_field_set(&n, "12345"), 1);
  EXPECT_STREQ(number, "123");
  EXPECT_EQ(ui_text_field_set(&n, nullptr), 1);
  EXPECT_STREQ(number, "");
  EXPECT_EQ(n.cursor, 0);
}

TEST(UiValues, ValuesPrintWithTwoDecimalsAndAPoint) {
  char text[32];
  const std::pair<double, const char*> cases[] = {
      {0, "0.00"}, {7.5, "7.50"}, {0.0625, "0.06"}, {-2, "-2.00"}, {5000, "5000.00"}, {0.125, "0.12"}};
  for (const auto& [value, expected] : cases) {
    ui_format_value(value, text);
    EXPECT_STREQ(text, expected) << value;
  }
}

}  // namespace
