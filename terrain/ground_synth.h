// Ground texture synthesis: the clip levels and fine blocks of composed ground, their upkeep and the GPU layers.
#pragma once
#include <cstdint>

#include "terrain/tile_defs.h"

struct terrain_record;

// One frame's synthesis work: draws every fine block never drawn, moves the clip windows with the viewer, then
// draws the coarsest clip slot that is not ready or else the oldest stale block (at most one).
void ground_texture_update(terrain_record* t);

// Rebuilds up to count stale low-detail textures (0: all), flagging the blocks above them; paths 2 and 3.
void terrain_shading_refresh(terrain_record* t, int32_t count);

// Once a frame after the ticks: a budgeted slice of the error pass and one low-detail refresh step.
void terrain_upkeep(terrain_record* t);
// On leaving the editor view: a full error pass, one refresh step, and every clip slot treated as new.
void terrain_upkeep_all(terrain_record* t);

// The placeholder of a block: a block_size square checker of check-texel squares at brightness 0..255.
texture_id checker_texture(terrain_record* t, int32_t check, int32_t brightness);

// Creates the low-detail shading textures (paths 2 and 3) from the current bytes.
void ground_low_detail_create(terrain_record* t);
// Creates the placeholder textures of every clip slot and fine block; fine blocks become never drawn.
void ground_placeholders_create(terrain_record* t);
// Deletes the clip-level and fine-block textures and frees the fine-block arrays and stamps.
void ground_placeholders_free(terrain_record* t);

// The block size of the copy path for a wanted one: at most 256, halved (not below 32) until it fits in the window.
int32_t ground_copy_block_fit(int32_t block);

// Composes the block at tile-map cell (x, z) of size cells into the given textures (normal and specular with
// normal maps) on the terrain's ground path. 1 when drawn; 0 when the copy path found its blocks larger than the
// window and made every block anew at the size that fits (the given textures are gone; all blocks are drawn again).
int ground_draw_block(terrain_record* t, texture_id colour, texture_id normal, texture_id specular, int32_t x,
                      int32_t z, int32_t size);

// The GPU layers of a block, drawn into the viewport that ground_begin_block sets up.
void ground_begin_block(terrain_record* t, texture_id texture);
void ground_draw_colour_layer(terrain_record* t, int32_t x, int32_t z, int32_t size);
void ground_draw_normal_layer(terrain_record* t, int32_t x, int32_t z, int32_t size);
void ground_draw_specular_layer(terrain_record* t, int32_t x, int32_t z, int32_t size);
void ground_draw_decals(terrain_record* t, int32_t x, int32_t z, int32_t size, int32_t layer);
// Binds the low-detail texture under grid (gx, gz) and maps texture coordinates -1..1 onto gsize grid cells.
void ground_shading_texmatrix(terrain_record* t, int32_t gx, int32_t gz, int32_t gsize);

// Set once a run when the renderer needs large decals split into smaller quads.
extern int32_t ground_ati_workaround;
