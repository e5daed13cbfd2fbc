// Display modes: the fullscreen choice for a requested size over a table of modes, and the system's list.
#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <tuple>

#include "platform/quav_display_modes.h"

namespace {

constexpr quav_display_mode modes[] = {
    {1280, 1024, 32},  // the desktop's mode comes first
    {640, 480, 16},  {800, 600, 16}, {800, 600, 32}, {1024, 768, 32}, {1152, 864, 32}, {0, 0, 0},
};

struct ChoiceCase {
  int32_t width, height;                // requested
  int32_t chosen_width, chosen_height;
  friend std::ostream& operator<<(std::ostream& out, const ChoiceCase& c) {
    return out << c.width << "x" << c.height << " gives " << c.chosen_width << "x" << c.chosen_height;
  }
};

class FullscreenChoice : public testing::TestWithParam<ChoiceCase> {};

}  // namespace

TEST_P(FullscreenChoice, ChoosesTheSmallestModeThatHoldsTheRequest) {
  const ChoiceCase& c = GetParam();
  int32_t w = -1, h = -1;
  quav_display_mode_choose(modes, 1280, 1024, c.width, c.height, &w, &h);
  EXPECT_EQ(w, c.chosen_width);
  EXPECT_EQ(h, c.chosen_height);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, FullscreenChoice,
    testing::Values(ChoiceCase{800, 600, 800, 600},        // exact
                    ChoiceCase{801, 600, 1024, 768},       // next larger
                    ChoiceCase{640, 480, 640, 480},
                    ChoiceCase{1100, 700, 1152, 864},      // 52 + 164 beats 180 + 324
                    ChoiceCase{1024, 800, 1152, 864},      // 768 is too low, whatever its width
                    ChoiceCase{2000, 2000, 1280, 1024},    // none larger: the desktop size
                    ChoiceCase{0, 600, 1280, 1024},        // 0 asks for the desktop
                    ChoiceCase{800, 0, 1280, 1024}));

TEST(FullscreenChoice, TieGoesToTheEarlierModeAndNoListMeansTheDesktop) {
  constexpr quav_display_mode tie[] = {{1000, 800, 32}, {1100, 700, 32}, {0, 0, 0}};
  int32_t w, h;
  quav_display_mode_choose(tie, 1920, 1080, 900, 600, &w, &h);  // 100 + 200 against 200 + 100
  EXPECT_EQ(w, 1000);
  EXPECT_EQ(h, 800);
  quav_display_mode_choose(tie, 1920, 1080, 1050, 650, &w, &h);  // only the second is wide enough
  EXPECT_EQ(w, 1100);
  EXPECT_EQ(h, 700);
  quav_display_mode_choose(nullptr, 1920, 1080, 800, 600, &w, &h);
  EXPECT_EQ(w, 1920);
  EXPECT_EQ(h, 1080);
}

TEST(DisplayModes, ListStartsWithTheDesktopAndNamesEachSizeAndDepthOnce) {
  const quav_display_mode* list = quav_display_modes();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(quav_display_modes(), list);  // built once
  ASSERT_GT(list[0].width, 0) << "the desktop's mode leads the list";
  std::set<std::tuple<int32_t, int32_t, int32_t>> seen;
  for (const quav_display_mode* m = list; m->width || m->height || m->depth; ++m) {
    EXPECT_TRUE(seen.insert({m->width, m->height, m->depth}).second) << m->width << "x" << m->height;
    EXPECT_TRUE(m->depth == 8 || m->depth == 15 || m->depth == 16 || m->depth == 24 || m->depth == 32);
  }
}
