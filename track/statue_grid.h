// The coarse 8 x 8 grid of statue indices that finds the statues near a rider, and the rider's collision with them.
#pragma once
#include <cstdint>

#include "platform/growable_array.h"

struct bike_record;

constexpr int32_t STATUE_GRID_SIDE = 8;
constexpr float STATUE_SEARCH_RANGE = 6.0f;  // a rider meets the statues of the cells within this of its frame

// Cells [row][column] (row from z, column from x), each ascending 32-bit statue indices of the statues with a
// shape that reach into the cell. The eight cells span the middle three quarters of the terrain.
extern growable_array statue_grid[STATUE_GRID_SIDE][STATUE_GRID_SIDE];

// Creates the 64 cells empty (capacity 16); frees their storage leaving each empty.
void statue_grid_create();
void statue_grid_free();

// The cell, 0..7, of a world coordinate over the current terrain.
int32_t statue_grid_cell(float p);

// Adds statue i (with a shape of bounding radius r) to every cell its square of half side r touches.
void statue_grid_insert(int32_t i);
// Empties every cell, keeping its storage, and inserts every statue in index order.
void statue_grid_rebuild();

// The statues listed in the cells within range of (x, z), ascending without repeats: a cell's own list, or one
// merged into one of the two scratch lists (growable arrays of 32-bit indices).
const growable_array* statue_grid_near(float x, float z, float range, growable_array scratch[2]);

