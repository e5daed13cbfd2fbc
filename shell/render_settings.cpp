// The render values start-up derives from the settings, and the settings start-up fills before reading "@config".
#include "shell/render_settings.h"

#include <algorithm>

#include "graphics/shader_programs.h"
#include "shell/config_file.h"
#include "shell/game_run.h"
#include "shell/graphics_presets.h"
#include "shell/settings.h"
#include "shell/shell_services.h"
#include "shell/startup_lists.h"
#include "shell/ui.h"
#include "terrain/ground_settings.h"
#include "graphics/model_lod.h"
#include "graphics/texture_cache.h"
#include "bike/dirt_spray.h"
#include "graphics/model_draw.h"
#include "terrain/lens_flare.h"
#include "scene/scene_services.h"
#include "track/track_list.h"

// Turns settings into the values rendering works with. The presets come first as defaults,
// render_settings_derive then converts the detail settings into tolerances and scales, and
// render_settings_first_frame settles whether shaders are used. The track functions keep
// track_setting and track_list.selected on the same index.
void settings_startup_presets() {
  config_apply_stability(int32_t(stability_setting.value));
  // The "Compatibility" column of the graphics presets: the effective defaults of a run without "@config".
  graphics_preset_apply(PRESET_COMPATIBILITY);
  video_mode_setting.items = video_mode_items;
  video_mode_setting.count = video_mode_count;
  video_mode_setting.index = std::clamp(video_mode_setting.index, 0, std::max(video_mode_count - 1, 0));
}

void render_settings_derive() {
  float ground = float(ground_detail_setting.value);
  // More detail means a smaller tolerance: 1 gives 0.125 and 4 gives 0.03125. The setting must not
  // be 0.
  ground_detail_tolerance = 0.125f / ground;
  ground_texture_skip = int32_t(std::clamp(10.0f - float(ground_texture_detail_setting.value), 0.0f, 10.0f));
  ground_texture_dim = ground_texture_dim_setting.index;
  float model = float(model_detail_setting.value);
  // A detail of 100 gives 0 and 50 gives 1. Below 50 the value is cubed, so 25 gives 1.5 and a
  // scale of 3.375.
  float z = std::clamp(100.0f - model, 0.0f, 100.0f) * 0.02f;
  lod_scale = z > 1.0f ? z * z * z : z;
  // Falls from 50 at a detail of 10 to 0 at 30; 20 gives 25.
  lod_bias = 50.0f - 50.0f * std::clamp((model - 10.0f) * 0.05f, 0.0f, 1.0f);
  model_detail = model;
  texture_reduction = int32_t(std::clamp(10.0f - float(model_texture_detail_setting.value), 0.0f, 10.0f));
  texture_compress = texture_compress_setting.index;
  roost_frequency = int32_t(float(roost_density_setting.value));
  reflections_enabled = reflections_setting.index;
  lens_flare = lens_flare_setting.index;
  render_texture = render_texture_setting.index;
  field_of_view = float(fov_setting.value);
}

void render_settings_first_frame() {
  // This can only switch mipmaps off.
  if (ground_mipmaps_setting.index == 0) ground_mipmaps = 0;
  shaders_in_use = use_shader_setting.index == 1 && glsl_capable;
  // A failed shaders_init turns shaders off, so the normal maps below must be decided after it.
  if (shaders_in_use) shaders_in_use = shaders_init();
  int32_t method = render_texture_setting.index;  // 3 "Shaders/Copy", 4 "Shaders/Direct"
  terrain_normal_maps_on = (method == 3 || method == 4) ? shaders_in_use : 0;
}

int32_t render_settings_video_mode() { return video_mode_setting.index; }

void settings_track_items() {
  track_setting.items = track_list.long_names;
  track_setting.count = track_list.count;
  // The max keeps the bounds valid for an empty list, where the index becomes 0.
  track_setting.index = std::clamp(track_setting.index, 0, std::max(track_list.count - 1, 0));
  track_list.selected = track_setting.index;
}

void settings_select_track(int32_t i) {
  if (i < 0 || i >= track_list.count) return;
  track_setting.index = i;  // by index: two tracks of one long name cannot swap
  track_list.selected = i;
}
