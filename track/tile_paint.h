// Painting ground tiles into the tile map, fixing the neighbours up with matching transition tiles.
#pragma once
#include <cstdint>

struct terrain_record;

// Corner bits of a tile code: which corners show the second ground type.
constexpr int32_t CORNER_LOW_X_LOW_Z = 8;
constexpr int32_t CORNER_HIGH_X_LOW_Z = 4;
constexpr int32_t CORNER_LOW_X_HIGH_Z = 2;
constexpr int32_t CORNER_HIGH_X_HIGH_Z = 1;

// The tile at (x, z) with the corners of mask turned to ground b: the first tile whose corners match, stored when
// (x, z) lies in the map. Reading clamps the indices.
void tile_pick_transition(terrain_record* t, int64_t x, int64_t z, int32_t b, int32_t mask);
// Paints tile b at (x, z) and turns the eight neighbours' touching corners to ground b.
void tile_set(terrain_record* t, int64_t x, int64_t z, int32_t b);
