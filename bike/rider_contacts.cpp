// A rider's contacts each tick: terrain, track objects and other riders, with the crashes and knock-downs they cause.
#include "bike/rider_contacts.h"

#include <cmath>

#include "base/math_constants.h"
#include "bike/bike_crash.h"
#include "bike/bike_record.h"
#include "bike/bike_setup.h"
#include "bike/shape_contact.h"
#include "bike/wheel_contact.h"
#include "physics/collision_shape.h"
#include "platform/quav_check.h"
#include "race/race_services.h"
#include "terrain/terrain.h"
#include "terrain/terrain_height.h"

namespace {

// A body's pose for the shape tests: its position and its rotation as rows, both as floats.
struct part_pose {
  float position[3];
  float rotation[9];
};

part_pose pose_of(dBodyID body) {
  part_pose p;
  const dReal* at = dBodyGetPosition(body);
  const dReal* r = dBodyGetRotation(body);  // 3 rows of 4
  for (int i = 0; i < 3; ++i) {
    p.position[i] = float(at[i]);
    for (int j = 0; j < 3; ++j) p.rotation[3 * i + j] = float(r[4 * i + j]);
  }
  return p;
}

float speed_sq(dBodyID body) {
  const dReal* v = dBodyGetLinearVel(body);
  return float(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

// True when every grid height under the box [lo_x, hi_x] x [lo_z, hi_z] lies below bottom; false also when the box
// holds many grid heights (eight cells or more a side) or lies far out.
bool ground_below(const terrain_record* t, float lo_x, float hi_x, float lo_z, float hi_z, float bottom) {
  const float x0 = lo_x / t->cell_size, x1 = hi_x / t->cell_size, z0 = lo_z / t->cell_size, z1 = hi_z / t->cell_size;
  if (!(x1 - x0 < 8.0f) || !(z1 - z0 < 8.0f) || !(std::fabs(x0) < 1e9f) || !(std::fabs(z0) < 1e9f)) return false;
  // The grid vertices under the box, indices clamped to the grid as the triangles' heights are: the same heights
  // from the clamped index ranges.
  // (Within 1e9 the floor and ceiling come through the integers, without a library call.)
  const int64_t last = int64_t(t->grid_side) - 1;
  auto clamp = [last](int64_t k) { return k < 0 ? 0 : k > last ? last : k; };
  auto floor_of = [](float v) { const int64_t k = int64_t(v); return float(k) > v ? k - 1 : k; };
  auto ceil_of = [](float v) { const int64_t k = int64_t(v); return float(k) < v ? k + 1 : k; };
  const int64_t i0 = clamp(floor_of(x0)), i1 = clamp(ceil_of(x1));
  const int64_t j0 = clamp(floor_of(z0)), j1 = clamp(ceil_of(z1));
  for (int64_t j = j0; j <= j1; ++j) {
    const float* row = t->heights + j * t->grid_side;
    for (int64_t i = i0; i <= i1; ++i)
      if (!(row[i] < bottom)) return false;
  }
  return true;
}

constexpr float CLEAR_MARGIN = 0.01f;  // below the spheres, for the rounding of the sphere tests

// True when every sphere of the shape at this pose lies above the highest grid height under the spheres: the shape
// cannot touch the terrain (its triangles never rise above their corners). Only decided when the box under the
// spheres holds few grid heights; otherwise false, and the caller tests the spheres.
bool clear_above_ground(const terrain_record* t, const collision_shape* shape, const part_pose& pose) {
  const collision_shape* local = shape->source ? shape->source : shape;
  if (!t->heights || t->grid_side < 1 || !(t->cell_size > 0) || local->sphere_count <= 0) return false;
  const float* r = pose.rotation;
  float lo_x = INFINITY, hi_x = -INFINITY, lo_z = INFINITY, hi_z = -INFINITY, bottom = INFINITY;
  for (int32_t i = 0; i < local->sphere_count; ++i) {
    const shape_sphere& sp = local->spheres[i];
    const float* c = sp.centre;
    const float x = r[0] * c[0] + r[1] * c[1] + r[2] * c[2] + pose.position[0];
    const float y = r[3] * c[0] + r[4] * c[1] + r[5] * c[2] + pose.position[1];
    const float z = r[6] * c[0] + r[7] * c[1] + r[8] * c[2] + pose.position[2];
    lo_x = least_of(lo_x, x - sp.radius), hi_x = greatest_of(hi_x, x + sp.radius);
    lo_z = least_of(lo_z, z - sp.radius), hi_z = greatest_of(hi_z, z + sp.radius);
    bottom = least_of(bottom, y - sp.radius);
  }
  return ground_below(t, lo_x, hi_x, lo_z, hi_z, bottom - CLEAR_MARGIN);
}

// The same asked of the shape's bounding ball about the body's position, without turning the spheres: the ball,
// widened past the rounding of the turned centres, holds the box under the spheres and reaches below them, so it is
// clear only where they are.
bool ball_clear_above_ground(const terrain_record* t, const collision_shape* shape, const dReal* position) {
  const collision_shape* local = shape->source ? shape->source : shape;
  if (!t->heights || t->grid_side < 1 || !(t->cell_size > 0) || local->sphere_count <= 0) return false;
  const float p[3] = {float(position[0]), float(position[1]), float(position[2])};
  const float far = greatest_of(std::fabs(p[0]), greatest_of(std::fabs(p[1]), std::fabs(p[2])));
  const float reach = local->bounding_radius * (1 + 1.0e-5f) + 1.0e-3f + 1.0e-6f * far;
  return ground_below(t, p[0] - reach, p[0] + reach, p[2] - reach, p[2] + reach, p[1] - reach - CLEAR_MARGIN);
}

// A part shape against the terrain. A shape well clear of the ground is passed over without testing its spheres
// (which then keep their world positions of the last test: nothing reads them before the next test moves them).
int32_t shape_against_terrain(collision_shape* shape, dBodyID body) {
  if (!shape) return 0;
  if (ball_clear_above_ground(current_terrain, shape, dBodyGetPosition(body))) return 0;
  part_pose p = pose_of(body);
  if (clear_above_ground(current_terrain, shape, p)) return 0;
  return shape_terrain_contact(shape, body, p.position, p.rotation, current_terrain);
}

struct bike_part {
  collision_shape* bike_record::*shape;
  dBodyID bike_record::*body;
  int32_t bit;
  bool steering;  // of the steering group: front wheel, fork upper, fork lower
};
// bike1's parts in the order of the rider-rider test.
constexpr bike_part pair_parts[7] = {
    {&bike_record::front_wheel_shape, &bike_record::front_wheel_body, PART_FRONT_WHEEL, true},
    {&bike_record::rear_wheel_shape, &bike_record::rear_wheel_body, PART_REAR_WHEEL, false},
    {&bike_record::frame_shape, &bike_record::frame_body, PART_FRAME, false},
    {&bike_record::fork_upper_shape, &bike_record::fork_upper_body, PART_FORK_UPPER, true},
    {&bike_record::fork_lower_shape, &bike_record::fork_lower_body, PART_FORK_LOWER, true},
    {&bike_record::swingarm_shape, &bike_record::swingarm_body, PART_SWINGARM, false},
    {&bike_record::rider_shape, &bike_record::rider_body, PART_RIDER, false},
};

}  // namespace

float bike_grip_factor(bike_record* b) {
  if (!(b->arcade_flags & ARCADE_PHYSICS)) return 1.0f;
  float lean = std::fabs(body_lean_angle(b->frame_body));
  float share = 4.0f * lean / PI_F;
  return 1.0f - ARCADE_GRIP_LOSS * (share < 1.0f ? share : 1.0f);
}

int bike_terrain_contacts(bike_record* b) {
  if (!current_terrain) return 0;
  const float grip = bike_grip_factor(b);
  int result = wheel_contact(current_terrain, &b->front_wheel, grip);
  result |= wheel_contact(current_terrain, &b->rear_wheel, grip);
  result |= shape_against_terrain(b->frame_shape, b->frame_body);

  int touched = shape_against_terrain(b->fork_upper_shape, b->fork_upper_body);
  touched |= shape_against_terrain(b->fork_lower_shape, b->fork_lower_body);
  touched |= shape_against_terrain(b->swingarm_shape, b->swingarm_body);
  const int rider = shape_against_terrain(b->rider_shape, b->rider_body);
  touched |= rider;

  if (rider) {
    dVector3 up;
    dBodyVectorToWorld(b->rider_body, 0, 1, 0, up);
    if (up[1] < 0 && speed_sq(b->rider_body) > TERRAIN_CRASH_SPEED * TERRAIN_CRASH_SPEED && b->fall_timer <= 0 &&
        b->knockdown >= 0)
      bike_crash(b);
  }
  if (touched && b->touchdown_state == 0) b->touchdown_state = 1;
  return result | touched;
}

int32_t bike_part_collisions(bike_record* b, collision_shape* shape, dBodyID body, const float position[3],
                             const float rotation[9], int32_t mode, int32_t spare_steering) {
  if (!shape) return 0;
  const int32_t m2 = spare_steering ? CONTACT_REPORT_ONLY : mode;
  int32_t bits = 0;
  if (shape_wheel_contact(shape, body, position, rotation, &b->front_wheel, m2)) bits |= PART_FRONT_WHEEL;
  if (shape_wheel_contact(shape, body, position, rotation, &b->rear_wheel, mode)) bits |= PART_REAR_WHEEL;
  struct own_part {
    collision_shape* shape;
    dBodyID body;
    int32_t mode;
    int32_t bit;
  };
  const own_part parts[5] = {{b->frame_shape, b->frame_body, mode, PART_FRAME},
                             {b->fork_upper_shape, b->fork_upper_body, m2, PART_FORK_UPPER},
                             {b->fork_lower_shape, b->fork_lower_body, m2, PART_FORK_LOWER},
                             {b->swingarm_shape, b->swingarm_body, mode, PART_SWINGARM},
                             {b->rider_shape, b->rider_body, mode, PART_RIDER}};
  for (const own_part& p : parts) {
    if (!p.shape) continue;
    // The pair test's own bound first, from the part's position alone: beyond it the pair test touches nothing,
    // and the part's rotation is not needed.
    const dReal* at = dBodyGetPosition(p.body);
    const float dx = float(at[0]) - position[0], dy = float(at[1]) - position[1], dz = float(at[2]) - position[2];
    const float reach = p.shape->bounding_radius + shape->bounding_radius;
    if (!(dx * dx + dy * dy + dz * dz < reach * reach)) continue;
    part_pose pose = pose_of(p.body);
    if (shape_shape_contact(p.shape, p.body, pose.position, pose.rotation, shape, body, position, rotation, p.mode))
      bits |= p.bit;
  }
  return bits;
}

int32_t bike_object_collision(bike_record* b, collision_shape* shape, dxBody* body, const float position[3],
                              const float rotation[9]) {
  QUAV_CHECK(b != nullptr && shape != nullptr && position != nullptr && rotation != nullptr);
  const int32_t bits = bike_part_collisions(b, shape, body, position, rotation, CONTACT_JOINT, 0);
  if ((bits & PART_RIDER) && b->fall_timer == 0) {
    const dReal* rv = dBodyGetLinearVel(b->rider_body);
    double v[3] = {rv[0], rv[1], rv[2]};
    if (body) {
      const dReal* ov = dBodyGetLinearVel(body);
      for (int i = 0; i < 3; ++i) v[i] -= ov[i];
    }
    const float v2 = float(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (v2 > OBJECT_CRASH_SPEED * OBJECT_CRASH_SPEED && b->knockdown >= 0) bike_crash(b);
  }
  return bits;
}

int32_t bike_bike_collision(bike_record* b1, bike_record* b2, int32_t online) {
  QUAV_CHECK(b1 != nullptr && b2 != nullptr && b1 != b2);
  const int32_t spare_steering = online;  // online, the remote rider's steering group only reports
  const int32_t mode = (b1->last_rider_contact_tick == sim_tick || b2->last_rider_contact_tick == sim_tick)
                           ? CONTACT_PENALTY
                           : CONTACT_JOINT;
  int32_t touched1 = 0, touched2 = 0;
  for (const bike_part& part : pair_parts) {
    collision_shape* shape = b1->*part.shape;
    if (!shape) continue;
    dBodyID body = b1->*part.body;
    part_pose pose = pose_of(body);
    const int32_t bits =
        bike_part_collisions(b2, shape, body, pose.position, pose.rotation, mode, part.steering ? 0 : spare_steering);
    touched2 |= bits;
    if (bits) touched1 |= part.bit;
  }
  if (!touched2) return 0;

  const float s1 = speed_sq(b1->frame_body), s2 = speed_sq(b2->frame_body);
  constexpr float hard = 10.0f * 10.0f, moving = 5.0f * 5.0f;
  if ((touched1 & PART_FRONT_END) && (touched2 & PART_FRONT_END)) {
    // Head on: whoever came fast is knocked off balance.
    if (s1 >= hard) b1->knockdown = std::fmax(b1->knockdown, 192.0f);
    if (s2 >= hard) b2->knockdown = std::fmax(b2->knockdown, 192.0f);
  } else if ((touched1 & PART_FRONT_END) && b2->fall_timer <= 0 && s2 >= moving) {
    if (s1 >= hard) b1->knockdown = std::fmax(b1->knockdown, 256.0f);
    if (b2->knockdown < 0) b2->knockdown = std::fmin(b2->knockdown, -640.0f);
  } else if ((touched2 & PART_FRONT_END) && b1->fall_timer <= 0 && s1 >= moving) {
    if (s2 >= hard) b2->knockdown = std::fmax(b2->knockdown, 256.0f);
    if (b1->knockdown < 0) b1->knockdown = std::fmin(b1->knockdown, -640.0f);
  }
  b1->last_rider_contact_tick = sim_tick;
  b2->last_rider_contact_tick = sim_tick;
  for (int i = 0; i < 4; ++i) b1->lines_in_use[i] = b2->lines_in_use[i] = 0;
  return touched2;
}

float bike_reach(bike_record* b, float centre[3]) {
  const dReal* c = dBodyGetPosition(b->frame_body);
  for (int i = 0; i < 3; ++i) centre[i] = float(c[i]);
  struct reach_part {
    dBodyID body;
    float radius;
  };
  auto shape_r = [](const collision_shape* s) { return s ? s->bounding_radius : 0.0f; };
  const float front = b->front_wheel.wheel_radius + b->front_wheel.tube_radius;
  const float rear = b->rear_wheel.wheel_radius + b->rear_wheel.tube_radius;
  const reach_part parts[7] = {{b->frame_body, shape_r(b->frame_shape)},
                               {b->front_wheel_body, greatest_of(front, shape_r(b->front_wheel_shape))},
                               {b->rear_wheel_body, greatest_of(rear, shape_r(b->rear_wheel_shape))},
                               {b->fork_upper_body, shape_r(b->fork_upper_shape)},
                               {b->fork_lower_body, shape_r(b->fork_lower_shape)},
                               {b->swingarm_body, shape_r(b->swingarm_shape)},
                               {b->rider_body, shape_r(b->rider_shape)}};
  double reach = 0;
  for (const reach_part& p : parts) {
    const dReal* at = dBodyGetPosition(p.body);
    double dx = at[0] - c[0], dy = at[1] - c[1], dz = at[2] - c[2];
    double r = std::sqrt(dx * dx + dy * dy + dz * dz) + p.radius;
    if (r > reach) reach = r;
  }
  return float(reach) + 0.01f;  // a margin for the rounding of the part tests
}
