// Height and face-normal queries over the triangulated height grid.
#include "terrain/terrain_height.h"

#include <cmath>

#include "platform/quav_check.h"
#include "terrain/terrain.h"

float terrain_vertex_height(const terrain_record* t, int64_t x, int64_t z) {
  QUAV_CHECK(t && t->heights && t->grid_side >= 1);
  int64_t last = t->grid_side - 1;
  x = x < 0 ? 0 : x > last ? last : x;
  z = z < 0 ? 0 : z > last ? last : z;
  return t->heights[z * t->grid_side + x];
}

namespace {

// Grid coordinates far outside the grid are pulled in to where floor() still fits an integer; the heights
// there are the edge heights all the same. NaN goes to the lower bound.
float grid_coordinate(float world, float inverse_cell) {
  float f = world * inverse_cell;
  if (!(f >= -1.0e7f)) return -1.0e7f;
  if (f > 1.0e7f) return 1.0e7f;
  return f;
}

// The triangle under a grid position: corners in the order the height rule names them, each corner the
// unclamped vertex index; weights (a, b) so that h = H(c0) + a * (H(c1) - H(c0)) + b * (H(c2) - H(c0)).
struct ground_triangle {
  int64_t x[3], z[3];
  float a, b;
};

ground_triangle triangle_at(float fx, float fz) {
  float ffx = std::floor(fx), ffz = std::floor(fz);
  int64_t ix = int64_t(ffx), iz = int64_t(ffz);
  float u = fx - ffx, v = fz - ffz;
  ground_triangle tri;
  if ((ix + iz) & 1) {
    if (u + v <= 1.0f)
      tri = {{ix, ix + 1, ix}, {iz, iz, iz + 1}, u, v};
    else
      tri = {{ix + 1, ix, ix + 1}, {iz + 1, iz + 1, iz}, 1.0f - u, 1.0f - v};
  } else {
    if (v <= u)
      tri = {{ix + 1, ix, ix + 1}, {iz, iz, iz + 1}, 1.0f - u, v};
    else
      tri = {{ix, ix + 1, ix}, {iz + 1, iz + 1, iz}, u, 1.0f - v};
  }
  return tri;
}

}  // namespace

float terrain_height_at(const terrain_record* t, float x, float z) {
  QUAV_CHECK(t && t->heights && t->cell_size > 0.0f);
  float inverse = 1.0f / t->cell_size;
  ground_triangle tri = triangle_at(grid_coordinate(x, inverse), grid_coordinate(z, inverse));
  float h0 = terrain_vertex_height(t, tri.x[0], tri.z[0]);
  float h1 = terrain_vertex_height(t, tri.x[1], tri.z[1]);
  float h2 = terrain_vertex_height(t, tri.x[2], tri.z[2]);
  return h0 + tri.a * (h1 - h0) + tri.b * (h2 - h0);
}

void terrain_face_normal(const terrain_record* t, float x, float z, float out[3]) {
  QUAV_CHECK(t && t->heights && out);
  float cs = t->cell_size;
  float inverse = 1.0f / cs;
  ground_triangle tri = triangle_at(grid_coordinate(x, inverse), grid_coordinate(z, inverse));
  float p[3][3];
  for (int i = 0; i < 3; ++i) {
    p[i][0] = float(tri.x[i]) * cs;
    p[i][1] = terrain_vertex_height(t, tri.x[i], tri.z[i]);
    p[i][2] = float(tri.z[i]) * cs;
  }
  float e1[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
  float e2[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
  out[0] = e1[1] * e2[2] - e1[2] * e2[1];
  out[1] = e1[2] * e2[0] - e1[0] * e2[2];
  out[2] = e1[0] * e2[1] - e1[1] * e2[0];
  if (out[1] < 0.0f) {
    out[0] = -out[0];
    out[1] = -out[1];
    out[2] = -out[2];
  }
}
