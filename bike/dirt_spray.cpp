// Dirt spray: each wheel throws its ground tile's spray types, from the tread or to both sides of its path.
#include "bike/dirt_spray.h"

#include <cmath>

#include "base/math_constants.h"
#include "base/mt_random.h"
#include "bike/bike_record.h"
#include "bike/ode_vec.h"
#include "bike/ramp.h"
#include "bike/wheel_contact.h"
#include "platform/quav_check.h"
#include "race/race_services.h"
#include "scene/scene_services.h"
#include "terrain/terrain.h"

// One draw per tick fixes a particle budget that both wheels share, and each wheel then emits on
// its own. A wheel needs a contact with depth above 0, stored or freshly probed; the tile under
// that point gives up to four spray types, each throwing either a two-sided splash or a fan off
// the slipping tread. The randomness comes from mt_random, so adding, dropping or reordering a
// draw shifts what later draws get.
int32_t roost_frequency = 250;

namespace {


float u24() { return float(mt_random() & 0xffffffu) * 5.9604644775390625e-08f; }
// Rounding 31 bits to a float can bring this to exactly 1, while the 24 bits of u24 fit a float
// and stay below 1.
float u31() { return float(mt_random() & 0x7fffffffu) * 4.656613e-10f; }

vec3 jitter(float randomize) {
  float x = u24() - 0.5f;
  float y = u24() - 0.5f;
  float z = u24() - 0.5f;
  return vec3{x, y, z} * randomize;
}

void spawn(vec3 position, vec3 velocity, const roost_type* type) {
  const float p[3] = {position.x, position.y, position.z};
  const float v[3] = {velocity.x, velocity.y, velocity.z};
  if (vec3_finite(position) && vec3_finite(velocity)) particle_spawn(p, v, type);
}

// p turned about the line through centre along the unit axis by angle (right-hand rule).
vec3 turn_about(vec3 p, vec3 centre, vec3 axis, float angle) {
  vec3 r = p - centre;
  float c = std::cos(angle), s = std::sin(angle);
  vec3 turned = r * c + vec3_cross(axis, r) * s + axis * (vec3_dot(axis, r) * (1.0f - c));
  return centre + turned;
}

}  // namespace

// At 250 the budget is 2, or 3 when draw % 100 is below 50, so it averages 2.5.
int32_t roost_budget(int32_t frequency, uint32_t draw) {
  return frequency / 100 + (int32_t(draw % 100u) < frequency % 100 ? 1 : 0);
}

int32_t roost_count(float count, float draw, int32_t budget) {
  if (!(count > 0.0f)) return 0;
  float whole = std::floor(count);
  // Compared as floats first, because casting a count too large for int32_t would be undefined.
  int32_t n = whole < float(budget) ? int32_t(whole) : budget;
  if (draw < count - whole) n += 1;
  // The extra particle can pass the budget: count 3.5 with budget 3 may reach 4 and is cut back to
  // 3.
  return n < budget ? n : budget;
}

void bike_roost(bike_record* b, int32_t current) {
  const int32_t budget = roost_budget(roost_frequency, mt_random());
  if (budget <= 0) return;
  wheel_roost_emit(&b->front_wheel, current, budget, PI_F / 8);
  wheel_roost_emit(&b->rear_wheel, current, budget, 2 * PI_F);
}

void wheel_roost_emit(wheel_record* w, int32_t current, int32_t budget, float limit) {
  QUAV_CHECK(w != nullptr && budget >= 0);
  const terrain_record* t = current_terrain;
  if (!t || !t->tile_map) return;
  contact_record& c = w->contact;

  if (!current) {
    contact_result probe = wheel_terrain_probe(t, w);
    if (!(probe.depth > 0)) {
      // The other contact fields keep their old values here; the depth test below returns before
      // they are read.
      c.depth = 0;
    } else {
      c.point[0] = probe.point.x, c.point[1] = probe.point.y, c.point[2] = probe.point.z;
      c.normal[0] = probe.normal.x, c.normal[1] = probe.normal.y, c.normal[2] = probe.normal.z;
      c.depth = probe.depth;
      dVector3 pv;
      dBodyGetPointVel(w->body, c.point[0], c.point[1], c.point[2], pv);
      for (int i = 0; i < 3; ++i) c.velocity[i] = float(pv[i]);
    }
  }
  if (!(c.depth > 0)) return;
  const roost_type* types = t->roost[terrain_tile_at(t, c.point[0], c.point[2])];
  if (types[0].kind == 0) return;  // a tile that throws nothing: the wheel's spin and axle are not needed

  const vec3 omega = v3(dBodyGetAngularVel(w->body));
  dVector3 ax;
  dBodyVectorToWorld(w->body, 1, 0, 0, ax);
  const vec3 axle = vec3_normalize(v3(ax));

  const vec3 point = v3(c.point);
  const vec3 wheel_v = v3(dBodyGetLinearVel(w->body));
  const vec3 slip_v = v3(c.velocity);
  for (int k = 0; k < 4 && types[k].kind != 0; ++k) {
    const roost_type& type = types[k];
    // Drawn before the kind and slip are looked at, so a type uses up this draw even when it
    // throws nothing.
    const int32_t n = roost_count(type.count, u31(), budget);
    if (type.kind == 2) {
      // Splash: thrown to both sides of the path, alternating by particle and by tick; needs no slip.
      const vec3 normal = v3(c.normal);
      const vec3 tangent = wheel_v - normal * vec3_dot(normal, wheel_v);
      const float len = vec3_length(tangent);
      const vec3 side = len > 0 ? vec3_cross(normal, tangent * (1.0f / len)) : vec3{0, 0, 0};
      // With side and normal perpendicular and of unit length, the factor 1/sqrt(2) keeps the
      // tangent's speed at 45 degrees: a len of 20 gives about 14.1 along each.
      const vec3 left = (side + normal) * (0.70710678f * len);
      const vec3 right = (normal - side) * (0.70710678f * len);
      for (int32_t j = 0; j < n; ++j) {
        // The tick's parity swaps the sides: 3 particles go 2 left and 1 right on an even tick,
        // the reverse on an odd one.
        const vec3 d = ((uint32_t(sim_tick) ^ uint32_t(j)) & 1u) == 0 ? left : right;
        const vec3 at = point + d * (float(j) * TICK_SECONDS / float(n));
        const vec3 jit = jitter(type.randomize);
        const float scale = type.vscale * u31();
        spawn(at, (d + jit) * scale, &type);
      }
      continue;
    }
    // Spray from a slipping wheel, fanned out over the tread behind the contact.
    if (vec3_length_sq(slip_v) < type.slip_threshold * type.slip_threshold) continue;
    float spread;
    if (vec3_dot(wheel_v, slip_v) >= 0) {
      spread = PI_F / 64;  // skidding
    } else {
      // The ramp is linear in the squared spin: with slow_speed 0, half of fast_speed gives f =
      // 0.25, not 0.5.
      const float f =
          ramp01(vec3_length_sq(omega), type.slow_speed * type.slow_speed, type.fast_speed * type.fast_speed);
      spread = std::fmin(limit, type.slow_angle + (type.fast_angle - type.slow_angle) * f);
    }
    const vec3 centre = v3(dBodyGetPosition(w->body));
    for (int32_t j = 0; j < n; ++j) {
      const float theta = u24() * spread;
      const vec3 p = turn_about(point, centre, axle, -theta);
      dVector3 pv;
      dBodyGetPointVel(w->body, p.x, p.y, p.z, pv);
      const vec3 wv = v3(pv);
      // Staggers the particles over one tick of travel: with n = 4 they start 0, 1/4, 1/2 and 3/4
      // of a tick along.
      const vec3 at = p + wv * (float(j) * TICK_SECONDS / float(n));
      const vec3 jit = jitter(type.randomize);
      spawn(at, (wv + jit) * type.vscale, &type);
    }
  }
}
