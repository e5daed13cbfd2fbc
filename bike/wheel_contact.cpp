// Wheel against terrain: the tyre's deepest contact, grip from the tile's friction curve, soft contact joint, rolling
// resistance, and the cheaper probe of the dirt spray.
#include "bike/wheel_contact.h"

#include <ode/ode.h>

#include <cmath>

#include "bike/bike_record.h"
#include "bike/joint_queue.h"
#include "physics/physics_world.h"
#include "race/race_services.h"
#include "terrain/terrain.h"

namespace {

constexpr float TWO_POW_MINUS_10 = 0.0009765625f;

struct torus_context {
  vec3 w, a;
  float r_wheel, r_tube;
  mutable float deepest;  // the deepest contact a test gave so far in this walk, >= 0
  float margin;           // keeps single-precision rounding from deciding a cell's bound, > 0
};

// Triangles that cannot touch the tyre are left out before the full test, which gives them no contact anyway:
// those wholly to one side of the tyre's slab (farther than the tube radius from the wheel plane) and those beyond
// the ball of the outer radius about the wheel centre. Both only under a wheel centre that is not below the
// triangle's plane, since a wheel sunk through the plane is the one case that reaches beyond both. The margin keeps
// rounding from deciding.
bool out_of_reach(const torus_context* t, const vec3 tri[3]) {
  constexpr float margin = 1.0e-4f;
  const float reach = t->r_tube + margin;
  float side[3];
  for (int i = 0; i < 3; ++i) side[i] = vec3_dot(tri[i] - t->w, t->a);
  bool far = (side[0] > reach && side[1] > reach && side[2] > reach) ||
             (side[0] < -reach && side[1] < -reach && side[2] < -reach);
  if (!far) far = triangle_box_distance_sq(tri, t->w) > (t->r_wheel + reach) * (t->r_wheel + reach);
  if (!far) return false;
  const vec3 n = vec3_cross(tri[1] - tri[0], tri[2] - tri[0]);
  return vec3_dot(t->w - tri[0], n) >= 0;
}

contact_result torus_contact_test(const void* context, const vec3 tri[3]) {
  const torus_context* t = static_cast<const torus_context*>(context);
  // Once a contact is found, the full test's own bound against it passes over the out-of-reach triangles too.
  if (!(t->deepest > 0) && out_of_reach(t, tri)) return {0, tri[0], {0, 1, 0}};
  // The walk keeps the strictly deepest: a triangle that cannot beat the deepest so far needs no full test.
  const contact_result c = torus_triangle_contact_over(t->w, t->a, t->r_wheel, t->r_tube, tri, t->deepest);
  if (c.depth > t->deepest) t->deepest = c.depth;
  return c;
}

contact_result torus_probe_test(const void* context, const vec3 tri[3]) {
  const torus_context* t = static_cast<const torus_context*>(context);
  if (out_of_reach(t, tri)) return {0, tri[0], {0, 1, 0}};
  return torus_triangle_probe(t->w, t->a, t->r_wheel, t->r_tube, tri);
}

// Seen from a wheel centre farther than the wheel radius from a cell's box and above its highest corner (beyond the
// reach of the sunk cases), no contact of its triangles is deeper than the tube and wheel radii less that distance:
// true when that cannot beat the deepest contact so far.
bool cell_out_of_reach(const torus_context& t, const cell_corners& corners) {
  float top;
  const float gap_sq = cell_box_distance_sq(corners, t.w, &top);
  const float near = t.r_wheel + t.margin;
  if (!(t.w.y > top + t.margin) || !(gap_sq > near * near)) return false;
  return t.r_wheel + t.r_tube - std::sqrt(gap_sq) + t.margin < t.deepest;
}

// Whether (x, z) lies in the first of cell (i, j)'s triangles seen from above (see cell_triangles).
bool in_first_triangle(const height_grid& g, int64_t i, int64_t j, float x, float z) {
  const float u = x / g.cell - static_cast<float>(i), v = z / g.cell - static_cast<float>(j);
  return ((i + j) & 1) == 0 ? v >= u : u + v <= 1;
}

vec3 to_vec3(const dReal* v) { return {float(v[0]), float(v[1]), float(v[2])}; }

// The deepest contact of the tyre under its footprint: every triangle of the cells [i0, i1) x [j0, j1) row by row,
// the first of the strictly deepest kept, as terrain_footprint_contact's deepest walk keeps it. That is the first of
// the deepest in that order however the triangles are visited, and a triangle that cannot beat the deepest so far
// may stand in with no contact. So the cell under the ring's lowest point (low) is tested first, its triangle under
// that point before the other: its contact, likely the deepest, lets the walk pass over most cells around it, and
// the walk takes its results in their turn.
contact_result wheel_deepest_walk(const height_grid& grid, torus_context& t, vec3 low, int64_t i0, int64_t i1,
                                  int64_t j0, int64_t j1) {
  contact_result kept{0, {t.w.x, 0, t.w.z}, {0, 1, 0}};
  const bool first_tested = vec3_finite(low) && i1 > i0 && j1 > j0;
  int64_t fi = 0, fj = 0;
  contact_result first[2];
  if (first_tested) {
    fi = footprint_index(grid, low.x, i0, i1), fj = footprint_index(grid, low.z, j0, j1);
    vec3 tri[2][3];
    cell_triangles(grid, fi, fj, tri[0], tri[1]);
    const int k = in_first_triangle(grid, fi, fj, low.x, low.z) ? 0 : 1;
    first[k] = torus_contact_test(&t, tri[k]);
    first[1 - k] = torus_contact_test(&t, tri[1 - k]);
  }
  bool found = false;
  for (int64_t j = j0; j < j1; ++j) {
    for (int64_t i = i0; i < i1; ++i) {
      contact_result results[2];
      if (first_tested && i == fi && j == fj) {
        results[0] = first[0], results[1] = first[1];
      } else {
        const cell_corners corners = corners_of(grid, i, j);
        if (cell_out_of_reach(t, corners)) continue;  // no contact the walk would keep
        vec3 tri[2][3];
        corner_triangles(corners, i, j, tri[0], tri[1]);
        results[0] = torus_contact_test(&t, tri[0]);
        results[1] = torus_contact_test(&t, tri[1]);
      }
      for (const contact_result& c : results)
        if (c.depth > kept.depth) kept = c, found = true;
    }
  }
  if (found) kept.normal = upward_contact_normal(kept.normal);
  return kept;
}

// The deepest contact (CONTACT_SCAN_DEEPEST, through the full tyre test) or the probe's first touch from the centre
// out (CONTACT_SCAN_CENTRE_OUT, through the probe test) of the wheel on the terrain.
contact_result wheel_terrain_walk(const terrain_record* terrain, const wheel_record* wheel, contact_scan_order order) {
  contact_result none{0, {0, 0, 0}, {0, 1, 0}};
  if (!terrain || !terrain->heights || terrain->grid_side < 2 || !(terrain->cell_size > 0)) return none;
  torus_context t;
  t.w = to_vec3(dBodyGetPosition(wheel->body));
  dVector3 a;
  dBodyVectorToWorld(wheel->body, wheel->axis[0], wheel->axis[1], wheel->axis[2], a);
  t.a = to_vec3(a);
  t.r_wheel = wheel->wheel_radius;
  t.r_tube = wheel->tube_radius;
  t.deepest = 0;
  if (!vec3_finite(t.w) || !vec3_finite(t.a)) return none;  // a runaway body indexes nothing
  const height_grid grid{terrain->heights, terrain->grid_side, terrain->cell_size};
  const float extent = t.r_wheel + t.r_tube;
  const float far = greatest_of(std::fabs(t.w.x), greatest_of(std::fabs(t.w.y), std::fabs(t.w.z)));
  t.margin = 1.0e-3f + 4.0e-6f * (far + extent);
  contact_result c;
  if (order == CONTACT_SCAN_DEEPEST) {
    int64_t i0, i1, j0, j1;
    if (!footprint_cells(grid, t.w.x, t.w.z, extent, &i0, &i1, &j0, &j1)) return {0, {t.w.x, 0, t.w.z}, {0, 1, 0}};
    vec3 down = vec3_cross(vec3_cross(vec3{0, 1, 0}, t.a), t.a);
    if (down.y > 0) down = -down;
    const vec3 low = vec3_length_sq(down) > 0 ? t.w + vec3_normalize(down) * t.r_wheel : t.w;
    c = wheel_deepest_walk(grid, t, low, i0, i1, j0, j1);
  } else {
    c = terrain_footprint_contact(grid, t.w.x, t.w.z, extent, order, torus_probe_test, &t);
  }
  if (!(c.depth > 0) || !vec3_finite(c.point) || !vec3_finite(c.normal)) c.depth = 0;
  return c;
}

float clamp01(float t) { return !(t >= 0) ? 0 : t > 1 ? 1 : t; }

}  // namespace

contact_softness wheel_contact_softness(float depth, float tube_radius) {
  float u = tube_radius > 0 ? depth / tube_radius : 1.0f;
  u = clamp01(u);
  float u3 = u * u * u;
  return {24000 * u3 + 1000, 2300 * u3 + 200, u};
}

float tile_friction(const terrain_record* t, int32_t tile, float s2) {
  const float* coefficient = t->friction_coefficient[tile];
  const float* slip = t->friction_slip[tile];
  int j = 0;
  while (j < 8 && !(slip[j] == 0 || slip[j] * slip[j] > s2)) ++j;
  if (j == 0) return coefficient[0];
  if (j == 8 || slip[j] == 0) return coefficient[j - 1];
  float lo = slip[j - 1] * slip[j - 1], hi = slip[j] * slip[j];
  float f = clamp01((s2 - lo) / (hi - lo));
  return coefficient[j - 1] + f * (coefficient[j] - coefficient[j - 1]);
}

float tile_roll_resist(const terrain_record* t, int32_t tile, float s, float load) {
  const float(*points)[2] = t->roll_resist[tile];
  const float* speed = t->roll_resist_speed[tile];
  int j = 0;
  while (j < 8 && !(speed[j] == 0 || speed[j] > s)) ++j;
  float low, high;
  if (j == 0) {
    low = points[0][0], high = points[0][1];
  } else if (j == 8 || speed[j] == 0) {
    low = points[j - 1][0], high = points[j - 1][1];
  } else {
    float f = clamp01((s - speed[j - 1]) / (speed[j] - speed[j - 1]));
    low = points[j - 1][0] + f * (points[j][0] - points[j - 1][0]);
    high = points[j - 1][1] + f * (points[j][1] - points[j - 1][1]);
  }
  return low + (high - low) * load;
}

int32_t terrain_tile_at(const terrain_record* t, float x, float z) {
  if (!t->tile_map) return 0;
  const int64_t n = terrain_map_side(t);
  auto index = [&](float v) {
    float c = v * 0.5f / t->cell_size;
    float top = static_cast<float>(n - 1);
    c = !(c >= 0) ? 0 : c > top ? top : c;
    return static_cast<int64_t>(c);
  };
  return t->tile_map[index(z) * n + index(x)];
}

contact_result wheel_terrain_contact_point(const terrain_record* terrain, const wheel_record* wheel) {
  return wheel_terrain_walk(terrain, wheel, CONTACT_SCAN_DEEPEST);
}

contact_result wheel_terrain_probe(const terrain_record* terrain, const wheel_record* wheel) {
  return wheel_terrain_walk(terrain, wheel, CONTACT_SCAN_CENTRE_OUT);
}

int wheel_contact(const terrain_record* terrain, wheel_record* wheel, float grip_factor) {
  contact_result c = wheel_terrain_contact_point(terrain, wheel);
  contact_record& rec = wheel->contact;
  if (!(c.depth > 0)) {
    rec.depth = 0;
    return 0;
  }
  dVector3 pv;
  dBodyGetPointVel(wheel->body, c.point.x, c.point.y, c.point.z, pv);
  const vec3 velocity = to_vec3(pv);
  rec.velocity[0] = velocity.x, rec.velocity[1] = velocity.y, rec.velocity[2] = velocity.z;
  rec.point[0] = c.point.x, rec.point[1] = c.point.y, rec.point[2] = c.point.z;
  rec.normal[0] = c.normal.x, rec.normal[1] = c.normal.y, rec.normal[2] = c.normal.z;
  rec.depth = c.depth;

  const int32_t tile = terrain_tile_at(terrain, c.point.x, c.point.z);
  const float mu = tile_friction(terrain, tile, vec3_length_sq(velocity)) * grip_factor;
  const contact_softness soft = wheel_contact_softness(c.depth, wheel->tube_radius);
  const float cfm = 1.0f / (soft.damper + TICK_SECONDS * soft.spring);
  const float erp = TICK_SECONDS * soft.spring * cfm;

  vec3 f = vec3_cross(c.normal, velocity);
  if (vec3_length_sq(f) < TWO_POW_MINUS_10) {
    dVector3 axle;
    dBodyVectorToWorld(wheel->body, wheel->axis[0], wheel->axis[1], wheel->axis[2], axle);
    f = vec3_cross(c.normal, to_vec3(axle));
  }

  dContact contact = {};
  contact.surface.mode = dContactApprox1 | dContactSoftERP | dContactSoftCFM;
  contact.surface.mu = std::isfinite(mu) && mu > 0 ? mu : 0;
  contact.surface.soft_erp = erp;
  contact.surface.soft_cfm = cfm;
  if (vec3_length_sq(f) > 0) {
    f = vec3_normalize(f);
    contact.surface.mode |= dContactFDir1;
    contact.fdir1[0] = f.x, contact.fdir1[1] = f.y, contact.fdir1[2] = f.z;
  }
  contact.geom.pos[0] = c.point.x, contact.geom.pos[1] = c.point.y, contact.geom.pos[2] = c.point.z;
  contact.geom.normal[0] = c.normal.x, contact.geom.normal[1] = c.normal.y, contact.geom.normal[2] = c.normal.z;
  contact.geom.depth = c.depth;
  bike_contact_joint(contact, wheel->body, nullptr, &rec.feedback);

  // Rolling resistance along the ground, fading in below 1 ft/s.
  const vec3 v = to_vec3(dBodyGetLinearVel(wheel->body));
  const vec3 vt = v - c.normal * vec3_dot(v, c.normal);
  const float s = vec3_length(vt);
  const float value = tile_roll_resist(terrain, tile, s, soft.load);
  const vec3 force = s > 1 ? vt * (-value / s) : vt * -value;
  dBodyAddForce(wheel->body, force.x, force.y, force.z);
  return 1;
}
