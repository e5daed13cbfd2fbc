// Composing ground texture blocks on the CPU: tile pictures, decals and doubled shading in fixed point.
#pragma once
#include <cstdint>

#include "terrain/tile_defs.h"

struct terrain_record;

// Row operations over n destination RGB pixels. Picture coordinates (u, v) and their steps are 16.16 fixed
// point in texels of an RGBA picture of w x h texels. Each comes in the plain integer form and the packed
// form (16-bit lanes, b * 257 widening, high halves of products, saturating sums); the two can differ in the
// lowest bit of a channel. The unsuffixed ones choose the packed form when cpu_mmx is set.
void raster_nearest_blend_row(uint8_t* dst, int32_t n, const uint8_t* picture, int32_t w, int32_t h, int64_t u,
                              int64_t v, int64_t du, int64_t dv);
void raster_bilinear_blend_row_plain(uint8_t* dst, int32_t n, const uint8_t* picture, int32_t w, int32_t h,
                                     int64_t u, int64_t v, int64_t du, int64_t dv);
void raster_bilinear_blend_row_packed(uint8_t* dst, int32_t n, const uint8_t* picture, int32_t w, int32_t h,
                                      int64_t u, int64_t v, int64_t du, int64_t dv);
void raster_bilinear_blend_row(uint8_t* dst, int32_t n, const uint8_t* picture, int32_t w, int32_t h, int64_t u,
                               int64_t v, int64_t du, int64_t dv);
void raster_nearest_blend_row_plain(uint8_t* dst, int32_t n, const uint8_t* picture, int32_t w, int32_t h,
                                    int64_t u, int64_t v, int64_t du, int64_t dv);
void raster_nearest_blend_row_packed(uint8_t* dst, int32_t n, const uint8_t* picture, int32_t w, int32_t h,
                                     int64_t u, int64_t v, int64_t du, int64_t dv);

// Multiplies n RGB pixels by twice the shading (3 bytes per vertex, grid_side per row) sampled bilinearly at
// the 16.16 grid position (gu, gv), stepping (dgu, dgv) per pixel.
void raster_shade_row(uint8_t* dst, int32_t n, const uint8_t* shading, int32_t grid_side, int64_t gu, int64_t gv,
                      int64_t dgu, int64_t dgv);
void raster_shade_row_plain(uint8_t* dst, int32_t n, const uint8_t* shading, int32_t grid_side, int64_t gu,
                            int64_t gv, int64_t dgu, int64_t dgv);
void raster_shade_row_packed(uint8_t* dst, int32_t n, const uint8_t* shading, int32_t grid_side, int64_t gu,
                             int64_t gv, int64_t dgu, int64_t dgv);

// Rasters the convex quadrilateral corners[4] (pixels, any order around) of an RGBA picture into the
// block_side x block_side RGB destination with alpha blending. The picture coordinate of pixel centre p is
// (p - origin) . (step_x, step_y) per texel component; bilinear when the picture is magnified.
void ground_raster_triangle(uint8_t* dst, int32_t block_side, const uint8_t* picture, int32_t w, int32_t h,
                            const float corners[4][2], const float origin[2], const float step_x[2],
                            const float step_y[2]);

// Composes the block at tile-map cell (x, z) of size cells into the first block_size^2 * 3 bytes of the
// raster buffer: tiles, decals, shading.
void ground_compose_block_cpu(terrain_record* t, int32_t x, int32_t z, int32_t size);

// Composes the block and uploads it with its mip levels (ground mipmaps on) into texture.
void ground_render_block_cpu(terrain_record* t, texture_id texture, int32_t x, int32_t z, int32_t size);

// The level-th mip level of an RGBA chain of w x h: its first texel; w and h become its size.
const uint8_t* rgba_mip_level(const uint8_t* chain, int32_t* w, int32_t* h, int32_t level);
