// The stock data tests' window and data folders: the build's data folder (the marker archive) as ZV_HOME, a
// scratch user folder, and the list of generated files.
#pragma once
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/data_folders.h"
#include "base/file_index.h"
#include "base/message_line.h"
#include "graphics/gl_probe.h"
#include "platform/quav_gl_window.h"
#include "shell/shell_services.h"
#include "support/child_process.h"
#include "support/scratch_data.h"
#include "support/test_gl_window.h"
#include "support/message_watch.h"

constexpr int STOCK_TEST_WIDTH = 512;
constexpr int STOCK_TEST_HEIGHT = 384;

// The test program's window, created and probed on first use, with a frame open from then on.
inline quav_window* stock_test_window() {
  static quav_window* const window = [] {  // the frame size set once, as drawn from then on
    quav_window* made = test_gl_window("Tarvex stock data test", STOCK_TEST_WIDTH, STOCK_TEST_HEIGHT, 24);
    frame_width = STOCK_TEST_WIDTH;
    frame_height = STOCK_TEST_HEIGHT;
    return made;
  }();
  return window;
}

// The names (relative to the data root) of the generated files that end with suffix, in name order.
inline std::vector<std::string> generated_files(const std::string& suffix) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::recursive_directory_iterator(TARVEX_STOCK_STAGING)) {
    std::string name = std::filesystem::relative(e.path(), TARVEX_STOCK_STAGING).generic_string();
    if (e.is_regular_file() && name.size() >= suffix.size() &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
      names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

class stock_test : public ::testing::Test {
 protected:
  std::string user;
  void SetUp() override {
    ASSERT_NE(stock_test_window(), nullptr) << "the stock data tests need a display (run them under xvfb-run)";
    while (glGetError() != GL_NO_ERROR) {
    }
    user = scratch_user_enter("stock_data", TARVEX_DATA_DIR);
  }
  void TearDown() override {
    scratch_data_leave(user);
  }
};
