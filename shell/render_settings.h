// The render values start-up derives from the settings, and the settings start-up fills before reading "@config".
#pragma once
#include <cstdint>

// Before "@config": the stability preset of the "Stability" value and the graphics presets' "Compatibility" column.
void settings_startup_presets();

// The derived render values (ground detail, texture reductions, model detail distances, roost density...) from the
// settings; the command line overwrites them afterwards.
void render_settings_derive();

// Inside the first frame, after the probe: ground mipmaps, shader use and terrain normal maps.
void render_settings_first_frame();

// The "Video Mode" index (0 "Default Fullscreen", 1 "Windowed", then the display modes).
int32_t render_settings_video_mode();

// The track list's long names become the "Track" choice's items.
void settings_track_items();

// Makes track i of the track list the "Track" choice's current item.
void settings_select_track(int32_t i);
