// Tile map painting: a ground class brushed along a stroke segment, each painted square a random variant of the
// class's plain tile and its eight neighbours switched to the transition tiles whose touching corners match.
#pragma once
#include <cstdint>

struct terrain_record;

// The number of leading plain tiles (tile i of class i on all four corners) less one, at least 0: the "Tile"
// slider's maximum.
int32_t tilemap_last_plain_tile(const terrain_record* t);

// Gives the corners of square (x, z) named by the corner bits class c, by storing the first tile whose four corners
// then match; nothing when they already have it, when no tile matches, outside the map or while frozen.
void tile_corner_set(terrain_record* t, int64_t x, int64_t z, int32_t c, int32_t corners);

// Paints class `tile` (the index of its plain tile) on the squares whose centres lie within r of the segment from
// (x0, z0) to (x1, z1), and fixes their neighbours' corners. The box is reshaded first.
void tilemap_paint(terrain_record* t, int32_t tile, float x0, float z0, float x1, float z1, float r);
