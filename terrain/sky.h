// The sky box pictures and the environment picture that shiny models reflect.
#pragma once
#include <cstdint>

#include "terrain/tile_defs.h"

constexpr int32_t SKY_BOX_SIDES = 5;  // north, east, south, west, up

extern texture_id sky_textures[SKY_BOX_SIDES];  // 0 when none
extern texture_id sky_environment_texture;      // 0 when none

// Forgets every sky picture (the textures stay in the texture cache).
void sky_reset();

// Loads the stock picture ("@sky-n.ppm" ... "@sky-u.ppm", "@sky-env.ppm") of every sky texture still 0.
void sky_load_defaults();
