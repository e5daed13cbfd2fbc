// The two ground queries everything leans on: the height at a world position and the normal of the triangle there.
#pragma once
#include <cstdint>

struct terrain_record;

// The ground height at world (x, z); outside the grid the edge heights continue outward.
float terrain_height_at(const terrain_record* t, float x, float z);

// The upward (y >= 0), unnormalised normal of the ground triangle under world (x, z): y is cs^2, x and z are
// -cs times the height change across one cell along x and z.
void terrain_face_normal(const terrain_record* t, float x, float z, float out[3]);

// The height of grid vertex (x, z) with both indices clamped to the grid.
float terrain_vertex_height(const terrain_record* t, int64_t x, int64_t z);
