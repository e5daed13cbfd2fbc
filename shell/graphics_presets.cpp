// The four graphics presets over the twelve ground, texture, model and effect settings.
#include "shell/graphics_presets.h"

#include "shell/settings.h"

// Item indices: resolution 1 "64x64", 2 "128x128", 3 "256x256"; compression 0 "No", 1 "Yes"; method 0 "Software",
// 2 "Hardware/Direct", 4 "Shaders/Direct"; the rest 0 "No", 1 "Yes".
const graphics_preset_row graphics_presets[GRAPHICS_PRESET_SETTINGS] = {
    {&ground_detail_setting, nullptr, {70, 50, 70, 90}},
    {&ground_texture_detail_setting, nullptr, {9, 7, 9, 10}},
    {nullptr, &ground_texture_dim_setting, {1, 1, 2, 3}},
    {nullptr, &ground_mipmaps_setting, {1, 1, 1, 1}},
    {nullptr, &texture_compress_setting, {0, 1, 1, 0}},
    {nullptr, &render_texture_setting, {0, 2, 4, 4}},
    {nullptr, &use_shader_setting, {1, 0, 1, 1}},
    {&model_detail_setting, nullptr, {50, 25, 50, 75}},
    {&model_texture_detail_setting, nullptr, {9, 7, 9, 10}},
    {&roost_density_setting, nullptr, {1000, 0, 1000, 1000}},
    {nullptr, &lens_flare_setting, {1, 0, 1, 1}},
    {nullptr, &reflections_setting, {1, 0, 1, 1}},
};

// A column outside 0..3 changes nothing. Sliders take the value as it stands, choices take it as
// an item index.
void graphics_preset_apply(int32_t column) {
  if (column < 0 || column >= GRAPHICS_PRESET_COUNT) return;
  for (const graphics_preset_row& row : graphics_presets) {
    const float v = row.values[column];
    if (row.slider) {
      row.slider->value = v;
    } else if (static_cast<int32_t>(v) < row.choice->count) {
      row.choice->index = static_cast<int32_t>(v);
    }
  }
}

// Compares each column with the live records, so changing a single setting by hand is enough to
// give -1.
int32_t graphics_preset_matching() {
  int32_t match = -1;
  for (int32_t column = 0; column < GRAPHICS_PRESET_COUNT; ++column) {
    bool all = true;
    for (const graphics_preset_row& row : graphics_presets) {
      const float v = row.values[column];
      // Exact comparison works because the table holds small whole numbers, which float and double
      // both represent exactly. A slider at 70.5 doesn't match 70.
      all = all && (row.slider ? row.slider->value == double(v) : row.choice->index == static_cast<int32_t>(v));
    }
    if (all) match = column;
  }
  return match;
}
