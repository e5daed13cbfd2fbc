// One GL window for the terrain test program, probed once with a frame open, and helpers to write test files.
#pragma once
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/data_folders.h"
#include "base/file_index.h"
#include "graphics/gl_probe.h"
#include "platform/quav_gl_window.h"
#include "platform/quav_window.h"
#include "shell/shell_services.h"
#include "support/test_gl_window.h"

constexpr int TERRAIN_GL_WIDTH = 640;  // large enough for copied ground blocks of 256
constexpr int TERRAIN_GL_HEIGHT = 480;

// The test program's window, created with its context and probed on first use, with a frame open from then on.
inline quav_window* terrain_gl_window() {
  static quav_window* const window = [] {  // the frame size set once, as drawn from then on
    quav_window* made = test_gl_window("Tarvex terrain test", TERRAIN_GL_WIDTH, TERRAIN_GL_HEIGHT, 24);
    frame_width = TERRAIN_GL_WIDTH;
    frame_height = TERRAIN_GL_HEIGHT;
    return made;
  }();
  return window;
}

// The folder below the test tmp folder that holds every scratch folder of the terrain tests; it is also their data
// folder, so that the names inside their track files can be "@" data names.
inline std::string terrain_scratch_root() {
  const char* base = std::getenv("TARVEX_TEST_TMP");
  return std::string(base ? base : "/tmp") + "/terrain/";
}

// The "@" data name of a file below the data folder in use (ZV_HOME: the scratch root unless a test chose another).
inline std::string data_name_of(const std::string& path) {
  const char* home = std::getenv("ZV_HOME");
  std::string root = home ? home : terrain_scratch_root();
  if (root.empty() || root.back() != '/') root += "/";
  EXPECT_EQ(path.compare(0, root.size(), root), 0) << path;
  return "@" + path.substr(root.size());
}

// ZV_HOME as the test program found it (empty when unset): where the stock data is.
inline const std::string& stock_zv_home() {
  static const std::string home = [] {
    const char* h = std::getenv("ZV_HOME");
    return std::string(h ? h : "");
  }();
  return home;
}

// Points the search folders at the scratch root (data) and a user folder below it, for the next "@" name.
inline void terrain_data_folders_enter() {
  stock_zv_home();  // noted before the first change
  std::string root = terrain_scratch_root();
  setenv("ZV_HOME", root.c_str(), 1);
  setenv("XDG_DATA_HOME", (root + "xdg-none").c_str(), 1);
  search_dirs_forget();
  file_index_forget();
}

class terrain_gl_test : public ::testing::Test {
 protected:
  void SetUp() override {
    terrain_data_folders_enter();
    ASSERT_NE(terrain_gl_window(), nullptr) << "the terrain tests need a display (run them under xvfb-run)";
    while (glGetError() != GL_NO_ERROR) {
    }
  }
};

// A fresh scratch folder below the test tmp folder, its own for every test (ctest runs tests side by side).
inline std::string scratch_folder(const std::string& name) {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string owner = test ? std::string(test->test_suite_name()) + "." + test->name() : "none";
  std::string dir = terrain_scratch_root() + owner + "/" + name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// The folder that keeps the pictures the tests draw.
inline std::string test_output_folder() {
  std::string dir = std::string(TARVEX_BINARY_DIR) + "/test-outputs";
  std::filesystem::create_directories(dir);
  return dir;
}

inline void write_bytes(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

inline std::string read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A binary PPM of w x h pixels, rgb(x, y) giving each pixel's three bytes.
template <typename Fn> std::string ppm_bytes(int w, int h, Fn rgb) {
  std::string out = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::array<uint8_t, 3> p = rgb(x, y);
      out.append(reinterpret_cast<const char*>(p.data()), 3);
    }
  return out;
}

// A binary PGM of w x h pixels.
template <typename Fn> std::string pgm_bytes(int w, int h, Fn grey) {
  std::string out = "P5\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) out.push_back(char(grey(x, y)));
  return out;
}
