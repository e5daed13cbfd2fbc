// Writing one model part as a ray-tracer "mesh2" block.
#pragma once
#include "graphics/model.h"

struct stream;

// Writes the part's current positions, normals, texture coordinates and triangles as one "mesh2" block. Numbers
// are written the same whatever the locale. A part without vertices is skipped (nothing written). 1 when every
// write succeeded (or nothing was to be written), 0 at the first failed write, which is logged.
int mesh_write_pov(const mesh_part* part, stream* s);
