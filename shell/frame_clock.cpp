// The frame loop's clock: how far each frame advances game time, the pacing sleeps, and the ticks that fall due.
#include "shell/frame_clock.h"

#include <algorithm>
#include <cmath>

#include "platform/quav_time.h"
#include "race/race_services.h"
#include "shell/shell_services.h"

// Turns measured wall time into game time owed and hands it out tick by tick. After
// frame_clock_start, each frame calls frame_advance once to sleep and raise the target, then
// frame_next_tick until it returns 0. The last tick may run past the target, and that excess
// counts against the next frame.
double frame_time_min = 1.0;
double frame_time_max = 0.0;
int32_t frame_time_histogram[8] = {};

namespace {

double platform_now() {
  int32_t s = 0, us = 0;
  quav_time(&s, &us);
  return s + us * 1e-6;
}

void platform_sleep(double seconds) {
  if (seconds <= 0) return;
  double whole = std::floor(seconds);
  int32_t us = int32_t((seconds - whole) * 1e6);
  quav_sleep(int32_t(whole), std::min(us, 999999));
}

}  // namespace

double (*frame_clock_read)() = platform_now;
void (*frame_clock_sleep)(double seconds) = platform_sleep;

void frame_clock_start(frame_clock* c) {
  c->last_frame_time = c->now = frame_clock_read();
  c->target = c->tick_time = 0.0;
}

int32_t frame_histogram_bucket(double dt) {
  for (int32_t b = 0; b < 7; ++b) {
    if (dt < double(1 << b) / 128.0) return b;
  }
  return 7;
}

// One tick behind the server counts as level and gives 1. A lag of 0.05 s gives 1.05 after the
// start and 1.15 before it; half a second ahead gives 0.75.
double online_pace_factor(int32_t server_tick, int32_t tick, int32_t start_tick) {
  double lag = (double(server_tick) - tick - 1) * double(TICK_SECONDS);
  if (lag >= 0 && tick >= start_tick) return 1 + 0.125 * std::clamp(8 * lag, 0.0, 1.0);
  if (lag >= 0) return 1 + 3 * std::clamp(lag, 0.0, 1.0);
  return 0.5 + 0.5 * std::clamp(1 + lag, 0.0, 1.0);
}

double frame_advance(frame_clock* c, const frame_pacing& p) {
  double now = frame_clock_read();
  double dt = now - c->last_frame_time;
  ++frame_time_histogram[frame_histogram_bucket(dt)];
  double advance = 0;
  if (!p.online && p.lock_fps > 0) {
    double period = 1.0 / p.lock_fps;
    if (dt < period) {
      frame_clock_sleep(period - dt);
      now = frame_clock_read();
    }
    // The credit is one period even when the frame took longer, so a slow machine slows the game
    // instead of skipping ahead.
    advance = period;
  } else if (!p.online && p.warp) {
    advance = WARP_STEPS * double(TICK_SECONDS);
  } else {
    // A sleep can end early, so the time is measured again until a whole tick has passed.
    while (dt < double(TICK_SECONDS)) {
      frame_clock_sleep(double(TICK_SECONDS) - dt);
      now = frame_clock_read();
      dt = now - c->last_frame_time;
    }
    advance = std::min(dt, MAX_FRAME_ADVANCE);
  }
  frame_time_min = std::min(frame_time_min, advance);
  frame_time_max = std::max(frame_time_max, advance);
  if (p.online) advance *= online_pace_factor(p.server_tick, p.sim_tick, p.race_start_tick);
  game_clock += advance;
  c->target += advance;
  c->last_frame_time = c->now = now;
  return advance;
}

// With 2.5 ticks owed, three calls succeed, with wall times 1.5 and 0.5 ticks before now and then
// 0.5 after it. Reaching now is what marks the last.
int frame_next_tick(frame_clock* c, double* wall_time, int* last) {
  if (!(c->tick_time < c->target)) return 0;
  c->tick_time += double(TICK_SECONDS);
  *wall_time = c->now - (c->target - c->tick_time);
  *last = !(*wall_time < c->now);
  return 1;
}
