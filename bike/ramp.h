// Clamped linear ramps and clamps that stay finite when their two ends meet or an input is not a number.
#pragma once
#include <cmath>

// clamp((x - lo) / (hi - lo), 0, 1). When the ends are equal the ramp is the step it tends to: 1 above lo, else 0.
// A value that is not a number gives 0.
inline float ramp01(float x, float lo, float hi) {
  float span = hi - lo;
  if (span == 0.0f) return x > lo ? 1.0f : 0.0f;
  float t = (x - lo) / span;
  if (!(t > 0.0f)) return 0.0f;  // also NaN
  return t < 1.0f ? t : 1.0f;
}

// min(max(x, lo), hi) without the ordering demand of std::clamp; hi wins when the ends cross.
inline float clampf(float x, float lo, float hi) { return x > hi ? hi : (x < lo ? lo : x); }
inline double clampd(double x, double lo, double hi) { return x > hi ? hi : (x < lo ? lo : x); }
