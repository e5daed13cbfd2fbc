// Geometric contact tests of wheels (tori) and spheres against triangles, and the walk over terrain triangles.
#pragma once
#include <cstdint>

#include "base/vec3.h"

// One contact: depth > 0 when the two overlap; normal points from the ground feature toward the wheel or sphere.
struct contact_result {
  float depth;   // <= 0: no contact, point and normal mean nothing
  vec3 point;
  vec3 normal;   // unit length unless a test says otherwise
};

// The lesser and the greater of two numbers, a NaN giving way to the other as in std::fmin and std::fmax, without
// their library calls.
inline float least_of(float a, float b) { return (a < b || b != b) ? a : b; }
inline float greatest_of(float a, float b) { return (a > b || b != b) ? a : b; }

vec3 circle_nearest_point(vec3 centre, vec3 axis, float radius, vec3 p);
vec3 ring_point_offset(vec3 centre, vec3 axis, float radius, vec3 p, vec3 direction, float x);
float point_plane_distance(vec3 plane_point, vec3 plane_normal, vec3 p);
// 0 and x = p when direction is parallel to the plane, else 1.
int line_plane_intersect(vec3 p, vec3 direction, vec3 plane_point, vec3 plane_normal, vec3* x);

// Wheel (centre w, unit axle a, wheel radius r_wheel, tube radius r_tube) against one triangle.
// The normal may come back unnormalised.
contact_result torus_triangle_contact(vec3 w, vec3 a, float r_wheel, float r_tube, const vec3 tri[3]);
// The same where it can come out deeper than floor (>= 0); elsewhere it may give depth 0 instead: the deepest of
// many triangles, kept when strictly deeper than the deepest before, is the same.
contact_result torus_triangle_contact_over(vec3 w, vec3 a, float r_wheel, float r_tube, const vec3 tri[3],
                                           float floor);
// The same without the edge-and-corner stage: depth 0 where that stage would run.
contact_result torus_triangle_probe(vec3 w, vec3 a, float r_wheel, float r_tube, const vec3 tri[3]);
// Nearest approach of the ring to the triangle's edges and corners; depth holds the distance.
contact_result torus_edge_contact(vec3 w, vec3 a, float r_wheel, float r_tube, const vec3 tri[3], vec3 n);
contact_result sphere_triangle_contact(vec3 s, float radius, const vec3 tri[3]);

// Squared distance from p to the axis-aligned box around the triangle: no point of the triangle is nearer.
float triangle_box_distance_sq(const vec3 tri[3], vec3 p);

// A square height grid: vertex (i, j) at (i * cell, heights[j * side + i], j * cell), indices clamped to the grid.
struct height_grid {
  const float* heights;  // side * side values, row-major by z
  int32_t side;          // vertices per side, >= 2
  float cell;            // world distance between neighbouring vertices, > 0
};

enum contact_scan_order {
  CONTACT_SCAN_DEEPEST,     // every triangle; the strictly deepest wins
  CONTACT_SCAN_CENTRE_OUT,  // from the middle outward; the first contact ends the scan
};

typedef contact_result (*triangle_test)(const void* context, const vec3 tri[3]);

// The corners of cell (i, j): vertex (i, j) at (i * cell, height, j * cell), its height from the vertex with both
// indices clamped to the grid.
struct cell_corners {
  float x0, x1, z0, z1;  // the cell's sides, at i and i + 1, j and j + 1
  float h[4];            // heights at (i, j), (i + 1, j), (i, j + 1), (i + 1, j + 1)
};
cell_corners corners_of(const height_grid& g, int64_t i, int64_t j);
// The two triangles of cell (i, j) from its corners, as cell_triangles gives them.
void corner_triangles(const cell_corners& c, int64_t i, int64_t j, vec3 first[3], vec3 second[3]);

// The two triangles of cell (i, j) as the walk below visits them (heights from the grid's edge beyond it).
void cell_triangles(const height_grid& g, int64_t i, int64_t j, vec3 first[3], vec3 second[3]);
// The cells [i0, i1) x [j0, j1) under a footprint (centre x, z and extent); false when it is not finite or lies too
// far out to scan.
bool footprint_cells(const height_grid& grid, float x, float z, float extent, int64_t* i0, int64_t* i1, int64_t* j0,
                     int64_t* j1);
// The index along one axis of the cell holding coordinate p, clamped into [lo, hi) (hi > lo).
int64_t footprint_index(const height_grid& grid, float p, int64_t lo, int64_t hi);
// The cell of the footprint (as below) that holds point (px, pz), clamped into the footprint; false for a
// non-finite footprint, which holds none.
bool footprint_cell(const height_grid& grid, float x, float z, float extent, float px, float pz, int64_t* i,
                    int64_t* j);

// Runs test over the triangles under the footprint (centre x, z and extent); the kept contact's normal
// is turned to point upward and normalised (upward_contact_normal). Non-finite footprints give no contact.
contact_result terrain_footprint_contact(const height_grid& grid, float x, float z, float extent,
                                         contact_scan_order order, triangle_test test, const void* context);
// A kept contact's normal turned to point upward (a downward one laid flat, or straight up when it is nearly
// vertical) and normalised.
vec3 upward_contact_normal(vec3 n);

// The squared distance from p to the box around a cell's four corners, which no point of its two triangles is
// nearer; *top gets the highest corner. Both are NaN when a corner height is not a number.
float cell_box_distance_sq(const cell_corners& c, vec3 p, float* top);
