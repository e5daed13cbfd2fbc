// Wheel and sphere contacts against triangles, and the terrain triangles under a footprint.
#include "bike/contact_geometry.h"

#include <cmath>
#include <initializer_list>

namespace {

constexpr float two_pow_minus_20 = 9.5367431640625e-07f;
constexpr float two_pow_minus_10 = 0.0009765625f;
constexpr vec3 up = {0, 1, 0};

[[gnu::always_inline]] inline vec3 remove_along(vec3 v, vec3 n) {
  float nn = vec3_dot(n, n);
  return nn > 0 ? v - n * (vec3_dot(v, n) / nn) : v;
}

struct triangle_frame {
  vec3 n;     // (V1 - V0) x (V2 - V0), not normalised
  vec3 m[3];  // outward edge normals Ei x n
  vec3 e[3];  // edge directions
};

[[gnu::always_inline]] inline triangle_frame frame_of(const vec3 tri[3]) {
  triangle_frame f;
  f.n = vec3_cross(tri[1] - tri[0], tri[2] - tri[0]);
  for (int i = 0; i < 3; ++i) {
    f.e[i] = tri[(i + 1) % 3] - tri[i];
    f.m[i] = vec3_cross(f.e[i], f.n);
  }
  return f;
}

[[gnu::always_inline]] inline bool inside_prism(const triangle_frame& f, const vec3 tri[3], vec3 x) {
  for (int i = 0; i < 3; ++i)
    if (vec3_dot(x - tri[i], f.m[i]) > 0) return false;
  return true;
}

// Inside the triangle seen from straight above.
[[gnu::always_inline]] inline bool inside_from_above(const triangle_frame& f, const vec3 tri[3], vec3 x) {
  for (int i = 0; i < 3; ++i)
    if (vec3_dot(x - tri[i], vec3_cross(f.e[i], up)) > 0) return false;
  return true;
}

// The point of the ring (centre, unit or any-length axis, radius) nearest p; see circle_nearest_point.
[[gnu::always_inline]] inline vec3 ring_nearest_point(vec3 centre, vec3 axis, float radius, vec3 p) {
  vec3 v = remove_along(p - centre, axis);
  float tolerance = radius * 1e-6f;
  for (int k = 0; tolerance > vec3_length_sq(v) && k < 8; ++k) {
    vec3 candidate = {(k & 1) ? radius : 0, (k & 2) ? radius : 0, (k & 4) ? radius : 0};
    v = remove_along(candidate, axis);
  }
  float len = vec3_length(v);
  if (!(len > 0)) return centre;
  return centre + v * (radius / len);
}

// Any unit direction perpendicular to a.
vec3 any_perpendicular(vec3 a) {
  vec3 v = remove_along(std::fabs(a.x) < 0.9f ? vec3{1, 0, 0} : vec3{0, 0, 1}, a);
  return vec3_normalize(v);
}

// Newton refinement of the ring-edge stationary condition F(t) = R^2 g(t)^2 - p(t)^2 h(t).
struct edge_polynomial {
  double r2, g1, g0, p1, p0, h2, h1, h0;
  double f(double t) const {
    double g = g1 * t + g0, p = p1 * t + p0, h = (h2 * t + h1) * t + h0;
    return r2 * g * g - p * p * h;
  }
  double df(double t) const {
    double g = g1 * t + g0, p = p1 * t + p0, h = (h2 * t + h1) * t + h0, dh = 2 * h2 * t + h1;
    return 2 * r2 * g * g1 - 2 * p * p1 * h - p * p * dh;
  }
};

double newton_refine(const edge_polynomial& poly, double t) {
  constexpr double tiny = 1.0 / 1073741824.0;  // 2^-30
  double value = poly.f(t);
  for (int accepted = 0; accepted < 4; ++accepted) {
    double slope = poly.df(t);
    if (std::fabs(slope) < tiny) break;
    double next = t - value / slope;
    double next_value = poly.f(next);
    if (!(std::fabs(next_value) <= std::fabs(value))) break;
    t = next;
    value = next_value;
  }
  return t;
}

// The squared distance from the origin to the triangle (corners given from the origin): its nearest point by the
// region of the triangle's plane the origin's foot falls in.
[[gnu::always_inline]] inline float triangle_origin_distance_sq(vec3 p0, vec3 p1, vec3 p2) {
  const vec3 e1 = p1 - p0, e2 = p2 - p0, o = -p0;
  const float d1 = vec3_dot(e1, o), d2 = vec3_dot(e2, o);
  if (d1 <= 0 && d2 <= 0) return vec3_length_sq(p0);
  const vec3 o1 = -p1;
  const float d3 = vec3_dot(e1, o1), d4 = vec3_dot(e2, o1);
  if (d3 >= 0 && d4 <= d3) return vec3_length_sq(p1);
  const float vc = d1 * d4 - d3 * d2;
  if (vc <= 0 && d1 >= 0 && d3 <= 0) return vec3_length_sq(p0 + e1 * (d1 / (d1 - d3)));
  const vec3 o2 = -p2;
  const float d5 = vec3_dot(e1, o2), d6 = vec3_dot(e2, o2);
  if (d6 >= 0 && d5 <= d6) return vec3_length_sq(p2);
  const float vb = d5 * d2 - d1 * d6;
  if (vb <= 0 && d2 >= 0 && d6 <= 0) return vec3_length_sq(p0 + e2 * (d2 / (d2 - d6)));
  const float va = d3 * d6 - d5 * d4;
  if (va <= 0 && d4 - d3 >= 0 && d5 - d6 >= 0) return vec3_length_sq(p1 + (p2 - p1) * ((d4 - d3) / ((d4 - d3) + (d5 - d6))));
  const float denominator = 1 / (va + vb + vc);
  return vec3_length_sq(p0 + e1 * (vb * denominator) + e2 * (vc * denominator));
}

// A margin that keeps single-precision rounding from deciding a bound of the ring (centre w, radius rw).
float rounding_margin(vec3 w, float rw) {
  const float extent = greatest_of(std::fabs(w.x), greatest_of(std::fabs(w.y), std::fabs(w.z))) + rw;
  return 1.0e-3f + 4.0e-6f * extent;
}

// A margin past the rounding of the distances the edge stage measures about a ring (centre w, radius rw): each of its
// points is rounded by half a unit in the last place of single precision at most, some eight such units of the
// ring's greatest coordinate lie within, and the constant holds the rounding of the lengths about the ring.
float measure_margin(vec3 w, float rw) {
  const float extent = greatest_of(std::fabs(w.x), greatest_of(std::fabs(w.y), std::fabs(w.z))) + rw;
  return 2.5e-4f + 1.0e-6f * extent;
}

// The patch of a triangle's plane that the disc of a ring lying wholly above it can come within reach of: every such
// point lies within radius of foot (both in the plane). radius < 0: no patch found (the test below passes nothing).
struct plane_patch {
  vec3 foot;
  float radius;
};

contact_result edge_contact_within(vec3 w, vec3 a, float r_wheel, float r_tube, const vec3 tri[3], vec3 n, float reach,
                                   const plane_patch& patch);

// The disc of a ring (radius rw, axle a) lying wholly above a plane of normal n (nn = |n|^2), its point nearest the
// plane q at a height over it of no less than low (> -reach): the points of the plane within reach of the disc. A
// disc point within reach lies less than (reach - low) / sin(b) from q's edge of the disc along it (b the angle
// between axle and normal), so within sqrt(2 rw that) of q; and the plane point less than
// sqrt(reach^2 - max(0, low)^2) beside it. The margin widens the patch past the rounding of the foot and of the
// distances measured to it.
plane_patch patch_within(vec3 a, float rw, vec3 n, float nn, vec3 q, float above, float low, float reach,
                         float margin) {
  plane_patch patch{q, -1};
  const float aa = vec3_dot(a, a);
  if (!(aa > 0)) return patch;
  const float sine = vec3_length(vec3_cross(n, a)) / (std::sqrt(nn) * std::sqrt(aa));
  if (!(sine >= 0.25f)) return patch;  // a disc nearly flat over the plane: no small patch
  const float spread = (reach - low) / (sine * 0.999f);
  const float flat = low > 0 ? low : 0;
  patch.foot = q - n * (above / nn);
  patch.radius = std::sqrt(reach * reach - flat * flat) + std::sqrt(2 * rw * spread) + margin;
  return patch;
}

// Whether no point of the segment p0 + t e (0 <= t <= 1) lies within the patch; false when not sure.
[[gnu::always_inline]] inline bool segment_beyond_patch(const plane_patch& patch, vec3 p0, vec3 e) {
  if (!(patch.radius >= 0)) return false;
  const vec3 c = patch.foot - p0;
  const float ee = vec3_dot(e, e);
  float t = ee > 0 ? vec3_dot(c, e) / ee : 0;
  t = t > 0 ? (t < 1 ? t : 1) : 0;
  return vec3_length_sq(c - e * t) > patch.radius * patch.radius;
}

// No point of the triangle comes nearer the disc of the ring (centre w, axle a, radius rw) than this: the triangle's
// least offset along the axle when it lies wholly to one side of the disc's plane, and its distance from the centre
// less the radius; less a margin that keeps single-precision rounding from deciding.
float disc_distance_floor(vec3 w, vec3 a, float rw, const vec3 tri[3]) {
  const float length = vec3_length(a);
  if (!(length > 0)) return 0;
  float side[3];
  for (int i = 0; i < 3; ++i) side[i] = vec3_dot(tri[i] - w, a) / length;
  float axial = 0;
  if (side[0] > 0 && side[1] > 0 && side[2] > 0) axial = least_of(side[0], least_of(side[1], side[2]));
  if (side[0] < 0 && side[1] < 0 && side[2] < 0) axial = -greatest_of(side[0], greatest_of(side[1], side[2]));
  float near_sq = triangle_origin_distance_sq(tri[0] - w, tri[1] - w, tri[2] - w);
  if (!std::isfinite(near_sq)) near_sq = triangle_box_distance_sq(tri, w);  // a sliver: the box is nearer still
  const float ball = std::sqrt(near_sq) - rw;
  return greatest_of(axial, ball) - rounding_margin(w, rw);
}

// floor: the edge-and-corner stage is left out (depth 0) where it cannot come out deeper than floor; -infinity for
// never.
contact_result torus_against(vec3 w, vec3 a, float rw, float rt, const vec3 tri[3], bool edge_stage, float floor) {
  if (!vec3_finite(w) || !vec3_finite(a)) return contact_result{0, w, up};
  if (floor > 0 && edge_stage) {
    // Seen from a centre above the triangle's corners and farther than the wheel radius from it (beyond the reach
    // of the sunk cases), no stage comes out deeper than the tube and wheel radii less that distance.
    const float margin = rounding_margin(w, rw);
    const float top = greatest_of(tri[0].y, greatest_of(tri[1].y, tri[2].y));
    if (w.y > top + margin) {
      const float near_sq = triangle_origin_distance_sq(tri[0] - w, tri[1] - w, tri[2] - w);
      if (near_sq > (rw + margin) * (rw + margin) && rw + rt - std::sqrt(near_sq) + margin < floor)
        return contact_result{0, w, up};
    }
  }
  triangle_frame f = frame_of(tri);
  vec3 d = vec3_cross(vec3_cross(f.n, a), a);
  if (vec3_dot(d, f.n) > 0) d = -d;
  d = vec3_length_sq(d) > 0 ? vec3_normalize(d) : any_perpendicular(a);
  vec3 q_plus = w + d * rw, q_minus = w - d * rw;
  float above_plus = vec3_dot(q_plus - tri[0], f.n);
  float above_minus = vec3_dot(q_minus - tri[0], f.n);
  contact_result c{0, q_plus, up};

  if (above_plus > 0) {
    if (inside_prism(f, tri, q_plus)) {
      vec3 dropped = q_plus - f.n * (above_plus / vec3_dot(f.n, f.n));
      c.normal = vec3_normalize(f.n);
      c.point = ring_nearest_point(w, a, rw, dropped) - c.normal * rt;
      c.depth = rt - vec3_length(dropped - q_plus);
      return c;
    }
  } else if (above_minus > 0) {
    vec3 x;
    line_plane_intersect(w, d, tri[0], f.n, &x);
    if (inside_prism(f, tri, x)) {
      c.normal = vec3_normalize(f.n);
      c.depth = rt + point_plane_distance(tri[0], f.n, q_plus);
      c.point = ring_nearest_point(w, a, rw, q_plus) - c.normal * rt;
      return c;
    }
    bool behind[3];
    for (int i = 0; i < 3; ++i) behind[i] = vec3_dot(tri[i] - w, a) <= 0;
    for (int i = 0; i < 3; ++i) {
      if (vec3_dot(x - tri[i], f.m[i]) <= 0 || behind[i] == behind[(i + 1) % 3]) continue;
      vec3 y;
      line_plane_intersect(tri[i], f.e[i], w, a, &y);
      if (vec3_length_sq(y - w) >= rw * rw) continue;
      vec3 t = vec3_cross(y - w, a);
      if (vec3_dot(t, f.n) < 0) t = -t;
      c.normal = vec3_normalize(vec3_cross(f.e[i], t));
      c.point = ring_nearest_point(w, a, rw, y) - c.normal * rt;
      c.depth = rt - two_pow_minus_20;
      return c;
    }
  } else if (inside_from_above(f, tri, w)) {
    c.point = q_plus;
    c.normal = up;
    c.depth = 2 * rw;
    return c;
  }

  if (!edge_stage) return contact_result{0, q_plus, up};
  // That stage measures points of the triangle against points of the disc: none nearer than the floor distance. Of
  // the rest, only edges that may come nearer the ring than rt - floor are measured: with the disc above the
  // triangle's plane, only those reaching into the patch of the plane within that of the disc.
  float reach = INFINITY;
  plane_patch patch{q_plus, -1};
  if (floor > -INFINITY) {
    reach = rt - floor + rounding_margin(w, rw);
    const float nn = vec3_dot(f.n, f.n);
    if (above_plus > 0 && nn > 0) {
      // No point of the disc comes nearer the plane than its point q_plus.
      const float margin = measure_margin(w, rw);
      const float within = rt - floor + margin;
      const float low = above_plus / std::sqrt(nn) - margin;
      if (low >= within) return contact_result{0, q_plus, up};
      patch = patch_within(a, rw, f.n, nn, q_plus, above_plus, low, within, margin);
      if (patch.radius >= 0) {
        const vec3 o = patch.foot;
        if (triangle_origin_distance_sq(tri[0] - o, tri[1] - o, tri[2] - o) > patch.radius * patch.radius)
          return contact_result{0, q_plus, up};
      }
    }
    if (rt - disc_distance_floor(w, a, rw, tri) < floor) return contact_result{0, q_plus, up};
  }
  c = edge_contact_within(w, a, rw, rt, tri, f.n, reach, patch);
  c.depth = rt - c.depth;
  return c;
}

}  // namespace

vec3 circle_nearest_point(vec3 centre, vec3 axis, float radius, vec3 p) {
  return ring_nearest_point(centre, axis, radius, p);
}

vec3 ring_point_offset(vec3 centre, vec3 axis, float radius, vec3 p, vec3 direction, float x) {
  return circle_nearest_point(centre, axis, radius, p) - direction * x;
}

float point_plane_distance(vec3 plane_point, vec3 plane_normal, vec3 p) {
  float nn = vec3_dot(plane_normal, plane_normal);
  if (!(nn > 0)) return 0;
  return vec3_length(plane_normal * (vec3_dot(p - plane_point, plane_normal) / nn));
}

int line_plane_intersect(vec3 p, vec3 direction, vec3 plane_point, vec3 plane_normal, vec3* x) {
  float dn = vec3_dot(direction, plane_normal);
  if (dn == 0) {
    *x = p;
    return 0;
  }
  float t = vec3_dot(plane_normal, plane_point - p) / dn;
  *x = p + direction * t;
  return 1;
}

contact_result torus_triangle_contact(vec3 w, vec3 a, float r_wheel, float r_tube, const vec3 tri[3]) {
  return torus_against(w, a, r_wheel, r_tube, tri, true, -INFINITY);
}

contact_result torus_triangle_contact_over(vec3 w, vec3 a, float r_wheel, float r_tube, const vec3 tri[3],
                                           float floor) {
  return torus_against(w, a, r_wheel, r_tube, tri, true, floor);
}

contact_result torus_triangle_probe(vec3 w, vec3 a, float r_wheel, float r_tube, const vec3 tri[3]) {
  return torus_against(w, a, r_wheel, r_tube, tri, false, -INFINITY);
}

contact_result torus_edge_contact(vec3 w, vec3 a, float r_wheel, float r_tube, const vec3 tri[3], vec3 n) {
  return edge_contact_within(w, a, r_wheel, r_tube, tri, n, INFINITY, plane_patch{w, -1});
}

namespace {

// torus_edge_contact where only an approach nearer than reach matters: an edge whose box lies farther than the wheel
// radius and reach from the centre, or that passes outside the patch of the plane within the patch's own reach (no
// more than reach) of the disc, is not measured (its points cannot come nearer the ring than that), so the result is
// torus_edge_contact's wherever that comes out nearer than the lesser reach.
contact_result edge_contact_within(vec3 w, vec3 a, float r_wheel, float r_tube, const vec3 tri[3], vec3 n, float reach,
                                   const plane_patch& patch) {
  const float far = r_wheel + reach;
  double aa = vec3_dot(a, a);
  double inv_aa = aa > 0 ? 1.0 / aa : 0.0;
  float best = INFINITY;
  int winner = -1;
  vec3 edge_point[3];

  for (int i = 0; i < 3; ++i) {
    vec3 p0 = tri[i], e = tri[(i + 1) % 3] - tri[i];
    edge_point[i] = p0;
    if (far < INFINITY) {
      const vec3 ends[3] = {p0, tri[(i + 1) % 3], p0};
      if (!(far >= 0) || triangle_box_distance_sq(ends, w) > far * far) continue;
      if (segment_beyond_patch(patch, p0, e)) continue;
    }
    vec3 c = w - p0;
    double ee = vec3_dot(e, e), ce = vec3_dot(c, e), ea = vec3_dot(e, a), ca = vec3_dot(c, a), cc = vec3_dot(c, c);
    float t_pick = 0;
    float best_edge = INFINITY;  // the distance at t_pick, once a start has measured one
    if (ee > 0) {
      // X(t) = t e - c: X.e = ee t - ce, X.A = ea t - ca, |X|^2 = ee t^2 - 2 ce t + cc.
      edge_polynomial poly;
      poly.r2 = static_cast<double>(r_wheel) * r_wheel;
      poly.p1 = ee;
      poly.p0 = -ce;
      poly.g1 = ee - inv_aa * ea * ea;
      poly.g0 = -ce + inv_aa * ea * ca;
      poly.h2 = ee - inv_aa * ea * ea;
      poly.h1 = -2 * ce + 2 * inv_aa * ea * ca;
      poly.h0 = cc - inv_aa * ca * ca;
      double tc = ce / ee;
      vec3 u = vec3_cross(vec3_cross(e, a), a);
      double spread;
      if (vec3_length_sq(u) >= r_wheel * 1e-6f)
        spread = std::fabs(vec3_dot(vec3_normalize(u) * r_wheel, e)) / ee;
      else
        spread = r_wheel * 0.001;
      bool tried = false;
      float tried_tf = 0;
      for (double start : {tc - spread, tc + spread}) {
        double t = newton_refine(poly, start);
        float tf = static_cast<float>(t < 0 ? 0 : t > 1 ? 1 : t);
        if (!std::isfinite(tf)) tf = 0;
        if (tried && tf == tried_tf) continue;  // the same point measures the same again: it cannot win
        tried = true;
        tried_tf = tf;
        vec3 p = p0 + e * tf;
        float dist = vec3_length(p - ring_nearest_point(w, a, r_wheel, p));
        if (dist < best_edge) {
          best_edge = dist;
          t_pick = tf;
        }
      }
    }
    edge_point[i] = p0 + e * t_pick;
    // The picked point was measured above, unless neither start measured a number.
    float dist = best_edge < INFINITY ? best_edge
                                      : vec3_length(edge_point[i] - ring_nearest_point(w, a, r_wheel, edge_point[i]));
    if (dist < best) {
      best = dist;
      winner = i;
    }
  }
  for (int i = 0; i < 3; ++i) {
    vec3 q = remove_along(tri[i] - w, a);
    float qq = vec3_length_sq(q);
    if (qq > r_wheel * r_wheel) q = q * (r_wheel / std::sqrt(qq));
    float dist = vec3_length(w + q - tri[i]);
    if (dist < best) {
      best = dist;
      winner = 3 + i;
    }
  }

  contact_result c{best, tri[0], n};
  if (winner < 0) return c;  // non-finite input: nothing measured
  if (winner < 3) {
    vec3 x = edge_point[winner], e = tri[(winner + 1) % 3] - tri[winner];
    vec3 k = ring_nearest_point(w, a, r_wheel, x);
    if (best > two_pow_minus_20) {
      c.point = x;
      c.normal = k - x;
      return c;
    }
    vec3 t = vec3_cross(k - w, a);
    if (vec3_dot(t, n) < 0) t = -t;
    vec3 normal = vec3_cross(e, t);
    if (vec3_length_sq(normal) < two_pow_minus_20) normal = n;
    c.normal = vec3_normalize(normal);
    c.point = k - c.normal * r_tube;
    return c;
  }
  vec3 v = tri[winner - 3];
  c.point = v;
  c.normal = vec3_dot(v - w, a) > 0 ? -a : a;
  return c;
}

}  // namespace

contact_result sphere_triangle_contact(vec3 s, float radius, const vec3 tri[3]) {
  triangle_frame f = frame_of(tri);
  vec3 n_hat = vec3_normalize(f.n);
  contact_result c{0, s, n_hat};
  if (!inside_prism(f, tri, s)) {
    for (int i = 0; i < 3; ++i) {
      float ee = vec3_dot(f.e[i], f.e[i]);
      if (!(ee > 0)) continue;
      float t = vec3_dot(s - tri[i], f.e[i]) / ee;
      if (t < 0 || t > 1) continue;
      vec3 v = (s - tri[i]) - f.e[i] * t;
      float len = vec3_length(v);
      c.normal = len > 0 ? v * (1.0f / len) : n_hat;
      c.point = s - c.normal * radius;
      c.depth = radius - len;
      return c;
    }
    int nearest = 0;
    float nearest_sq = vec3_length_sq(s - tri[0]);
    for (int i = 1; i < 3; ++i) {
      float sq = vec3_length_sq(s - tri[i]);
      if (sq < nearest_sq) {
        nearest_sq = sq;
        nearest = i;
      }
    }
    float len = std::sqrt(nearest_sq);
    c.normal = len > 0 ? (s - tri[nearest]) * (1.0f / len) : n_hat;
    c.point = s - c.normal * radius;
    c.depth = radius - len;
    return c;
  }
  c.depth = radius - vec3_dot(n_hat, s - tri[0]);
  c.point = s - n_hat * radius;
  if (c.depth > 2 * radius && !inside_from_above(f, tri, s)) c.depth = 0;
  return c;
}

// Both with upward normals.
void corner_triangles(const cell_corners& c, int64_t i, int64_t j, vec3 first[3], vec3 second[3]) {
  const vec3 v00{c.x0, c.h[0], c.z0}, v10{c.x1, c.h[1], c.z0}, v01{c.x0, c.h[2], c.z1}, v11{c.x1, c.h[3], c.z1};
  const bool f = ((i + j) & 1) == 0;  // the diagonal from (i, j) to (i + 1, j + 1)
  first[0] = v00;
  first[1] = v01;
  first[2] = f ? v11 : v10;
  second[0] = v11;
  second[1] = v10;
  second[2] = f ? v00 : v01;
}

cell_corners corners_of(const height_grid& g, int64_t i, int64_t j) {
  cell_corners c = {static_cast<float>(i) * g.cell,
                    static_cast<float>(i + 1) * g.cell,
                    static_cast<float>(j) * g.cell,
                    static_cast<float>(j + 1) * g.cell,
                    {}};
  if (i >= 0 && j >= 0 && i + 1 < g.side && j + 1 < g.side) {  // inside the grid: nothing to clamp
    const float* row = g.heights + j * g.side + i;
    c.h[0] = row[0], c.h[1] = row[1], c.h[2] = row[g.side], c.h[3] = row[g.side + 1];
    return c;
  }
  auto clamp = [&g](int64_t k) { return k < 0 ? 0 : k >= g.side ? g.side - 1 : k; };
  const int64_t c0 = clamp(i), c1 = clamp(i + 1), r0 = clamp(j) * g.side, r1 = clamp(j + 1) * g.side;
  c.h[0] = g.heights[r0 + c0], c.h[1] = g.heights[r0 + c1], c.h[2] = g.heights[r1 + c0], c.h[3] = g.heights[r1 + c1];
  return c;
}

void cell_triangles(const height_grid& g, int64_t i, int64_t j, vec3 first[3], vec3 second[3]) {
  corner_triangles(corners_of(g, i, j), i, j, first, second);
}

namespace {

// The m-th entry of a centre-out visit of k entries.
int64_t centre_out(int64_t k, int64_t m) { return (m % 2 == 0) ? (k - 1) / 2 - m / 2 : (k - 1) / 2 + m / 2 + 1; }

}  // namespace

float cell_box_distance_sq(const cell_corners& c, vec3 p, float* top) {
  const float* h = c.h;
  if (h[0] != h[0] || h[1] != h[1] || h[2] != h[2] || h[3] != h[3]) return *top = NAN;
  const float lo = least_of(least_of(h[0], h[1]), least_of(h[2], h[3]));
  const float hi = greatest_of(greatest_of(h[0], h[1]), greatest_of(h[2], h[3]));
  *top = hi;
  auto gap = [](float v, float a, float b) { return v < a ? a - v : v > b ? v - b : 0.0f; };
  const float dx = gap(p.x, c.x0, c.x1);
  const float dy = gap(p.y, lo, hi);
  const float dz = gap(p.z, c.z0, c.z1);
  return dx * dx + dy * dy + dz * dz;
}

float triangle_box_distance_sq(const vec3 tri[3], vec3 p) {
  auto gap = [&](float v, float a, float b, float c) {
    float lo = least_of(a, least_of(b, c)), hi = greatest_of(a, greatest_of(b, c));
    return v < lo ? lo - v : v > hi ? v - hi : 0.0f;
  };
  float dx = gap(p.x, tri[0].x, tri[1].x, tri[2].x);
  float dy = gap(p.y, tri[0].y, tri[1].y, tri[2].y);
  float dz = gap(p.z, tri[0].z, tri[1].z, tri[2].z);
  return dx * dx + dy * dy + dz * dz;
}

namespace {

// std::floor and std::ceil through the integers where |v| < 2^31 (without a library call on processors lacking a
// rounding instruction); v itself beyond, and NaN, which compare as their floor and ceiling would below.
double floor_of(double v) {
  if (!(std::fabs(v) < 2147483648.0)) return v;
  const double t = static_cast<double>(static_cast<int64_t>(v));
  return t > v ? t - 1 : t;
}

double ceil_of(double v) {
  if (!(std::fabs(v) < 2147483648.0)) return v;
  const double t = static_cast<double>(static_cast<int64_t>(v));
  return t < v ? t + 1 : t;
}

}  // namespace

bool footprint_cells(const height_grid& grid, float x, float z, float extent, int64_t* i0, int64_t* i1, int64_t* j0,
                     int64_t* j1) {
  constexpr double limit = 1073741824.0;  // cells from the origin beyond which nothing is scanned
  double lo_x = floor_of((static_cast<double>(x) - extent) / grid.cell);
  double hi_x = ceil_of((static_cast<double>(x) + extent) / grid.cell);
  double lo_z = floor_of((static_cast<double>(z) - extent) / grid.cell);
  double hi_z = ceil_of((static_cast<double>(z) + extent) / grid.cell);
  if (!(std::fabs(lo_x) < limit && std::fabs(hi_x) < limit && std::fabs(lo_z) < limit && std::fabs(hi_z) < limit))
    return false;
  *i0 = static_cast<int64_t>(lo_x), *i1 = static_cast<int64_t>(hi_x);
  *j0 = static_cast<int64_t>(lo_z), *j1 = static_cast<int64_t>(hi_z);
  return true;
}

int64_t footprint_index(const height_grid& grid, float p, int64_t lo, int64_t hi) {
  const double c = floor_of(static_cast<double>(p) / grid.cell);
  return !(c >= double(lo)) ? lo : c > double(hi - 1) ? hi - 1 : static_cast<int64_t>(c);
}

bool footprint_cell(const height_grid& grid, float x, float z, float extent, float px, float pz, int64_t* i,
                    int64_t* j) {
  int64_t i0, i1, j0, j1;
  if (!footprint_cells(grid, x, z, extent, &i0, &i1, &j0, &j1) || i1 <= i0 || j1 <= j0) return false;
  *i = footprint_index(grid, px, i0, i1);
  *j = footprint_index(grid, pz, j0, j1);
  return true;
}

vec3 upward_contact_normal(vec3 n) {
  if (n.y < 0) n = (n.x * n.x + n.z * n.z >= two_pow_minus_10) ? vec3{n.x, 0, n.z} : up;
  return vec3_normalize(n);
}

contact_result terrain_footprint_contact(const height_grid& grid, float x, float z, float extent,
                                         contact_scan_order order, triangle_test test, const void* context) {
  contact_result kept{0, {x, 0, z}, up};
  int64_t i0, i1, j0, j1;
  if (!footprint_cells(grid, x, z, extent, &i0, &i1, &j0, &j1)) return kept;
  int64_t columns = i1 - i0, rows = j1 - j0;
  bool found = false;

  vec3 first[3], second[3];
  for (int64_t rj = 0; rj < rows && !(found && order == CONTACT_SCAN_CENTRE_OUT); ++rj) {
    int64_t j = j0 + (order == CONTACT_SCAN_CENTRE_OUT ? centre_out(rows, rj) : rj);
    for (int64_t ri = 0; ri < columns; ++ri) {
      int64_t i = i0 + (order == CONTACT_SCAN_CENTRE_OUT ? centre_out(columns, ri) : ri);
      cell_triangles(grid, i, j, first, second);
      for (const vec3* tri : {static_cast<const vec3*>(first), static_cast<const vec3*>(second)}) {
        contact_result c = test(context, tri);
        if (order == CONTACT_SCAN_CENTRE_OUT) {
          if (c.depth > 0) {
            kept = c;
            found = true;
            break;
          }
        } else if (c.depth > kept.depth) {
          kept = c;
          found = true;
        }
      }
      if (found && order == CONTACT_SCAN_CENTRE_OUT) break;
    }
  }
  if (!found) return kept;
  kept.normal = upward_contact_normal(kept.normal);
  return kept;
}
