// The game shell's globals that the lower floors read: the open window and audio output, the game clock and the settings they consult.
#pragma once
#include <cstdint>

struct quav_window;
struct quav_audio_device;

extern quav_window* main_window;         // the program's window with its GL context; null until the entry point opens it
extern quav_audio_device* audio_device;  // the open audio output; null when there is none
extern double game_clock;                // game time in seconds, advanced by the frame loop
extern int32_t verbose_level;            // 0, 1 (--debug) or 2 (--super-debug)
extern int32_t message_lines;            // setting "message_lines": the most message lines shown at once (default 5)
extern float lod_scale;                  // model detail distances are multiplied by this (from "Model Geometric Detail")
extern float lod_bias;                   // and shortened by this; defaults 1 and 0 (detail 50)
extern int32_t reflections_enabled;      // index of the "Enable Reflections" choice: 0 No, 1 Yes (default)
extern int32_t texture_reduction;        // largest mip levels dropped from textures and images not named "!...", 0..4
extern int32_t texture_compress;         // "Compress Textures" index: 0 No, 1 Yes (as the file says, default), 2 Always

// The terrain and what the ground drawing reads of the render settings (values derived at start-up).
struct terrain_record;
extern terrain_record* current_terrain;  // the one terrain record, set at start-up to the static record
extern int32_t frame_width;              // pixels of the frame being drawn, set every frame
extern int32_t frame_height;
extern float erode_amount;               // strength of the wheel ruts; 0 (off) unless "--erode" gives a value
extern int32_t no_vertex_arrays;         // 1 for "--novertexarrays"
extern int32_t shaders_in_use;           // 1 when the GLSL programs are built and used
extern int32_t terrain_normal_maps_on;   // shaders in use and a "Shaders/..." terrain rendering method
extern int32_t render_texture;           // "Terrain Rendering Method" index 0..4 (default 2, "Hardware/Direct")
extern int32_t ground_texture_dim;       // "Ground Texture Resolution" index 0..5: block size 32 << index (default 2)
extern int32_t ground_texture_skip;      // clip levels below it are not drawn: 10 - "Ground Texture Levels" (9),
                                         // clamped 0..10, or "--texture-detail" clamped 0..4 (default 1)
extern float ground_detail_tolerance;    // 0.125 / "Ground Geometric Detail" (50), or "--detail" (default 0.0025)
extern int32_t ground_mipmaps;           // "Enable Ground Mipmaps" 0 No, 1 Yes (default 1)
extern int32_t lens_flare;               // "Enable Lens Flares" 0 off, 1 on (default 1)
