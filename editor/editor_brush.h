// The terrain brush (raise, lower, smooth, smudge and the gradient paint tools), "Snap", the height samplers of the
// working copy, and the per-tick drags of the timing gate and billboard tools.
#pragma once
#include <cstdint>

#include "editor/editor_state.h"

struct terrain_record;

// An inclusive box of grid vertices.
struct grid_box {
  int64_t x0, z0, x1, z1;
};

// One application of a brush tool along the stroke segment from p0 to q.
struct brush_stroke {
  int32_t tool;            // TOOL_RAISE..TOOL_SMUDGE or TOOL_GRADIENT_LINEAR_PAINT..TOOL_GRADIENT_RADIAL_ADD
  float amount;            // 2^Strength, 1/32..32
  float outer_radius;      // R in map units; vertices at R or farther are left alone
  float inner_radius;      // Ri <= R: full effect inside it
  int32_t sub_mode;        // editor_submode
  float p0x, p0z;          // start of the segment (the line anchor, else q)
  float qx, qz;            // the cursor
  float smudge_x, smudge_z;  // Smudge: unit vector from the cursor back along the drag
  const gradient* shape;   // gradient tools: the selected gradient, null for none (the gradient heights are 0)
};

// Distance in the map plane from (vx, vz) to the segment from p0 to q (to p0 itself when the two meet).
float segment_distance(float vx, float vz, float p0x, float p0z, float qx, float qz);

// The working heights interpolated on the grid of a coarser quadtree level (level N is the grid itself), at grid
// vertex (x, z) or at map point (x, z). Indices are clamped to the grid.
float working_height_at_level(const terrain_record* t, const float* heights, int32_t level, int64_t x, int64_t z);
float terrain_height_sample(const terrain_record* t, const float* heights, int32_t level, float x, float z);

// Writes one height as the tools do: nothing outside the grid or while frozen, else the heights-changed flag,
// the height range widened and the height stored.
void terrain_write_height(terrain_record* t, int64_t x, int64_t z, float value);

// Applies the brush once and returns its box (reshaded, counted as a modification). Targets come from the working
// heights, so the order of the vertices does not matter; a vertex already moved as far by the stroke stays.
grid_box brush_apply(terrain_record* t, const float* working, const brush_stroke& s);
// "Snap": the aligned block under (cx, cz) of the coarsest level whose cells are at least amount wide takes that
// level's surface of the working heights. Returns the reshaded box.
grid_box snap_apply(terrain_record* t, const float* working, float amount, float cx, float cz);

// Smudge's trailing point: when the cursor is a unit or more from it, it moves to one unit behind the cursor on the
// line to its old place, and the result is 1; otherwise nothing moves and the result is 0.
int smudge_trail(float* sx, float* sz, float qx, float qz);

// Timing gate drag of gate i: part 1 moves the centre, part 2 points the crossing direction at the cursor with the
// radius its length (a cursor on the centre keeps the direction, radius 0). Nothing while frozen or for no gate.
void gate_drag(terrain_record* t, int32_t gate, int32_t part, float cx, float cz);

// Billboard trail: a copy of the selected billboard at the cursor when the cursor is at least Spacing x width from
// the one placed last and from every other track billboard; returns the new index, or -1. Both indices must be
// track billboards (not the particles').
int32_t billboard_trail(int32_t selected, int32_t placed, float spacing, float cx, float cz);
