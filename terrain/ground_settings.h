// The ground's render settings, derived from the settings at start-up: how the terrain is textured and drawn.
#pragma once
#include <cstdint>

extern int32_t render_texture;           // "Terrain Rendering Method" index 0..4 (default 2, "Hardware/Direct")
extern int32_t terrain_normal_maps_on;   // shaders in use and a "Shaders/..." terrain rendering method
extern int32_t ground_texture_dim;       // "Ground Texture Resolution" index 0..5: block size 32 << index (default 2)
extern int32_t ground_texture_skip;      // clip levels below it are not drawn: 10 - "Ground Texture Levels" (9),
                                         // clamped 0..10, or "--texture-detail" clamped 0..4 (default 1)
extern float ground_detail_tolerance;    // 0.125 / "Ground Geometric Detail" (50), or "--detail" (default 0.0025)
extern int32_t ground_mipmaps;           // "Enable Ground Mipmaps" 0 No, 1 Yes (default 1)
