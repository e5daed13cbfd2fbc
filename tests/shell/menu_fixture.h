// Menus driven through the real event queue under Xvfb: a window with the stock font, the menu doors installed,
// race start watched by a spy, keys pushed as events and run through frame loop passes.
#pragma once
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/data_folders.h"
#include "base/file_index.h"
#include "graphics/font.h"
#include "graphics/gl_probe.h"
#include "graphics/image.h"
#include "platform/quav_event.h"
#include "platform/quav_gl_window.h"
#include "scene/scene_services.h"
#include "shell/control_map.h"
#include "shell/frame_loop.h"
#include "shell/menu.h"
#include "shell/run_options.h"
#include "shell/settings.h"
#include "shell/shell_doors.h"
#include "shell/shell_services.h"
#include "settings_snapshot.h"
#include "support/child_process.h"
#include "support/fake_frame_clock.h"
#include "support/scratch_data.h"

// One call of race start as the menus made it.
struct race_start_call {
  bool has_kinds;
  std::vector<int32_t> kinds;  // 160 when has_kinds
  int32_t play_demo, record_demo, length_ticks, laps, lines_kind;
  std::string demo;  // run_options.demo_to_play during the call
};
inline std::vector<race_start_call> race_start_calls;
inline int32_t disconnects = 0;

inline void spy_race_start(const int32_t* kinds, int32_t play, int32_t record, int32_t length, int32_t laps,
                           int32_t lines) {
  race_start_call c{kinds != nullptr, {}, play, record, length, laps, lines,
                    run_options.demo_to_play ? run_options.demo_to_play : ""};
  if (kinds) c.kinds.assign(kinds, kinds + 160);
  race_start_calls.push_back(c);
}
inline void spy_disconnect() { ++disconnects; }

class MenuTest : public ::testing::Test {
 protected:
  static constexpr int W = 800, H = 600;
  static inline quav_window* window = nullptr;
  static inline std::string user;
  static void no_step() {}
  settings_snapshot kept_settings;  // the menus change settings: each test leaves them as it found them

  static void SetUpTestSuite() {
    window = quav_gl_window_create("Tarvex menu test", W, H, 24, 0, 16, 0, 0);
    if (!window) return;
    user = scratch_user_enter("MenuTest", TARVEX_BINARY_DIR "/data");
    if (quav_frame_begin(window)) {
      gl_probe();
      fonts_load();  // again for every suite: its texture belongs to this suite's window
      quav_frame_end(window);
    }
    control_map_bind(window);
    menu_keys_bind(window);
    ui_install();
    menu_install();
  }
  static void TearDownTestSuite() {
    if (window) quav_gl_window_destroy(window);
    window = nullptr;
    main_window = nullptr;
    scratch_data_leave(user);
  }
  void SetUp() override {
    ASSERT_NE(window, nullptr) << "the menu tests need a display (run them under xvfb-run)";
    main_window = window;
    int32_t code = 0, pressed = 0;
    while (quav_event_next(window, &code, &pressed)) {
    }
    run_options_reset();
    fake_clock_install();
    loop_race_step = no_step;
    menu_race_start = spy_race_start;
    net_client_disconnect_now = spy_disconnect;
    race_start_calls.clear();
    disconnects = 0;
    quit_flag = 0;
    frame_loop_begin();
    menu_show(MENU_MAIN);
    frame_loop.noted_menu_screen = MENU_MAIN;
  }
  void TearDown() override {
    menu_show(MENU_CLOSED);
    quit_flag = 0;
  }
  // Pushes the presses (each with its release) into the queue and runs one frame over them.
  void frame(const std::vector<int32_t>& codes) {
    double t = frame_loop.clock.last_frame_time;
    for (int32_t code : codes) {
      t += 0.1 / 128;
      int32_t s = int32_t(t);
      quav_window_push_event(window, code, 1, s, int32_t((t - s) * 1e6));
      quav_window_push_event(window, code, 0, s, int32_t((t - s) * 1e6));
    }
    fake_clock_now += 2.0 / 128;
    frame_loop_pass();
  }
  // Each code in a frame of its own.
  void keys(const std::vector<int32_t>& codes) {
    for (int32_t c : codes) frame({c});
  }
  static std::vector<int32_t> repeat(int32_t code, int32_t n) { return std::vector<int32_t>(size_t(n), code); }
  // Opens the screen as if the frame loop had already noted it.
  void open(int32_t screen) {
    menu_show(screen);
    frame_loop.noted_menu_screen = screen;
  }
  // Row `row` of the open screen, counted from the top (more presses of up than any screen has rows).
  void to_row(int32_t row) {
    keys(repeat(menu_keys.up, 30));
    keys(repeat(menu_keys.down, row));
  }
  // Draws the open screen once more and writes it to test-outputs/<name>.png.
  void picture(const char* name) {
    ASSERT_TRUE(quav_frame_begin(window));
    frame_loop.view_mode = VIEW_NO_TRACK;
    glViewport(0, 0, W, H);
    screen_half_extent[0] = float(W) / H;  // the view at depth 1, where the page lies
    screen_half_extent[1] = 1;
    window_size[0] = W;
    window_size[1] = H;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-screen_half_extent[0] / 2, screen_half_extent[0] / 2, -0.5, 0.5, 0.5, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0.1f, 0.25f, 0.4f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_DEPTH_TEST);
    menu_draw();
    std::vector<uint8_t> pixels(size_t(W) * H * 3);
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, W, H, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    quav_frame_end(window);
    const std::string folder = std::string(TARVEX_BINARY_DIR) + "/test-outputs";
    std::filesystem::create_directories(folder);
    EXPECT_EQ(png_write_rgb((folder + "/" + name + ".png").c_str(), pixels.data(), W, H), 1);
  }
};
