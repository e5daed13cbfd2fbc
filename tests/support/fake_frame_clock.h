// A frame clock for the frame loop's tests: it moves only when the loop sleeps or the test moves it.
#pragma once
#include "shell/frame_clock.h"

// Seconds on the fake clock.
inline double fake_clock_now = 0;
inline double fake_clock_read() { return fake_clock_now; }
inline void fake_clock_sleep(double seconds) { fake_clock_now += seconds; }

// Points the frame clock at the fake one and sets it to 100 s. A whole second, not a reading of the real clock:
// from it every step of k/128 s is exact, so a frame of four ticks measures four ticks. From an arbitrary reading
// the sum and the difference round, and a frame could owe a hair more (a fifth tick) or less (a third) depending on
// when the program started.
inline void fake_clock_install() {
  frame_clock_read = fake_clock_read;
  frame_clock_sleep = fake_clock_sleep;
  fake_clock_now = 100.0;
}
