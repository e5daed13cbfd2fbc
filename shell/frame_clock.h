// The frame loop's clock: how far each frame advances game time, the pacing sleeps, and the ticks that fall due.
#pragma once
#include <cstdint>

constexpr double MAX_FRAME_ADVANCE = 0.125;    // the most one frame advances in real-time pacing; the rest is lost
constexpr int32_t WARP_STEPS = 100;            // ticks a frame with "--warp"

// The loop's time state, in seconds.
struct frame_clock {
  double last_frame_time;  // the clock when the previous frame's advance was measured
  double now;              // the clock at this frame's last measurement
  double target;           // game time the ticks must reach
  double tick_time;        // game time of the last tick run; target - tick_time is the time still owed
};

// What decides the pacing of one frame.
struct frame_pacing {
  double lock_fps;          // "--lock-fps" F, used offline when > 0
  int32_t warp;             // "--warp", used offline
  int32_t online;           // the client's socket is open
  int32_t server_tick;      // online: the server's tick
  int32_t sim_tick;         // the race's tick count
  int32_t race_start_tick;  // the tick the gate drops
};

extern double frame_time_min;            // shortest frame advance so far (1 at start)
extern double frame_time_max;            // longest (0 at start)
extern int32_t frame_time_histogram[8];  // bucket b: frames measured below 2^b / 128 s (and not below 2^(b-1) / 128);
                                         // bucket 7 the rest

// The clock and the sleep the loop uses; quav_time and quav_sleep unless a test points them elsewhere.
extern double (*frame_clock_read)();
extern void (*frame_clock_sleep)(double seconds);

// Starts the clock at the current time with nothing owed.
void frame_clock_start(frame_clock* c);

// The histogram bucket of a measured frame time.
int32_t frame_histogram_bucket(double dt);

// The online scale of a frame's advance from how far the client is behind the server: up to 4 before the start,
// up to 1.125 after it, down to 0.5 when ahead.
double online_pace_factor(int32_t server_tick, int32_t tick, int32_t start_tick);

// Measures the frame, sleeps as the pacing asks, and advances game_clock and the target; returns the advance.
double frame_advance(frame_clock* c, const frame_pacing& pacing);

// When a tick is due, moves the tick time on by one tick, gives the tick's wall-clock time (its share of the
// frame's real time) and whether it is the frame's last due tick; 0 when none is due.
int frame_next_tick(frame_clock* c, double* wall_time, int* last);
