// The stability presets: the fifteen stability-group settings by the "Stability" value 0..100.
#pragma once
#include <cstdint>

constexpr int32_t STABILITY_SETTINGS = 15;  // leveling .. restricted lock, in the setup block's order
constexpr int32_t STABILITY_ROWS = 6;       // stability 0, 20, 40, 60, 80, 100

extern const float stability_presets[STABILITY_ROWS][STABILITY_SETTINGS];

// The fifteen values for an integer stability, interpolated between the two rows around it (single precision);
// returns the lower row.
int32_t stability_preset_values(int32_t stability, float values[STABILITY_SETTINGS]);
