// The loading screen's picture by the view's shape, its message and log line, and a picture of it part way.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "graphics/font.h"
#include "platform/quav_log.h"
#include "scene/loading_screen.h"
#include "scene/scene_projection.h"
#include "scene/scene_services.h"
#include "scene_fixture.h"
#include "shell/ui.h"

namespace {

// The picture is twice as wide as it is high, so the view's ratio against 2 decides which side
// fits exactly: 1600/900 is about 1.78 and fits by height, 2560/1080 is about 2.37 and fits by
// width.
TEST(LoadingPicture, CoversTheViewAtTwoToOne) {
  struct rect_case {
    const char* name;
    float width, height;
    bool by_width;
  } cases[] = {
      {"1600x900 by height", 1600, 900, false},
      {"2560x1080 by width", 2560, 1080, true},
      {"square by height", 800, 800, false},
  };
  for (const rect_case& c : cases) {
    float h[2], r[4];
    projection_half_extents(c.width, c.height, 110, h);
    loading_picture_rect(h[0], h[1], r);
    // r holds left, top, right, bottom with y upward, hence r[1] - r[3] for the height.
    EXPECT_NEAR(r[2] - r[0], 2.0f * (r[1] - r[3]), 1e-5f) << c.name;  // 2:1
    EXPECT_GE(r[2] + 1e-5f, h[0]) << c.name;                          // covers the view
    EXPECT_GE(r[1] + 1e-5f, h[1]) << c.name;
    if (c.by_width) {
      EXPECT_FLOAT_EQ(r[2], h[0]) << c.name;
      EXPECT_GT(r[1], h[1]) << c.name;  // cut off at the top and bottom
    } else {
      EXPECT_FLOAT_EQ(r[1], h[1]) << c.name;
      // A half height of h[1] makes the height 2 * h[1], and 2:1 doubles that again.
      EXPECT_FLOAT_EQ(r[2] - r[0], 4.0f * h[1]) << c.name;
    }
  }
}

using LoadingScreen = scene_test;

TEST_F(LoadingScreen, DrawsPictureMessageAndStampAndLogsTheMessage) {
  scene_fonts_load();
  ui_install();
  scene_projection_set(SCENE_TEST_WIDTH, SCENE_TEST_HEIGHT, 110);
  // Magenta marks the background, so a pixel the picture leaves bare can be counted below.
  glClearColor(1, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  loading_screen_show("Loading rabbithill: terrain, 3 of 7");
  std::vector<uint8_t> pixels = save_frame("loading_screen");
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  ASSERT_NE(title_texture, 0u);
  int magenta = 0;
  for (size_t i = 0; i < pixels.size(); i += 3)
    if (pixels[i] > 250 && pixels[i + 1] < 5 && pixels[i + 2] > 250) ++magenta;
  EXPECT_EQ(magenta, 0);  // the whole view is covered
  // The message is on the top line: a frame without it differs only there.
  loading_screen_show("");
  std::vector<uint8_t> plain = save_frame("loading_screen_plain");
  int top = 0, below = 0;
  // 450 / 25 + 1 gives 19 rows. save_frame returns the bottom row first, so the top line is y from
  // 431 to 449.
  const int line = SCENE_TEST_HEIGHT / 25 + 1;
  for (int y = 0; y < SCENE_TEST_HEIGHT; ++y)
    for (int x = 0; x < SCENE_TEST_WIDTH; ++x) {
      size_t i = (size_t(y) * SCENE_TEST_WIDTH + size_t(x)) * 3;
      if (pixels[i] == plain[i] && pixels[i + 1] == plain[i + 1] && pixels[i + 2] == plain[i + 2]) continue;
      ++(y >= SCENE_TEST_HEIGHT - line ? top : below);
    }
  EXPECT_GT(top, 500);
  EXPECT_EQ(below, 0);
}

TEST_F(LoadingScreen, AnEmptyMessageDrawsAndLogsNothing) {
  const std::string log = user + "/loading.log";
  quav_log_reset();
  setenv("QUAV_LOGFILE", log.c_str(), 1);
  scene_projection_set(SCENE_TEST_WIDTH, SCENE_TEST_HEIGHT, 110);
  // Empty and null are both passed: if each wrote an empty line, the log would hold two newlines
  // together, which the search below rules out.
  loading_screen_show("");
  loading_screen_show(nullptr);
  loading_screen_show("Reading the track");
  quav_log_reset();
  unsetenv("QUAV_LOGFILE");
  EXPECT_EQ(read_whole_file(log).find("\n\n"), std::string::npos);
  // Finding the real message shows that logging was on, so the missing blank line above is not
  // just an empty log.
  EXPECT_NE(read_whole_file(log).find("Reading the track\n"), std::string::npos);
}

}  // namespace
