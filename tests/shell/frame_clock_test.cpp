// The frame loop's clock: capped advance, lock-fps and warp pacing, online pacing, the histogram and due ticks.
#include <gtest/gtest.h>

#include <vector>

#include "shell/frame_clock.h"
#include "shell/shell_services.h"

namespace {

// A clock that only moves when the loop sleeps, or when the test moves it.
double fake_now = 100.0;
std::vector<double> sleeps;
double fake_read() { return fake_now; }
void fake_sleep(double s) {
  sleeps.push_back(s);
  fake_now += s;
}

class FrameClock : public testing::Test {
 protected:
  void SetUp() override {
    frame_clock_read = fake_read;
    frame_clock_sleep = fake_sleep;
    fake_now = 100.0;
    sleeps.clear();
    game_clock = 0;
    frame_clock_start(&clock);
  }
  // Runs the due ticks; their count.
  int ticks() {
    int n = 0;
    double wall = 0;
    int last = 0;
    while (frame_next_tick(&clock, &wall, &last)) ++n;
    return n;
  }
  frame_clock clock;
  frame_pacing offline = {0, 0, 0, 0, 0, 0};
};

TEST_F(FrameClock, ASlowFrameAdvancesAtMostAnEighthOfASecond) {
  fake_now += 0.3;
  EXPECT_DOUBLE_EQ(frame_advance(&clock, offline), 0.125);
  EXPECT_EQ(ticks(), 16);
  fake_now += 0.05;  // the lost time is not owed
  frame_advance(&clock, offline);
  EXPECT_EQ(ticks(), 7);  // 0.175 s of ticks: 23 in all, the last one due as soon as the time is begun
  EXPECT_NEAR(game_clock, 0.175, 1e-12);
  EXPECT_TRUE(sleeps.empty());
}

TEST_F(FrameClock, AFastFrameSleepsOutTheTick) {
  fake_now += 0.001;
  double a = frame_advance(&clock, offline);
  EXPECT_NEAR(a, 1.0 / 128, 1e-12);
  ASSERT_EQ(sleeps.size(), 1u);
  EXPECT_NEAR(sleeps[0], 1.0 / 128 - 0.001, 1e-12);
  EXPECT_EQ(ticks(), 1);
}

TEST_F(FrameClock, LockFpsAdvancesExactlyOneOverFOfflineOnly) {
  frame_pacing locked = offline;
  locked.lock_fps = 30;
  fake_now += 0.2;  // a long frame: no sleep, still 1/30 s
  EXPECT_DOUBLE_EQ(frame_advance(&clock, locked), 1.0 / 30);
  EXPECT_TRUE(sleeps.empty());
  fake_now += 0.01;  // a short frame waits out the rest
  EXPECT_DOUBLE_EQ(frame_advance(&clock, locked), 1.0 / 30);
  ASSERT_EQ(sleeps.size(), 1u);
  EXPECT_NEAR(sleeps[0], 1.0 / 30 - 0.01, 1e-12);

  locked.lock_fps = 32;  // whole ticks: four a frame, every frame
  frame_clock_start(&clock);
  for (int i = 0; i < 5; ++i) {
    fake_now += 0.001;
    frame_advance(&clock, locked);
    EXPECT_EQ(ticks(), 4);
  }

  frame_pacing online_locked = locked;
  online_locked.online = 1;
  online_locked.server_tick = 1;  // level with the server
  frame_clock_start(&clock);
  fake_now += 0.1;
  EXPECT_NEAR(frame_advance(&clock, online_locked), 0.1, 1e-9);
}

TEST_F(FrameClock, WarpAdvancesAHundredTicksWithoutSleeping) {
  frame_pacing warp = offline;
  warp.warp = 1;
  EXPECT_DOUBLE_EQ(frame_advance(&clock, warp), 100.0 / 128);
  EXPECT_EQ(ticks(), 100);
  EXPECT_TRUE(sleeps.empty());
}

TEST_F(FrameClock, OnlinePacingFollowsTheServer) {
  // 2 s behind before the start, right after it, and 2 s ahead.
  EXPECT_DOUBLE_EQ(online_pace_factor(1000 + 256 + 1, 1000, 5000) * 0.125, 0.5);
  EXPECT_DOUBLE_EQ(online_pace_factor(6000 + 256 + 1, 6000, 5000) * 0.125, 0.140625);
  EXPECT_DOUBLE_EQ(online_pace_factor(6000 - 256 + 1, 6000, 5000) * 0.125, 0.0625);
  EXPECT_DOUBLE_EQ(online_pace_factor(6001, 6000, 5000), 1.0);
  frame_pacing p = {0, 1, 1, 1000 + 257, 1000, 5000};  // warp is ignored online
  fake_now += 0.125;
  EXPECT_DOUBLE_EQ(frame_advance(&clock, p), 0.5);
  EXPECT_EQ(ticks(), 64);
}

TEST_F(FrameClock, HistogramBucketsAndDueTickTimes) {
  EXPECT_EQ(frame_histogram_bucket(0.0), 0);
  EXPECT_EQ(frame_histogram_bucket(1.0 / 128 - 1e-9), 0);
  EXPECT_EQ(frame_histogram_bucket(1.0 / 128), 1);
  EXPECT_EQ(frame_histogram_bucket(0.3), 6);
  EXPECT_EQ(frame_histogram_bucket(0.5), 7);
  fake_now += 3.0 / 128;
  frame_advance(&clock, offline);
  double wall = 0;
  int last = 0;
  std::vector<double> walls;
  std::vector<int> lasts;
  while (frame_next_tick(&clock, &wall, &last)) walls.push_back(wall), lasts.push_back(last);
  ASSERT_EQ(walls.size(), 3u);
  EXPECT_NEAR(walls[0], 100.0 + 1.0 / 128, 1e-9);  // each tick takes the events of its own share of the frame
  EXPECT_NEAR(walls[2], fake_now, 1e-9);
  EXPECT_EQ(lasts, (std::vector<int>{0, 0, 1}));
}

}  // namespace
