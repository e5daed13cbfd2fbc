// The four graphics presets over the twelve ground, texture, model and effect settings, and which one the current
// values match.
#pragma once
#include <cstdint>

#include "shell/settings_records.h"

enum graphics_preset_column : int32_t {
  PRESET_COMPATIBILITY,
  PRESET_HIGH_FPS,
  PRESET_NORMAL,
  PRESET_HIGH_DETAIL,
  GRAPHICS_PRESET_COUNT
};
constexpr int32_t GRAPHICS_PRESET_SETTINGS = 12;

// One setting of the presets: a slider (its value) or a choice (its item index), and the value of each column.
struct graphics_preset_row {
  slider_setting* slider;  // null for a choice
  choice_setting* choice;  // null for a slider
  float values[GRAPHICS_PRESET_COUNT];
};
// In the order of the Advanced Graphics Setup rows.
extern const graphics_preset_row graphics_presets[GRAPHICS_PRESET_SETTINGS];

// Sets the twelve settings to the column (records only: the live render values keep theirs).
void graphics_preset_apply(int32_t column);
// The last column that all twelve settings equal; -1 when none does (custom settings).
int32_t graphics_preset_matching();
