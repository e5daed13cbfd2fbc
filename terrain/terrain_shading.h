// Baked lighting of the grid vertices, the normal map of the shader path, and the staleness they cause.
#pragma once
#include <cstdint>

struct terrain_record;

// Unit normal at grid vertex (x, z): the mean of the eight ring triangles' unit normals.
void terrain_vertex_normal(const terrain_record* t, int64_t x, int64_t z, float out[3]);

// Recomputes shading (and the normal map) of the inclusive vertex box, clamped to the grid, then flags what
// shows it as stale.
void terrain_reshade_rect(terrain_record* t, int64_t x0, int64_t z0, int64_t x1, int64_t z1);

// Flags stale the ground textures that show the vertices of the inclusive box; nothing is redrawn here.
void terrain_shading_upload(terrain_record* t, int64_t x0, int64_t z0, int64_t x1, int64_t z1);

// Writes the normal-map bytes of every vertex from its normal and shadow (normal maps on).
void terrain_normal_map_fill(terrain_record* t);

// The shading bytes of one vertex for a unit normal and a shadow byte, from the track lighting.
void terrain_shade_bytes(const float normal[3], uint8_t shadow, uint8_t out[3]);
