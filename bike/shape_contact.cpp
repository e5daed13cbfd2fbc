// Sphere and shape contacts: spheres against the terrain, sphere pairs as joints or penalty forces, shapes
// against shapes and wheels.
#include "bike/shape_contact.h"

#include <cmath>

#include "bike/bike_record.h"
#include "bike/joint_queue.h"
#include "physics/collision_shape.h"
#include "physics/physics_world.h"
#include "race/race_services.h"
#include "terrain/terrain.h"

namespace {

// The penalty force is held within this size either way, so a deep overlap or a high closing speed
// cannot put an unbounded push on a body in one call.
constexpr float PENALTY_LIMIT = 1000;

// Handed to sphere_test as an untyped pointer through the terrain scan. It lives on the stack of
// sphere_terrain_probe, so it is valid only during that scan.
struct sphere_context {
  vec3 centre;
  float radius;
};

// A triangle beyond the sphere's reach under a centre that is not below its plane gives no contact; the full test
// is left out for it (a centre sunk through the plane is the one case that reaches beyond the sphere).
contact_result sphere_test(const void* context, const vec3 tri[3]) {
  const sphere_context* s = static_cast<const sphere_context*>(context);
  const float reach = s->radius + 1.0e-4f;
  // The cross product is left unnormalised because only the sign of the dot product matters here.
  // The sign depends on the triangle's winding, so the corner order must be kept.
  if (triangle_box_distance_sq(tri, s->centre) > reach * reach &&
      vec3_dot(s->centre - tri[0], vec3_cross(tri[1] - tri[0], tri[2] - tri[0])) >= 0)
    return {0, tri[0], {0, 1, 0}};
  return sphere_triangle_contact(s->centre, s->radius, tri);
}

vec3 to_vec3(const dReal* v) { return {float(v[0]), float(v[1]), float(v[2])}; }
vec3 centre_of(const shape_sphere* s) { return {s->centre[0], s->centre[1], s->centre[2]}; }

vec3 point_velocity(dBodyID body, vec3 p) {
  // No body means an immovable partner, which has zero velocity everywhere.
  if (!body) return {0, 0, 0};
  dVector3 v;
  dBodyGetPointVel(body, p.x, p.y, p.z, v);
  return to_vec3(v);
}

// Soft ERP and CFM of a spring and damper over one tick; 0 when the pair has no usable softness.
int soft_values(float spring, float damper, dReal* erp, dReal* cfm) {
  // With h the tick, ERP is h k / (h k + d) and CFM is 1 / (h k + d). If h k is 3 and d is 1, that
  // gives 0.75 and 0.25. The outputs are written only when 1 is returned.
  const float sum = TICK_SECONDS * spring + damper;
  if (!(sum > 0) || !std::isfinite(sum)) return 0;
  *erp = TICK_SECONDS * spring / sum;
  *cfm = 1.0f / sum;
  return 1;
}

// A negative, infinite or not-a-number coefficient becomes 0, which means no friction.
dReal usable_friction(float mu) { return mu >= 0 && std::isfinite(mu) ? mu : 0; }

// The surface of a sphere pressed into the terrain: friction mu, the terrain's spring and damper.
dSurfaceParameters terrain_sphere_surface(float mu) {
  dSurfaceParameters surface = {};
  surface.mode = dContactApprox1 | dContactSoftERP | dContactSoftCFM;
  surface.mu = usable_friction(mu);
  soft_values(TERRAIN_SPHERE_SPRING, TERRAIN_SPHERE_DAMPER, &surface.soft_erp, &surface.soft_cfm);
  return surface;
}

// The normal must point towards the first body, as the physics library expects, and a null second
// body stands for the static world. fdir1 takes effect only when the surface mode has
// dContactFDir1 set.
void contact_joint(dSurfaceParameters surface, vec3 point, vec3 normal, float depth, dBodyID first, dBodyID second,
                   const dReal* fdir1 = nullptr) {
  dContact c = {};
  c.surface = surface;
  c.geom.pos[0] = point.x, c.geom.pos[1] = point.y, c.geom.pos[2] = point.z;
  c.geom.normal[0] = normal.x, c.geom.normal[1] = normal.y, c.geom.normal[2] = normal.z;
  c.geom.depth = depth;
  if (fdir1) c.fdir1[0] = fdir1[0], c.fdir1[1] = fdir1[1], c.fdir1[2] = fdir1[2];
  bike_contact_joint(c, first, second, nullptr);
}

// Writes each sphere's world centre (rotation x local centre + position) into the copy's own spheres.
bool shape_to_world(collision_shape* shape, const float p[3], const float r[9]) {
  // The source keeps the local centres, so placing a shape again starts from them and no error
  // builds up. Without a source of the same sphere count nothing is written and the caller reports
  // no contact.
  const collision_shape* local = shape->source;
  if (!local || local->sphere_count != shape->sphere_count) return false;
  for (int32_t i = 0; i < shape->sphere_count; ++i) {
    const float* c = local->spheres[i].centre;
    float* w = shape->spheres[i].centre;
    // The rotation is row by row: the x of the result takes r[0] to r[2], the y takes r[3] to
    // r[5].
    for (int k = 0; k < 3; ++k) w[k] = r[3 * k] * c[0] + r[3 * k + 1] * c[1] + r[3 * k + 2] * c[2] + p[k];
  }
  return true;
}

float distance_sq(const float a[3], const float b[3]) {
  float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
  return dx * dx + dy * dy + dz * dz;
}

}  // namespace

// The one terrain query behind the terrain contacts below. Depth 0 means no contact, and missing
// terrain, a grid without a cell or input that is not finite all end that way.
contact_result sphere_terrain_probe(const terrain_record* terrain, vec3 centre, float radius) {
  contact_result none{0, centre, {0, 1, 0}};
  if (!terrain || !terrain->heights || terrain->grid_side < 2 || !(terrain->cell_size > 0)) return none;
  if (!vec3_finite(centre) || !std::isfinite(radius)) return none;
  const height_grid grid{terrain->heights, terrain->grid_side, terrain->cell_size};
  const sphere_context s{centre, radius};
  contact_result c = terrain_footprint_contact(grid, centre.x, centre.z, radius, CONTACT_SCAN_DEEPEST, sphere_test, &s);
  // A depth that is not a number fails the comparison too, so callers need to test only the depth
  // before using point and normal.
  if (!(c.depth > 0) || !vec3_finite(c.point) || !vec3_finite(c.normal)) c.depth = 0;
  return c;
}

// Returns 1 for an overlap whatever the mode. The mode decides what else happens: nothing, a soft
// contact joint, or a spring and damper force applied at once to both bodies.
int sphere_sphere_contact(const shape_sphere* sa, dBodyID body_a, const shape_sphere* sb, dBodyID body_b,
                          int32_t mode, contact_record* record) {
  const vec3 a = centre_of(sa), b = centre_of(sb);
  const vec3 ab = b - a;
  const float reach = sa->radius + sb->radius;
  // Spheres that just touch do not count, and a distance that is not a number is rejected as well.
  if (!(vec3_length_sq(ab) < reach * reach)) return 0;
  // With nothing to push, the overlap is reported but the record is left unfilled.
  if (!body_a && !body_b) return 1;
  const float d = vec3_length(ab);
  const vec3 n = d > 0 ? ab * (1.0f / d) : vec3{0, 1, 0};  // coincident centres push straight up
  const float depth = reach - d;
  // The point lies midway through the overlap. With radii 2 and 1 and centres 2.5 apart, depth is
  // 0.5 and the point is 1.75 from a, between b's surface at 1.5 and a's at 2.
  const vec3 point = d > 0 ? a + ab * ((sa->radius - depth / 2) / d) : a;
  if (record) {
    // The recorded velocity is that of body a alone, not the relative one, so the order of the
    // arguments matters to whoever reads the record.
    const vec3 v = point_velocity(body_a, point);
    record->point[0] = point.x, record->point[1] = point.y, record->point[2] = point.z;
    record->velocity[0] = v.x, record->velocity[1] = v.y, record->velocity[2] = v.z;
    record->normal[0] = n.x, record->normal[1] = n.y, record->normal[2] = n.z;
    record->depth = depth;
    record->feedback = dJointFeedback{};
  }
  if (mode == CONTACT_REPORT_ONLY) return 1;
  // The softer spring and the weaker damper of the pair govern the contact.
  const float spring = std::fmin(sa->spring, sb->spring);
  const float damper = std::fmin(sa->damper, sb->damper);
  if (mode == CONTACT_JOINT) {
    dSurfaceParameters surface = {};
    surface.mode = dContactApprox1 | dContactSoftERP | dContactSoftCFM;
    surface.mu = usable_friction(std::fmin(sa->friction, sb->friction));
    // The overlap still counts when no joint can be made from these values.
    if (!soft_values(spring, damper, &surface.soft_erp, &surface.soft_cfm)) return 1;
    // The normal runs from a to b, so b goes first to be pushed along it.
    contact_joint(surface, point, n, depth, body_b, body_a);
    return 1;
  }
  const vec3 va = point_velocity(body_a, point), vb = point_velocity(body_b, point);
  // The velocity difference along n is positive while the spheres close. Closing at 2 with damper
  // 10, and depth 0.1 with spring 500, gives 20 + 50 = 70.
  float f = (vec3_dot(va, n) - vec3_dot(vb, n)) * damper + depth * spring;
  // The negated comparison also catches a sum that is not a number and turns it into the lower
  // limit.
  f = !(f >= -PENALTY_LIMIT) ? -PENALTY_LIMIT : f > PENALTY_LIMIT ? PENALTY_LIMIT : f;
  // Equal and opposite forces at the same point; a disabled body is given none.
  if (body_b && dBodyIsEnabled(body_b)) dBodyAddForceAtPos(body_b, f * n.x, f * n.y, f * n.z, point.x, point.y, point.z);
  if (body_a && dBodyIsEnabled(body_a))
    dBodyAddForceAtPos(body_a, -f * n.x, -f * n.y, -f * n.z, point.x, point.y, point.z);
  return 1;
}

// Narrows down in three steps: bounding spheres, then each sphere of a against b's whole reach,
// then the pairs. Both shapes' spheres are overwritten with world centres, so a and b must be
// separate copies.
int shape_shape_contact(collision_shape* a, dBodyID body_a, const float position_a[3], const float rotation_a[9],
                        collision_shape* b, dBodyID body_b, const float position_b[3], const float rotation_b[9],
                        int32_t mode) {
  const float reach = a->bounding_radius + b->bounding_radius;
  if (!(distance_sq(position_a, position_b) < reach * reach)) return 0;
  // Both shapes must be placed before the reach of b is measured, since that uses world centres.
  if (!shape_to_world(a, position_a, rotation_a) || !shape_to_world(b, position_b, rotation_b)) return 0;
  // A sphere of a farther from b's position than its radius and the reach of b's spheres from there (as they stand
  // in the world, past the rounding of the distances) overlaps none of them: its pairs are not tested. Only among
  // spheres of no negative radius, whose pair test that bound holds for.
  const float far = greatest_of(std::fabs(position_b[0]), greatest_of(std::fabs(position_b[1]), std::fabs(position_b[2])));
  float reach_b = 0;
  bool bounded = true;
  for (int32_t j = 0; j < b->sphere_count; ++j) {
    const shape_sphere& s = b->spheres[j];
    bounded = bounded && s.radius >= 0;
    reach_b = greatest_of(reach_b, std::sqrt(distance_sq(s.centre, position_b)) + s.radius);
  }
  reach_b += 1.0e-3f + 4.0e-6f * far;
  int touched = 0;
  for (int32_t i = 0; i < a->sphere_count; ++i) {
    const shape_sphere& s = a->spheres[i];
    const float near = s.radius + reach_b;
    if (bounded && s.radius >= 0 && !(distance_sq(s.centre, position_b) < near * near)) continue;
    // No early exit after a touch: each overlapping pair adds its own joint or force.
    for (int32_t j = 0; j < b->sphere_count; ++j)
      touched |= sphere_sphere_contact(&s, body_a, &b->spheres[j], body_b, mode, nullptr);
  }
  return touched;
}

// Treats the wheel as a tube bent round a circle. For each sphere of the shape, a tube-sized
// sphere is set at the nearest point of that circle and the pair goes through
// sphere_sphere_contact. The wheel must have a body.
int shape_wheel_contact(collision_shape* shape, dBodyID body, const float position[3], const float rotation[9],
                        wheel_record* wheel, int32_t mode) {
  const dReal* wp = dBodyGetPosition(wheel->body);
  const float w[3] = {float(wp[0]), float(wp[1]), float(wp[2])};
  const float reach = wheel->tube_radius + wheel->wheel_radius + shape->bounding_radius;
  if (!(distance_sq(w, position) < reach * reach)) return 0;
  dVector3 axle;
  // The axle is stored in the wheel body's own axes and has to be turned with it.
  dBodyVectorToWorld(wheel->body, wheel->axis[0], wheel->axis[1], wheel->axis[2], axle);
  if (!shape_to_world(shape, position, rotation)) return 0;
  const vec3 centre{w[0], w[1], w[2]};
  int touched = 0;
  contact_record deepest = {};
  for (int32_t i = 0; i < shape->sphere_count; ++i) {
    const vec3 k = circle_nearest_point(centre, to_vec3(axle), wheel->wheel_radius, centre_of(&shape->spheres[i]));
    const shape_sphere tube = {{k.x, k.y, k.z}, wheel->tube_radius, WHEEL_SPHERE_FRICTION, WHEEL_SPHERE_SPRING,
                               WHEEL_SPHERE_DAMPER};
    contact_record local = {};
    // The tube is passed first, so the record holds the wheel's velocity and a normal pointing
    // from wheel to shape.
    if (sphere_sphere_contact(&tube, wheel->body, &shape->spheres[i], body, mode, &local)) {
      touched = 1;
      if (local.depth > deepest.depth) deepest = local;
    }
  }
  // Depth 0 marks the wheel's record as empty. A contact already stored is kept, even if this one
  // is deeper.
  if (deepest.depth > 0 && wheel->contact.depth == 0) wheel->contact = deepest;
  return touched;
}

int shape_terrain_contact(collision_shape* shape, dBodyID body, const float position[3], const float rotation[9],
                          const terrain_record* terrain) {
  if (!shape_to_world(shape, position, rotation)) return 0;
  int touched = 0;
  for (int32_t i = 0; i < shape->sphere_count; ++i) {
    const shape_sphere& s = shape->spheres[i];
    contact_result c = sphere_terrain_probe(terrain, centre_of(&s), s.radius);
    if (!(c.depth > 0)) continue;
    touched = 1;
    // Without a body this is a pure query: spheres are still tested, but no joint is made.
    if (!body) continue;
    // Each touching sphere gets its own joint against the static world, with its own friction but
    // the terrain's spring and damper.
    contact_joint(terrain_sphere_surface(s.friction), c.point, c.normal, c.depth, body, nullptr);
  }
  return touched;
}

int bike_sphere_terrain_contact_aniso(const terrain_record* terrain, vec3 centre, float radius, float mu, float mu2,
                                      vec3 direction, dBodyID body) {
  contact_result c = sphere_terrain_probe(terrain, centre, radius);
  if (!(c.depth > 0)) return 0;
  if (!body) return 1;
  dSurfaceParameters surface = terrain_sphere_surface(mu);
  // The first friction direction lies in the surface, across the given direction, so mu acts
  // sideways and mu2 along it. A normal of (0, 1, 0) and direction (1, 0, 0) give (0, 0, -1).
  vec3 f = vec3_cross(c.normal, direction);
  if (vec3_length_sq(f) > 0 && vec3_finite(f)) {
    f = vec3_normalize(f);
    const dReal fdir1[3] = {f.x, f.y, f.z};
    surface.mode |= dContactFDir1 | dContactMu2;
    surface.mu2 = usable_friction(mu2);
    contact_joint(surface, c.point, c.normal, c.depth, body, nullptr, fdir1);
  } else {
    // A zero direction, or one parallel to the normal, leaves no sideways axis, so mu applies in
    // all directions.
    contact_joint(surface, c.point, c.normal, c.depth, body, nullptr);
  }
  return 1;
}

// The same contact with one friction for all directions. It returns 1 on touch even without a
// body, when no joint is made.
int sphere_terrain_contact(const terrain_record* terrain, vec3 centre, float radius, float mu, dBodyID body) {
  contact_result c = sphere_terrain_probe(terrain, centre, radius);
  if (!(c.depth > 0)) return 0;
  if (!body) return 1;
  contact_joint(terrain_sphere_surface(mu), c.point, c.normal, c.depth, body, nullptr);
  return 1;
}
