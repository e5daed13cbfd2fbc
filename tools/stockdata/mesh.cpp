// Solids as triangle meshes with normals and picture coordinates, and the ".qm" text writer.
#include "tools/stockdata/mesh.h"

#include <cmath>

#include "base/math_constants.h"
#include "tools/stockdata/det_math.h"
#include "tools/stockdata/stock_output.h"

namespace {

struct vec {
  float x, y, z;
};

vec V(const float a[3]) { return {a[0], a[1], a[2]}; }
vec operator+(vec a, vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
vec operator-(vec a, vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
vec operator*(vec a, float k) { return {a.x * k, a.y * k, a.z * k}; }
float dot(vec a, vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
vec cross(vec a, vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
// A vector of length zero has no direction and becomes straight up, so no division by zero reaches
// the normals.
vec unit(vec a) {
  float l = std::sqrt(dot(a, a));
  return l > 0 ? a * (1 / l) : vec{0, 1, 0};
}

// Adapter from vec to the public array form; returns the new vertex's index within the part.
int32_t add(mesh_part* part, vec p, vec n, float u, float v, const weight_rule& w) {
  float pp[3] = {p.x, p.y, p.z}, nn[3] = {n.x, n.y, n.z};
  return mesh_vertex_add(part, pp, nn, u, v, w);
}

// Two unit vectors perpendicular to d and to each other.
void basis(vec d, vec* e1, vec* e2) {
  // The helper must not be nearly parallel to d, or the cross product would shrink towards zero
  // and lose its direction. Once d is 0.9 or more along x, the y axis is used instead.
  vec helper = std::fabs(d.x) < 0.9f ? vec{1, 0, 0} : vec{0, 1, 0};
  *e1 = unit(cross(d, helper));
  *e2 = unit(cross(d, *e1));
}

float lerp(float a, float b, float t) { return a + (b - a) * t; }

}  // namespace

mesh_part mesh_part_make(float mode, float brightness, float r, float g, float b) {
  mesh_part part;
  part.mode = mode;
  part.brightness = brightness;
  part.r = r;
  part.g = g;
  part.b = b;
  return part;
}

// Appends without looking for an equal vertex, so shapes can repeat a position with another normal
// or picture coordinate. The weights start at zero and stay there when the rule is empty;
// otherwise the rule sees the position as given here, before a later mesh_offset.
int32_t mesh_vertex_add(mesh_part* part, const float p[3], const float n[3], float u, float v,
                        const weight_rule& weights) {
  mesh_vertex x{};
  for (int k = 0; k < 3; ++k) {
    x.p[k] = p[k];
    x.n[k] = n[k];
  }
  x.u = u;
  x.v = v;
  if (weights) weights(p, x.w);
  part->vertices.push_back(x);
  return static_cast<int32_t>(part->vertices.size() - 1);
}

// Makes the winding agree with the vertex normals, so callers may pass the corners in either
// direction. For (0,0,0), (1,0,0), (0,1,0) the face points along +z; if the normals point along
// -z, b and c are swapped. The vertices must already be in the part, with normals pointing to the
// visible side.
void mesh_triangle(mesh_part* part, int32_t a, int32_t b, int32_t c) {
  const mesh_vertex& va = part->vertices[static_cast<size_t>(a)];
  const mesh_vertex& vb = part->vertices[static_cast<size_t>(b)];
  const mesh_vertex& vc = part->vertices[static_cast<size_t>(c)];
  vec face = cross(V(vb.p) - V(va.p), V(vc.p) - V(va.p));
  vec normals = V(va.n) + V(vb.n) + V(vc.n);
  if (dot(face, normals) < 0) std::swap(b, c);
  part->triangles.push_back(a);
  part->triangles.push_back(b);
  part->triangles.push_back(c);
}

// The corners must follow each other around the outline, since the quad is split along the
// diagonal from a to c. Each half settles its own winding.
void mesh_quad(mesh_part* part, int32_t a, int32_t b, int32_t c, int32_t d) {
  mesh_triangle(part, a, b, c);
  mesh_triangle(part, a, c, d);
}

// Each face gets four vertices of its own, 24 in all, because a shared corner could not carry
// three different normals. The whole picture rectangle is repeated on each face.
void mesh_box_axes(mesh_part* part, const float centre[3], const float ax[3], const float ay[3], const float az[3],
                   const float half[3], uv_rect uv, const weight_rule& w) {
  vec c = V(centre);
  vec axes[3] = {V(ax) * half[0], V(ay) * half[1], V(az) * half[2]};
  for (int f = 0; f < 6; ++f) {
    // Face number to axis and side: 3 gives axis 1 and the negative side. The other two axes
    // follow in cyclic order and span the face.
    int k = f / 2;
    float s = f % 2 ? -1.0f : 1.0f;
    vec n = axes[k] * s;
    vec a = axes[(k + 1) % 3], b = axes[(k + 2) % 3];
    vec nu = unit(n);
    int32_t i0 = add(part, c + n - a - b, nu, uv.u0, uv.v1, w);
    int32_t i1 = add(part, c + n + a - b, nu, uv.u1, uv.v1, w);
    int32_t i2 = add(part, c + n + a + b, nu, uv.u1, uv.v0, w);
    int32_t i3 = add(part, c + n - a + b, nu, uv.u0, uv.v0, w);
    mesh_quad(part, i0, i1, i2, i3);
  }
}

void mesh_box(mesh_part* part, const float centre[3], const float half[3], uv_rect uv, const weight_rule& w) {
  const float x[3] = {1, 0, 0}, y[3] = {0, 1, 0}, z[3] = {0, 0, 1};
  mesh_box_axes(part, centre, x, y, z, half, uv, w);
}

// The wall is built as columns of rings + 1 vertices, running from a to b. The caps are added
// afterwards with their own vertices, so that the rim stays a sharp edge. Needs at least one ring
// and one side, as both counts are divisors.
void mesh_tube(mesh_part* part, const float a3[3], const float b3[3], float ra, float rb, int sides, bool caps,
               uv_rect uv, const weight_rule& w, int rings, bool flat_caps) {
  vec a = V(a3), b = V(b3);
  vec d = b - a;
  float length = std::sqrt(dot(d, d));
  // Without a length there is no direction to build on, so the part is left unchanged.
  if (length <= 0) return;
  vec dn = d * (1 / length);
  vec e1, e2;
  basis(dn, &e1, &e2);
  int32_t first = static_cast<int32_t>(part->vertices.size());
  // The last column repeats the position of the first. The seam needs both, one with u0 and one
  // with u1, or the picture would run backwards across the last side.
  for (int i = 0; i <= sides; ++i) {
    float t = static_cast<float>(i) / static_cast<float>(sides);
    float angle = 2 * PI_F * t;
    vec dir = e1 * dm::cos(angle) + e2 * dm::sin(angle);
    // On a cone the normal leans towards the thinner end by the slope of the wall: radii 2 and 1
    // over a length of 1 tilt it by 45 degrees. With equal radii it points straight out.
    vec n = unit(dir + dn * ((ra - rb) / length));
    float u = lerp(uv.u0, uv.u1, t);
    for (int r = 0; r <= rings; ++r) {
      float f = static_cast<float>(r) / static_cast<float>(rings);
      add(part, a + d * f + dir * lerp(ra, rb, f), n, u, lerp(uv.v0, uv.v1, f), w);
    }
  }
  for (int i = 0; i < sides; ++i)
    for (int r = 0; r < rings; ++r) {
      // Each column is rings + 1 vertices long: with 2 rings, side 3 and ring 1 give first + 10,
      // and its neighbour in the next column is first + 13.
      int32_t k = first + i * (rings + 1) + r;
      int32_t next = k + rings + 1;
      mesh_quad(part, k, next, next + 1, k + 1);
    }
  if (!caps) return;
  for (int end = 0; end < 2; ++end) {
    vec centre = end ? b : a;
    float r = end ? rb : ra;
    vec n = end ? dn : dn * -1;
    float um = (uv.u0 + uv.u1) / 2, vm = (uv.v0 + uv.v1) / 2;
    float uh = (uv.u1 - uv.u0) / 2, vh = (uv.v1 - uv.v0) / 2;
    // Flat caps have no centre vertex and are a fan from the first rim corner: 6 triangles for 8
    // sides instead of 8. The centre must be added before the ring's start is read, or the rim
    // indices would be off by one.
    int32_t mid = flat_caps ? -1 : add(part, centre, n, um, vm, w);
    int32_t ring = static_cast<int32_t>(part->vertices.size());
    // No repeated corner is needed here, because the cap takes a round cut-out of the picture,
    // which has no seam; the modulo below closes the circle.
    for (int i = 0; i < sides; ++i) {
      float angle = 2 * PI_F * static_cast<float>(i) / static_cast<float>(sides);
      vec dir = e1 * dm::cos(angle) + e2 * dm::sin(angle);
      add(part, centre + dir * r, n, um + uh * dm::cos(angle), vm + vh * dm::sin(angle), w);
    }
    if (flat_caps)
      for (int i = 1; i + 1 < sides; ++i) mesh_triangle(part, ring, ring + i, ring + i + 1);
    else
      for (int i = 0; i < sides; ++i) mesh_triangle(part, mid, ring + i, ring + (i + 1) % sides);
  }
}

// Rows run from the top pole to the bottom one. Each row repeats its first position at the end for
// the picture's seam, and each pole is a full row of vertices at one point, which lets each slice
// have its own u there.
void mesh_ellipsoid(mesh_part* part, const float centre[3], const float radii[3], int slices, int stacks,
                    uv_rect uv, const weight_rule& w) {
  vec c = V(centre);
  int32_t first = static_cast<int32_t>(part->vertices.size());
  for (int j = 0; j <= stacks; ++j) {
    float t = static_cast<float>(j) / static_cast<float>(stacks);
    float phi = PI_F * (0.5f - t);  // from the top down
    for (int i = 0; i <= slices; ++i) {
      float s = static_cast<float>(i) / static_cast<float>(slices);
      float theta = 2 * PI_F * s;
      vec unit_sphere = {dm::cos(phi) * dm::cos(theta), dm::sin(phi), dm::cos(phi) * dm::sin(theta)};
      vec p = {unit_sphere.x * radii[0], unit_sphere.y * radii[1], unit_sphere.z * radii[2]};
      // Dividing by the radii, not multiplying, gives the true surface normal. With radii 2, 1, 1
      // the point at 45 degrees is (1.41, 0.71), yet its normal leans towards y, as the surface is
      // flatter there. No radius may be zero.
      vec n = unit({unit_sphere.x / radii[0], unit_sphere.y / radii[1], unit_sphere.z / radii[2]});
      add(part, c + p, n, lerp(uv.u0, uv.u1, s), lerp(uv.v0, uv.v1, t), w);
    }
  }
  for (int j = 0; j < stacks; ++j)
    for (int i = 0; i < slices; ++i) {
      int32_t k = first + j * (slices + 1) + i;
      int32_t below = k + slices + 1;
      // At the poles one of the two triangles would have two corners at the same point, so it is
      // left out. Eight slices and four stacks give 48 triangles instead of 64.
      if (j > 0) mesh_triangle(part, k, below, k + 1);
      if (j + 1 < stacks) mesh_triangle(part, k + 1, below, below + 1);
    }
}

// The ring lies in the y-z plane around the origin, with the x axis as its axle. The tube's
// section is an ellipse, radial wide outwards and axial wide along x; both must be nonzero because
// the normals divide by them.
void mesh_torus_x(mesh_part* part, float ring, float radial, float axial, int ring_steps, int tube_steps, uv_rect uv,
                  float u_repeat) {
  int32_t first = static_cast<int32_t>(part->vertices.size());
  for (int i = 0; i <= ring_steps; ++i) {
    float s = static_cast<float>(i) / static_cast<float>(ring_steps);
    float alpha = 2 * PI_F * s;
    vec radial_dir = {0, dm::cos(alpha), dm::sin(alpha)};
    for (int j = 0; j <= tube_steps; ++j) {
      float t = static_cast<float>(j) / static_cast<float>(tube_steps);
      float beta = 2 * PI_F * t;
      vec out = radial_dir * (radial * dm::cos(beta)) + vec{axial * dm::sin(beta), 0, 0};
      vec n = unit(radial_dir * (dm::cos(beta) / radial) + vec{dm::sin(beta) / axial, 0, 0});
      // With u_repeat above 1, u runs past u1, so the picture repeats around the ring only if the
      // texture is sampled with wrapping. No weight rule is passed, so the weights stay zero.
      add(part, radial_dir * ring + out, n, uv.u0 + (uv.u1 - uv.u0) * s * u_repeat, lerp(uv.v0, uv.v1, t), {});
    }
  }
  for (int i = 0; i < ring_steps; ++i)
    for (int j = 0; j < tube_steps; ++j) {
      int32_t k = first + i * (tube_steps + 1) + j;
      int32_t next = k + tube_steps + 1;
      mesh_quad(part, k, next, next + 1, k + 1);
    }
}

// Builds two faces with opposite normals, so the disc can be seen from both sides. An inner radius
// of zero or less gives a solid disc, otherwise a ring with a hole.
void mesh_disc_x(mesh_part* part, float x, float inner, float outer, int steps, uv_rect uv) {
  float um = (uv.u0 + uv.u1) / 2, vm = (uv.v0 + uv.v1) / 2;
  float uh = (uv.u1 - uv.u0) / 2, vh = (uv.v1 - uv.v0) / 2;
  for (int side = 0; side < 2; ++side) {
    vec n = {side ? -1.0f : 1.0f, 0, 0};
    vec offset = n * 0.004f;  // the two faces a hair apart, so neither hides the other
    int32_t first = static_cast<int32_t>(part->vertices.size());
    if (inner <= 0) {
      // Solid: the polygon of the corners, with no centre.
      for (int i = 0; i < steps; ++i) {
        float a = 2 * PI_F * static_cast<float>(i) / static_cast<float>(steps);
        float c = dm::cos(a), s = dm::sin(a);
        add(part, vec{x, outer * c, outer * s} + offset, n, um + uh * c, vm + vh * s, {});
      }
      // A fan from the first corner: steps - 2 triangles for each side.
      for (int i = 1; i + 1 < steps; ++i) mesh_triangle(part, first, first + i, first + i + 1);
      continue;
    }
    for (int i = 0; i <= steps; ++i) {
      float a = 2 * PI_F * static_cast<float>(i) / static_cast<float>(steps);
      float c = dm::cos(a), s = dm::sin(a);
      // Inner and outer vertices alternate, so step i holds indices 2i and 2i + 1. The inner
      // picture coordinates shrink by inner / outer, so the ring shows the matching part of the
      // picture undistorted.
      add(part, vec{x, inner * c, inner * s} + offset, n, um + uh * c * inner / outer, vm + vh * s * inner / outer,
          {});
      add(part, vec{x, outer * c, outer * s} + offset, n, um + uh * c, vm + vh * s, {});
    }
    for (int i = 0; i < steps; ++i)
      mesh_quad(part, first + 2 * i, first + 2 * i + 1, first + 2 * i + 3, first + 2 * i + 2);
  }
}

// The front looks along the cross product of the x and y axes, so swapping those two turns the
// plate round. The half sizes scale the axes as passed in; these are expected to be unit vectors.
void mesh_plate(mesh_part* part, const float centre[3], const float ax3[3], const float ay3[3], float half_x,
                float half_y, float thickness, uv_rect front, uv_rect back, const weight_rule& w, bool edges) {
  vec c = V(centre), ax = V(ax3) * half_x, ay = V(ay3) * half_y;
  vec n = unit(cross(V(ax3), V(ay3)));
  vec t = n * (thickness / 2);
  int32_t f0 = add(part, c + t - ax - ay, n, front.u0, front.v1, w);
  int32_t f1 = add(part, c + t + ax - ay, n, front.u1, front.v1, w);
  int32_t f2 = add(part, c + t + ax + ay, n, front.u1, front.v0, w);
  int32_t f3 = add(part, c + t - ax + ay, n, front.u0, front.v0, w);
  mesh_quad(part, f0, f1, f2, f3);
  vec bn = n * -1;
  // The back's u runs the other way, because left and right change places when the plate is seen
  // from behind; lettering would otherwise appear mirrored.
  int32_t b0 = add(part, c - t - ax - ay, bn, back.u1, back.v1, w);
  int32_t b1 = add(part, c - t + ax - ay, bn, back.u0, back.v1, w);
  int32_t b2 = add(part, c - t + ax + ay, bn, back.u0, back.v0, w);
  int32_t b3 = add(part, c - t - ax + ay, bn, back.u1, back.v0, w);
  mesh_quad(part, b0, b3, b2, b1);
  if (!edges) return;
  // The four edges.
  vec corners[4] = {ax * -1 - ay, ax - ay, ax + ay, ax * -1 + ay};
  // Neighbouring corners share one side, so their average points straight out of it: for the first
  // edge the x parts cancel and -ay remains. The edges take their picture from the back rectangle.
  for (int e = 0; e < 4; ++e) {
    vec p0 = c + corners[e], p1 = c + corners[(e + 1) % 4];
    vec en = unit((corners[e] + corners[(e + 1) % 4]) * 0.5f);
    int32_t i0 = add(part, p0 + t, en, back.u0, back.v0, w);
    int32_t i1 = add(part, p1 + t, en, back.u1, back.v0, w);
    int32_t i2 = add(part, p1 - t, en, back.u1, back.v1, w);
    int32_t i3 = add(part, p0 - t, en, back.u0, back.v1, w);
    mesh_quad(part, i0, i1, i2, i3);
  }
}

// Moves the part so that origin becomes its zero point. Normals are unaffected by a shift, and
// weights already set are not computed again.
void mesh_offset(mesh_part* part, const float origin[3]) {
  for (mesh_vertex& v : part->vertices)
    for (int k = 0; k < 3; ++k) v.p[k] -= origin[k];
}

// Each part is a line with its settings and its vertex and triangle counts, followed by exactly
// that many lines of each. Triangle indices count from zero within their own part, so parts can be
// reordered freely. With zero bones the plain header is written and the vertices carry no weights.
std::string qm_text(const std::vector<mesh_part>& parts, int bones) {
  std::string text = bones ? "QM2\n" + std::to_string(bones) + " rider_skeleton\n" : "QM1\n";
  for (const mesh_part& part : parts) {
    text += fixed(part.mode, 3) + " " + fixed(part.brightness, 3) + " " + fixed(part.r, 3) + " " + fixed(part.g, 3) +
            " " + fixed(part.b, 3) + " " + std::to_string(part.vertices.size()) + " " +
            std::to_string(part.triangles.size() / 3) + "\n";
    for (const mesh_vertex& v : part.vertices) {
      // The picture's v is written upside down: 0.25 becomes 0.75. The shapes above count v from
      // the top row, and only the text uses the opposite direction.
      text += fixed3(v.p, 5) + " " + fixed3(v.n, 5) + " " + fixed(v.u, 5) + " " + fixed(1.0 - v.v, 5);
      for (int k = 0; k < bones; ++k) text += " " + fixed(v.w[k], 4);
      text += "\n";
    }
    for (size_t i = 0; i < part.triangles.size(); i += 3)
      text += std::to_string(part.triangles[i]) + " " + std::to_string(part.triangles[i + 1]) + " " +
              std::to_string(part.triangles[i + 2]) + "\n";
  }
  return text;
}
