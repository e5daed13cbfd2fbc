// The stability presets: the fifteen stability-group settings by the "Stability" value 0..100.
#include "shell/stability_presets.h"

#include <algorithm>
#include <cmath>

// Columns: leveling, roll damping, roll limit angle, roll limit factor, steering damping, steering strength,
// max steering force, direct steering, slow damping speed, slow damping factor, landing damping falloff, landing
// damping factor, full lock speed, restricted lock speed, restricted lock angle.
const float stability_presets[STABILITY_ROWS][STABILITY_SETTINGS] = {
    {20, 40, 90, 0, 45, 75, 400, 1, 40, 1, 0, 1, 10, 50, 45},
    {20, 50, 45, 5, 45, 75, 400, 1, 40, 1, 0.125f, 1.5f, 10, 50, 15},
    {20, 60, 45, 10, 45, 75, 400, 1, 40, 1.5f, 0.25f, 2, 10, 50, 10},
    {20, 70, 40, 32, 45, 75, 400, 1, 40, 2, 0.25f, 2, 10, 50, 5},
    {20, 75, 35, 32, 45, 75, 400, 1, 40, 2, 0.25f, 2, 10, 50, 5},
    {20, 80, 35, 32, 45, 75, 400, 0, 40, 2, 0.25f, 2, 10, 50, 5},
};

int32_t stability_preset_values(int32_t stability, float values[STABILITY_SETTINGS]) {
  float s = std::clamp(float(stability) * 5.0f * 0.01f, 0.0f, 5.0f);
  int32_t i = std::clamp(int32_t(std::floor(s)), 0, 4);
  float f = s - float(i);
  for (int32_t k = 0; k < STABILITY_SETTINGS; ++k) {
    float a = stability_presets[i][k], b = stability_presets[i + 1][k];
    values[k] = a + (b - a) * f;
  }
  return i;
}
