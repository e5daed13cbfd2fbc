// The scene tests' window, physics world and data folders (the build's stock data), bikes made from the stock
// data, and saving a picture of the frame among the test outputs.
#pragma once
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <ode/ode.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/data_folders.h"
#include "support/test_physics_world.h"
#include "base/file_index.h"
#include "base/message_line.h"
#include "bike/bike_record.h"
#include "graphics/font.h"
#include "graphics/gl_probe.h"
#include "graphics/image.h"
#include "physics/physics_world.h"
#include "platform/quav_gl_window.h"
#include "platform/quav_window.h"
#include "race/race_services.h"
#include "shell/shell_services.h"
#include "support/child_process.h"
#include "support/test_gl_window.h"

constexpr int SCENE_TEST_WIDTH = 800;
constexpr int SCENE_TEST_HEIGHT = 450;

// The program's window, made and probed on first use, with a frame open from then on.
inline quav_window* scene_test_window() {
  quav_window* window = test_gl_window("Tarvex scene test", SCENE_TEST_WIDTH, SCENE_TEST_HEIGHT, 24);
  frame_width = SCENE_TEST_WIDTH;
  frame_height = SCENE_TEST_HEIGHT;
  return window;
}

// The fonts, loaded once for the program (the plates and the loading screen's texts are drawn in them).
inline void scene_fonts_load() {
  static bool loaded = false;
  if (!loaded) fonts_load();
  loaded = true;
}

// The world and contact group, made once with gravity (0, -32, 0).
inline void scene_physics_setup() { test_physics_world(); }

struct scene_bike_deleter {
  void operator()(bike_record* b) const { bike_free(b); }
};
using scene_bike_ptr = std::unique_ptr<bike_record, scene_bike_deleter>;

// The stock data as ZV_HOME, a scratch user folder, the window and the world; no riders in the slots.
class scene_test : public ::testing::Test {
 protected:
  std::string user;
  void SetUp() override {
    ASSERT_NE(scene_test_window(), nullptr) << "the scene tests need a display (run them under xvfb-run)";
    while (glGetError() != GL_NO_ERROR) {
    }
    scene_physics_setup();
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    user = scratch_dir(std::string("scene.") + info->test_suite_name() + "." + info->name());
    const char* home = std::getenv("ZV_HOME");
    if (!home || !*home) setenv("ZV_HOME", TARVEX_BINARY_DIR "/data", 1);
    setenv("XDG_DATA_HOME", user.c_str(), 1);
    file_index_forget();
    search_dirs_forget();
    std::memset(&console_ring, 0, sizeof console_ring);
    std::memset(rider_slots, 0, sizeof rider_slots);
    std::memset(rider_control, 0, sizeof rider_control);
    sim_tick = 0;
  }
  void TearDown() override {
    std::memset(rider_slots, 0, sizeof rider_slots);
    dJointGroupEmpty(contact_group);
    file_index_forget();
    search_dirs_forget();
    unsetenv("XDG_DATA_HOME");
    std::error_code ec;
    std::filesystem::remove_all(user, ec);
  }
};

inline scene_bike_ptr scene_make_bike(int32_t slot, const char* number = "7") {
  return scene_bike_ptr(bike_create("crf450(2013)", slot, number, nullptr, nullptr, nullptr, nullptr));
}

// The frame's pixels (bottom row first) saved as test-outputs/<name>.png; the pixels are returned.
inline std::vector<uint8_t> save_frame(const std::string& name) {
  std::vector<uint8_t> pixels(size_t(SCENE_TEST_WIDTH) * SCENE_TEST_HEIGHT * 3);
  glFinish();
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, SCENE_TEST_WIDTH, SCENE_TEST_HEIGHT, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
  std::string folder = std::string(TARVEX_BINARY_DIR) + "/test-outputs";
  std::filesystem::create_directories(folder);
  EXPECT_EQ(png_write_rgb((folder + "/" + name + ".png").c_str(), pixels.data(), SCENE_TEST_WIDTH,
                          SCENE_TEST_HEIGHT),
            1);
  return pixels;
}
