// Screenshots: numbers after the highest in use, the picture decoded upright, and a failed write reported.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/message_line.h"
#include "graphics/image.h"
#include "scene/screenshot.h"
#include "scene_fixture.h"

namespace {

// The list ends at a null pointer, and a null list counts as empty. Names in a subfolder, without
// a number or with another beginning are passed over, so 99 is ignored. The ending does not matter
// and leading zeros are dropped: 007, 12 and 3 give 12.
TEST(ScreenshotNumbers, HighestNumberInUse) {
  const char* none[] = {"track/screenshot99.png", "screenshots.txt", "shot5.png", nullptr};
  const char* some[] = {"screenshot007.png", "a.png", "screenshot12.ppm", "screenshot3.png", nullptr};
  EXPECT_EQ(screenshot_highest_number(none), 0);
  EXPECT_EQ(screenshot_highest_number(some), 12);
  EXPECT_EQ(screenshot_highest_number(nullptr), 0);
}

// Screenshots go to the first search folder that takes them: both folders are scratch ones here.
class Screenshot : public scene_test {
 protected:
  // A copy of the text, since setenv may replace the storage getenv points to. ZV_HOME must
  // already be set when it is read.
  std::string home;
  void SetUp() override {
    scene_test::SetUp();
    home = std::getenv("ZV_HOME");
    std::filesystem::create_directories(user + "/data");
    setenv("ZV_HOME", (user + "/data").c_str(), 1);
    // Forgotten after the variable changes, so that the next look-up works from the new folder.
    search_dirs_forget();
    file_index_forget();
  }
  void TearDown() override {
    setenv("ZV_HOME", home.c_str(), 1);
    scene_test::TearDown();
  }
};

// The newest line is the one before next_line. Adding the ring's size first keeps the index from
// going negative: at next_line 0 it gives the last line.
const char* last_message() { return console_ring.lines[(console_ring.next_line + CONSOLE_RING_LINES - 1) % CONSOLE_RING_LINES]; }

// The top half of the frame red, the bottom half blue.
void paint_halves() {
  // glClear ignores the viewport, so the scissor box confines each colour to its half. OpenGL
  // counts rows from the bottom, so the red box starts at half height; the subtraction gives it
  // the spare row of an odd height.
  glViewport(0, 0, SCENE_TEST_WIDTH, SCENE_TEST_HEIGHT);
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, SCENE_TEST_HEIGHT / 2, SCENE_TEST_WIDTH, SCENE_TEST_HEIGHT - SCENE_TEST_HEIGHT / 2);
  glClearColor(1, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glScissor(0, 0, SCENE_TEST_WIDTH, SCENE_TEST_HEIGHT / 2);
  glClearColor(0, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
}

TEST_F(Screenshot, NumberedAfterTheFilesInUseAndUpright) {
  std::string folder = user + "/Tarvex/";
  std::filesystem::create_directories(folder);
  for (const char* name : {"screenshot007.png", "screenshot12.png"}) std::fclose(std::fopen((folder + name).c_str(), "wb"));
  // Zero makes the next save look for the highest number in use, here 12. The second save simply
  // counts on to 014.
  screenshot_next = 0;
  paint_halves();
  ASSERT_EQ(screenshot_save(), 1);
  EXPECT_STREQ(last_message(), "Saved \"screenshot013.png\"");
  ASSERT_EQ(screenshot_save(), 1);
  EXPECT_STREQ(last_message(), "Saved \"screenshot014.png\"");

  uint8_t* pixels = nullptr;
  int32_t w = 0, h = 0, bpp = 0;
  char* info = nullptr;
  ASSERT_EQ(image_read_png((folder + "screenshot013.png").c_str(), &pixels, &w, &h, &bpp, &info), 1);
  EXPECT_EQ(w, SCENE_TEST_WIDTH);
  EXPECT_EQ(h, SCENE_TEST_HEIGHT);
  ASSERT_GE(bpp, 3);
  const uint8_t* first = pixels;  // the file's first row is the screen's top row: red
  // Start of the bottom row, with rows packed without padding.
  const uint8_t* last = pixels + size_t(h - 1) * size_t(w) * size_t(bpp);
  EXPECT_EQ(first[0], 255);
  EXPECT_EQ(first[2], 0);
  EXPECT_EQ(last[0], 0);
  EXPECT_EQ(last[2], 255);
  // image_read_png hands both buffers to the caller.
  std::free(pixels);
  std::free(info);
}

TEST_F(Screenshot, TheFirstOfARunIsOne) {
  screenshot_next = 0;
  ASSERT_EQ(screenshot_save(), 1);
  EXPECT_STREQ(last_message(), "Saved \"screenshot001.png\"");
  EXPECT_TRUE(std::filesystem::is_regular_file(user + "/Tarvex/screenshot001.png"));
}

TEST_F(Screenshot, AFailedWriteIsReportedAndKeepsItsNumber) {
  // Folders where the file should go cannot be opened as files.
  std::filesystem::create_directories(user + "/Tarvex/screenshot001.png");
  // Both folders are blocked, because a save refused by one would go to the other.
  std::filesystem::create_directories(user + "/data/screenshot001.png");
  screenshot_next = 0;
  EXPECT_EQ(screenshot_save(), 0);
  EXPECT_STREQ(last_message(), "Couldn't save \"screenshot001.png\"");
  // The number is kept, so the retry after the folders are removed writes 001 and leaves no gap.
  EXPECT_EQ(screenshot_next, 1);
  std::filesystem::remove(user + "/Tarvex/screenshot001.png");
  std::filesystem::remove(user + "/data/screenshot001.png");
  EXPECT_EQ(screenshot_save(), 1);
  EXPECT_STREQ(last_message(), "Saved \"screenshot001.png\"");
}

}  // namespace
