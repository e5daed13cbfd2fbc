// The frame loop's passes under Xvfb: events reach the tick their stamp belongs to, time advance and pacing in race
// steps, the pause and the step key, and the window's close button.
#include <gtest/gtest.h>

#include <vector>

#include "platform/quav_event.h"
#include "race/race_services.h"
#include "race/race_state.h"
#include "shell/control_map.h"
#include "shell/frame_loop.h"
#include "shell/ui.h"
#include "shell/run_options.h"
#include "shell/settings.h"
#include "shell/shell_doors.h"
#include "shell/shell_services.h"
#include "terrain/terrain.h"
#include "terrain/terrain_files.h"
#include "tests/support/fake_frame_clock.h"
#include "tests/support/test_gl_window.h"

namespace {

int steps = 0;
void counting_step() { ++steps; }
std::vector<float> throttle_per_tick;
void watch_controls(int32_t, const float* channels) { throttle_per_tick.push_back(channels[CHANNEL_THROTTLE]); }

class FrameLoop : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    window = test_gl_window("Tarvex frame loop test", 160, 120, 16);
    if (window) {
      control_map_bind(window);
      menu_keys_bind(window);
    }
  }
  void SetUp() override {
    ASSERT_NE(window, nullptr);
    main_window = window;
    int32_t code = 0, pressed = 0;
    while (quav_event_next(window, &code, &pressed)) {
    }
    run_options_reset();
    fake_clock_install();
    loop_race_step = counting_step;
    camera_take_controls = watch_controls;
    steps = 0;
    throttle_per_tick.clear();
    current_track_dir = "loop-test";  // a track, and no rider: the loop shows view 4
    current_terrain = &terrain_instance;
    viewed_slot = 0;
    rider_control[0] = CONTROL_REPLAYED;
    current_menu_screen = -1;
    quit_flag = 0;
    frame_loop_begin();
  }
  void TearDown() override {
    current_track_dir = nullptr;
    main_window = nullptr;
  }
  // Stamps an event at t seconds after the start of the frame.
  void push(int32_t code, int pressed, double t) {
    double at = frame_loop.clock.last_frame_time + t;
    int32_t s = int32_t(at);
    quav_window_push_event(window, code, pressed, s, int32_t((at - s) * 1e6));
  }
  int pass_after(double seconds) {
    fake_clock_now += seconds;
    return frame_loop_pass();
  }
  static quav_window* window;
};
quav_window* FrameLoop::window = nullptr;

TEST_F(FrameLoop, EventsReachTheTickTheirStampBelongsTo) {
  int32_t x = control_bindings[BINDING_THROTTLE].key_code;
  ASSERT_NE(x, 0);
  push(x, 1, 1.5 / 128);
  push(x, 0, 2.5 / 128);
  ASSERT_TRUE(pass_after(4.0 / 128));
  // A press and a release in one slow frame stay one tick apart.
  EXPECT_EQ(throttle_per_tick, (std::vector<float>{0, 1, 0, 0}));
  EXPECT_EQ(frame_loop.view_mode, VIEW_TRACKSIDE);
  EXPECT_EQ(steps, 4);
}

TEST_F(FrameLoop, SlowFramesAreCappedAndPacingSetsTheSteps) {
  pass_after(0.3);
  EXPECT_EQ(steps, 16);
  run_options.lock_fps = 32;
  steps = 0;
  for (int i = 0; i < 3; ++i) pass_after(0.2);
  EXPECT_EQ(steps, 12);
  run_options.lock_fps = 0;
  run_options.warp = 1;
  steps = 0;
  pass_after(0.001);
  EXPECT_EQ(steps, 100);
}

TEST_F(FrameLoop, PauseStopsTheRaceAndTheStepKeyStepsOnce) {
  int32_t pause = control_bindings[BINDING_PAUSE].key_code, step = control_bindings[BINDING_STEP].key_code;
  ASSERT_NE(pause, 0);
  ASSERT_NE(step, 0);
  push(pause, 1, 0.5 / 128);
  push(pause, 0, 0.6 / 128);
  pass_after(4.0 / 128);
  EXPECT_TRUE(frame_loop.paused);
  EXPECT_EQ(steps, 0);  // paused in the first tick, before its step
  push(step, 1, 1.0 / 128);
  push(step, 0, 1.1 / 128);
  pass_after(4.0 / 128);
  EXPECT_EQ(steps, 1);
  net_client.server_name = "race.example.net";  // a wanted connection unpauses, and Pause does nothing
  push(pause, 1, 0.5 / 128);
  pass_after(4.0 / 128);
  EXPECT_FALSE(frame_loop.paused);
  net_client.server_name = nullptr;
}

TEST_F(FrameLoop, EscOpensTheMenuAndTheCloseButtonQuits) {
  push(menu_keys.esc, 1, 0.5 / 128);
  pass_after(2.0 / 128);
  EXPECT_EQ(current_menu_screen, 0);
  EXPECT_TRUE(throttle_per_tick.empty() || throttle_per_tick.size() == 1);  // no camera input under a menu
  push(QUAV_EVENT_CLOSE, 1, 0.5 / 128);
  EXPECT_TRUE(pass_after(2.0 / 128));
  EXPECT_EQ(quit_flag, 1);
  EXPECT_FALSE(frame_loop_pass());
  current_menu_screen = -1;
  quit_flag = 0;
}

TEST_F(FrameLoop, WithoutATrackTheViewIsTheBlankScreenAndNothingSteps) {
  current_track_dir = nullptr;
  pass_after(0.1);
  EXPECT_EQ(frame_loop.view_mode, VIEW_NO_TRACK);
  EXPECT_EQ(steps, 0);
}

}  // namespace
