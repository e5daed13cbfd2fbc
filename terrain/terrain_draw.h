// Drawing the terrain for one viewer: choosing the refined quadtree nodes and drawing the rest as triangle fans.
#pragma once
#include <cstdint>

struct terrain_record;

// Draws the terrain for the view position and direction in the record; leaves texturing off and texture unit
// 0 active, and raises the frame stamp.
void terrain_draw(terrain_record* t);

// The recursive drawing of node (column j, row k) of a level.
void terrain_draw_node(terrain_record* t, int32_t level, int32_t j, int32_t k);

// Binds the ground texture(s) of a node for a texture level (0..5 a clip level, 6 the fine blocks).
void terrain_bind_tile(terrain_record* t, int32_t level, int32_t j, int32_t k, int32_t texture_level);

// One fan of a node around its centre: count ring positions from ring_start, in immediate mode or through the
// vertex arrays.
void terrain_fan_immediate(terrain_record* t, int32_t level, int32_t j, int32_t k, int32_t ring_start,
                           int32_t count, int32_t texture_level);
void terrain_fan_arrays(terrain_record* t, int32_t level, int32_t j, int32_t k, int32_t ring_start, int32_t count,
                        int32_t texture_level);

// The texture level a node at that level is drawn with: the finest ready clip level that holds it, else 6.
int32_t terrain_texture_level(const terrain_record* t, int32_t level, int32_t j, int32_t k);

// Debugging walk over the refinement of the last drawing: 1 (after logging "Found a crack!" once a run) when
// a node drawn whole borders a refined node of its children's level, else 0.
int terrain_check_cracks(const terrain_record* t);

// The detail bit of a node.
bool terrain_node_refined(const terrain_record* t, int32_t level, int64_t j, int64_t k);
