// Building model parts from simple solids, and writing them as ".qm" text (rigid "QM1" or skinned "QM2").
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

constexpr int MESH_MAX_BONES = 9;

struct mesh_vertex {
  float p[3];                  // position, feet
  float n[3];                  // unit normal, pointing out of the solid
  float u, v;                  // picture coordinates: u from the left, v from the top (0..1)
  float w[MESH_MAX_BONES];     // bone weights (skinned parts), summing to 1
};

struct mesh_part {
  float mode;        // 0 or more: lit with that specular exponent; -1 reflective; -2 self-lit
  float brightness;  // 1 for lit parts
  float r, g, b;     // specular (lit) or reflection (reflective) colour
  std::vector<mesh_vertex> vertices;
  std::vector<int32_t> triangles;  // three vertex indices each, counter-clockwise seen from outside
};

// A rectangle of the picture: u0..u1 from the left, v0..v1 from the top, as fractions.
struct uv_rect {
  float u0, v0, u1, v1;
};

// Sets a vertex's weights from its position; parts of rigid models have none.
using weight_rule = std::function<void(const float p[3], float w[MESH_MAX_BONES])>;

mesh_part mesh_part_make(float mode, float brightness, float r, float g, float b);

// Appends a vertex and returns its index; the weight rule (when given) fills its weights.
int32_t mesh_vertex_add(mesh_part* part, const float p[3], const float n[3], float u, float v,
                        const weight_rule& weights);

// Appends a triangle, turning it so that its face points the way its vertex normals do.
void mesh_triangle(mesh_part* part, int32_t a, int32_t b, int32_t c);
void mesh_quad(mesh_part* part, int32_t a, int32_t b, int32_t c, int32_t d);  // a b c d around the rim

// Solids. Every one maps the given picture rectangle over its surface.
// A box with edges along the axes: centre and half sizes.
void mesh_box(mesh_part* part, const float centre[3], const float half[3], uv_rect uv, const weight_rule& w = {});
// A box with edges along the given unit axes (ax, ay, az must be perpendicular).
void mesh_box_axes(mesh_part* part, const float centre[3], const float ax[3], const float ay[3], const float az[3],
                   const float half[3], uv_rect uv, const weight_rule& w = {});
// A tube from a to b, radius ra at a and rb at b, with `sides` facets and `rings` sections along its length (more
// let a skinned tube bend smoothly); capped ends when caps is set, each cap a fan about its centre or, flat_caps,
// the polygon of its corners (sides - 2 triangles).
void mesh_tube(mesh_part* part, const float a[3], const float b[3], float ra, float rb, int sides, bool caps,
               uv_rect uv, const weight_rule& w = {}, int rings = 1, bool flat_caps = false);
// An ellipsoid about the centre with radii along x, y and z.
void mesh_ellipsoid(mesh_part* part, const float centre[3], const float radii[3], int slices, int stacks,
                    uv_rect uv, const weight_rule& w = {});
// A torus about the x axis through the origin: the tube's centre circle of radius `ring`, the tube's section an
// ellipse of semi-axes `radial` (outwards) and `axial` (along x); u runs around the ring (repeated `u_repeat`
// times), v around the tube.
void mesh_torus_x(mesh_part* part, float ring, float radial, float axial, int ring_steps, int tube_steps, uv_rect uv,
                  float u_repeat);
// A flat ring in the plane x = const facing both ways; with an inner radius of 0 (or less) a solid disc, each face
// the polygon of its `steps` corners.
void mesh_disc_x(mesh_part* part, float x, float inner, float outer, int steps, uv_rect uv);
// A flat plate of the given thickness: centre, two unit in-plane axes, half extents along them; the face on the
// side of ax x ay shows the whole rectangle `front`, the back and edges show `back`. Without edges only the two
// faces are made (for plates seen from so far that their edges are thinner than a pixel).
void mesh_plate(mesh_part* part, const float centre[3], const float ax[3], const float ay[3], float half_x,
                float half_y, float thickness, uv_rect front, uv_rect back, const weight_rule& w = {},
                bool edges = true);

// Moves every vertex of the part by minus `origin` (from build-pose coordinates into a body's).
void mesh_offset(mesh_part* part, const float origin[3]);

// The ".qm" text of a model: "QM1" when bones is 0, else "QM2" with that many weights a vertex.
std::string qm_text(const std::vector<mesh_part>& parts, int bones);
