// Steering and stability assists: one torque about the steering head each tick, or the arcade lean motor.
#include "bike/steering_assist.h"

#include <cmath>

#include "base/math_constants.h"
#include "bike/bike_crash.h"
#include "bike/bike_physics_step.h"
#include "bike/bike_record.h"
#include "bike/bike_setup.h"
#include "bike/ramp.h"
#include "bike/soft_joints.h"
#include "bike/wheel_contact.h"
#include "race/race_services.h"
#include "terrain/terrain.h"
#include "terrain/terrain_height.h"

namespace {


// The steering axis in the frame body's coordinates: fork upper minus fork lower, normalised.
void steering_axis(const bike_record* b, float a[3]) {
  const stock_bike& s = b->stock;
  float d[3] = {s.fork_upper_pos[0] - s.fork_lower_pos[0], s.fork_upper_pos[1] - s.fork_lower_pos[1],
                s.fork_upper_pos[2] - s.fork_lower_pos[2]};
  // The two fork positions must differ, because their distance is the divisor here.
  float inv = float(1.0 / std::sqrt(double(d[0]) * d[0] + double(d[1]) * d[1] + double(d[2]) * d[2]));
  for (int i = 0; i < 3; ++i) a[i] = d[i] * inv;
}

// The z component of the body's angular velocity in its own coordinates: its roll rate.
float roll_rate(dBodyID body) {
  dVector3 w;
  const dReal* aw = dBodyGetAngularVel(body);
  // ODE reports angular velocity in world axes, so it is turned into the body's own axes before z
  // is read.
  dBodyVectorFromWorld(body, aw[0], aw[1], aw[2], w);
  return float(w[2]);
}

float speed_of(dBodyID body) {
  const dReal* v = dBodyGetLinearVel(body);
  return float(std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]));
}

// The first friction coefficient of the tile under the front wheel's centre.
float front_grip(const bike_record* b) {
  const terrain_record* t = current_terrain;
  if (!t || !t->tile_map) return 1.0f;
  const dReal* p = dBodyGetPosition(b->front_wheel_body);
  return t->friction_coefficient[terrain_tile_at(t, float(p[0]), float(p[2]))][0];
}

}  // namespace

float steering_lock(float sf, float full_lock_speed, float restricted_lock_speed, float restricted_lock, float grip) {
  // The floor of 1 keeps the reciprocal finite for a wheel that stands still or turns backwards.
  float s1 = sf > 1.0f ? sf : 1.0f;
  // Keeping s2 at least 1 above full_lock_speed keeps the span of the blend from collapsing to
  // zero.
  float s2 = std::fmax(full_lock_speed + 1.0f, restricted_lock_speed);
  float span = 1.0f / full_lock_speed - 1.0f / s2;
  // With full lock up to 20 and restricted lock from 60, a speed of 30 gives (1/30 - 1/60) / (1/20
  // - 1/60) = 0.5, halfway between the two locks.
  float t = span > 0.0f ? clampf((1.0f / s1 - 1.0f / s2) / span, 0.0f, 1.0f) : (s1 <= full_lock_speed ? 1.0f : 0.0f);
  if (!(t == t)) t = 0.0f;
  float g = grip > 0.125f ? grip : 0.125f;
  // Less grip widens the restricted lock: 0.1 rad on grip 0.5 becomes 0.2 rad.
  float r = std::fmin(restricted_lock / g, PI_F / 4);
  return (PI_F / 4 - r) * t + r;
}

float steer_servo_command(float c, float rate) {
  constexpr float dead = 1.0f / 32.0f;
  constexpr float fine = float(0.00041666666666666669);
  c = clampf(c, -0.25f, 0.25f);
  // The dead zone is subtracted, not just skipped, so the wanted rate grows from zero without a
  // jump. An error of 0.1 gives (0.1 - 0.03125) x 8 = 0.55, and with the hinge at rest the command
  // is about 0.275.
  float e = c > dead ? (c - dead) * 8.0f : (c < -dead ? (c + dead) * 8.0f : 0.0f);
  float d = e - rate;
  float d2 = d >= fine ? d - fine : (d <= -fine ? d + fine : 0.0f);
  return clampf(0.5f * d2, -0.666666687f, 0.666666687f);
}

float assist_lean_allowance(float v2, float max_dab_speed, float roll_limit_angle, int32_t exponent) {
  const float m = max_dab_speed * max_dab_speed;
  const float two_pi = 2.0f * PI_F;
  if (v2 == 0.0f) return 0.0f;
  // This test must precede the next one: past it, v2 above 225 implies m above 225, so the divisor
  // m - 225 stays positive.
  if (v2 >= m) return two_pi;
  if (v2 > 225.0f)
    return (two_pi - roll_limit_angle) * clampf((v2 - 225.0f) / (m - 225.0f), 0.0f, 1.0f) + roll_limit_angle;
  // With max_dab_speed 30 and v2 = 225, f is 0.25, and exponent 4 allows 1 - 0.75^4 = 0.68 of
  // roll_limit_angle. A larger exponent reaches the full angle at a lower speed.
  float f = m > 0.0f ? clampf(v2 / m, 0.0f, 1.0f) : 1.0f;
  float rest = 1.0f - f, p = 1.0f;
  for (int32_t i = 0; i < exponent; ++i) p *= rest;
  return (1.0f - p) * roll_limit_angle;
}

float target_roll_rate(float steer, float allowance, float lean) {
  float rho = (-steer * allowance - lean) * 2.5f;
  // The side of the lean and the sign of rho decide the cap. From lean 2 with no steer, rho is -5
  // and passes, as it leads back to upright; the same rate away from upright would be cut to 3.93.
  bool back_to_upright = (lean >= 0 && rho < 0) || (lean < 0 && rho >= 0);
  float limit = back_to_upright ? 9.81747723f : 3.92699099f;
  return clampf(rho, -limit, limit);
}

float knockdown_damping(float k, float d) {
  // At 224 the factor is -0.5, so a damping of 10 becomes -5. Both branches reach zero at 192, so
  // the torque does not jump there.
  if (k > 192.0f) return -clampf((k - 192.0f) * 0.015625f, 0.0f, 1.0f) * d;
  if (k > 0.0f) {
    float limit = 200.0f * clampf((k - 192.0f) * -0.0052083335f, 0.0f, 1.0f);
    return clampf(d, -limit, limit);
  }
  return d;
}

float landing_damping_next(float current, float factor, float falloff) {
  // A value at or below 1 comes back unchanged, so the decay stops once it gets there.
  if (!(current > 1.0f)) return current;
  if (falloff == 0.0f) return 1.0f;
  // The falloff is the time in seconds from factor down to 1: factor 3 and falloff 0.5 lose
  // 0.03125 a tick, which takes 64 ticks.
  float next = current - (factor - 1.0f) * TICK_SECONDS / falloff;
  return next > 1.0f ? next : 1.0f;
}

float assist_slide_measure(float sf, float lock, float lean, float slip, float steer_angle) {
  float e = clampf((sf - STOP_SPEED) / (SLOW_SPEED - STOP_SPEED), 0.0f, 1.0f);
  // The slide counts from p and is full at q. From SLOW_SPEED up these are 0.25 and 0.75 of the
  // lock, so with lock 0.4 a slide of 0.2 toward the lean gives 0.5; at STOP_SPEED and below they
  // shrink to 0 and 0.125.
  float p = e * 0.25f * lock;
  float q = (e * 0.625f + 0.125f) * lock;
  float toward = lean >= 0 ? -slip : slip;
  float r;
  if (q - p > 0.0f)
    r = clampf((toward - p) / (q - p), 0.0f, 1.0f);
  else
    r = toward > 0.0f ? 1.0f : 0.0f;  // no lock at all: any slide toward the lean counts fully
  // Bars turned toward the lean count from 15 degrees and fully from 30.
  float w = lean >= 0 ? clampf((steer_angle - float(PI / 12)) * float(12 / PI), 0.0f, 1.0f)
                      : clampf((steer_angle + float(PI / 12)) * -float(12 / PI), 0.0f, 1.0f);
  return w > r ? w : r;
}

void apply_steering_torque(bike_record* b, float torque) {
  if (!std::isfinite(torque)) return;
  float a[3];
  steering_axis(b, a);
  dVector3 world;
  dBodyVectorToWorld(b->frame_body, a[0], a[1], a[2], world);
  // The two torques cancel, so steering turns wheel and frame against each other without adding
  // net torque to the bike.
  dBodyAddTorque(b->front_wheel_body, torque * world[0], torque * world[1], torque * world[2]);
  dBodyAddTorque(b->frame_body, -torque * world[0], -torque * world[1], -torque * world[2]);
}

float bike_front_slip_angle(bike_record* b) {
  float a[3];
  steering_axis(b, a);
  const dReal* wv = dBodyGetLinearVel(b->front_wheel_body);
  dVector3 v;
  dBodyVectorFromWorld(b->fork_upper_body, wv[0], wv[1], wv[2], v);
  float vx = float(v[0]), vy = float(v[1]), vz = float(v[2]);
  // g is the velocity along the direction in the fork's y-z plane that is square to the steering
  // axis. With an upright axis it equals vz, negative when riding forward, hence the -g in the
  // arctangent. Motion along the axis itself is left out, so a wheel that only drops reads as no
  // slip.
  float g = vy * -a[2] + vz * a[1];
  if (g * g + vx * vx <= 1.0f) return 0.0f;
  return -std::atan2(vx, -g);
}

float bike_steer_servo(bike_record* b, float target) {
  float c = target - float(dJointGetHingeAngle(b->steering_hinge));
  return steer_servo_command(c, float(dJointGetHingeAngleRate(b->steering_hinge)));
}

void steering_assist(bike_record* b) {
  // Cleared before the early return so that a fallen bike does not keep the last tick's value.
  b->assist_output = 0;
  if (b->fall_timer > 0) return;
  const stock_bike& s = b->stock;

  float upper = b->max_steering_force, lower = -upper;
  float direct = b->steering_strength * b->steer * b->direct_steering;

  const float wheel_rate = float(dJointGetHingeAngleRate(b->front_axle));
  const float sf = (s.front_wheel_radius + s.front_tube_radius) * wheel_rate;
  const float lean = body_lean_angle(b->frame_body);
  const float delta = float(dJointGetHingeAngle(b->steering_hinge));
  const float sigma = bike_front_slip_angle(b);

  const float lock = steering_lock(sf, b->full_lock_speed, b->restricted_lock_speed, b->restricted_lock, front_grip(b));

  // A soft lock stop near the ground: beyond the limit the torque toward more slip shrinks and turns around.
  const dReal* wp = dBodyGetPosition(b->front_wheel_body);
  float ground = current_terrain ? terrain_height_at(current_terrain, float(wp[0]), float(wp[2])) : 0.0f;
  // The gap between the tyre's lowest point and the ground, for an upright wheel.
  float h = float(wp[1]) - ground - s.front_wheel_radius - s.front_tube_radius;
  if (sf > 1.0f && h < 0.5f) {
    float u = clampf(2.0f * h, 0.0f, 1.0f);
    // On the ground the limit is the lock itself; it opens to pi/4 as the gap reaches 0.5.
    float lim = (PI_F / 4 - lock) * u + lock;
    float k = 1.125f * lim + 0.015f;
    if (sigma > lim) {
      float r = clampf((sigma - k) / (lim - k), 0.0f, 1.0f);
      // With lim 0.2, k is 0.24. A slip of 0.22 leaves 0.375 of the lower bound, and from 0.24 on
      // the factor is -0.25: a bound of -100 becomes +25, and the final clamp then forces a torque
      // of at least 25 the other way.
      lower = (1.25f * r - 0.25f) * lower;
    } else if (sigma < -lim) {
      float r = clampf((sigma + k) / (-lim + k), 0.0f, 1.0f);
      upper = (1.25f * r - 0.25f) * upper;
    }
  }

  float damping;
  const float wz = roll_rate(b->frame_body);
  if (b->front_wheel.contact.depth <= 0 || wheel_rate <= 0.7853982f) {
    // Reloaded on each tick spent here, so the extra damping starts at its full factor on
    // touchdown.
    b->landing_damping = b->land_damping_factor;
    damping = -50.0f * delta;  // the bars are centred
    if (!(b->assist_flags & ASSIST_BIT0)) direct = 0;
  } else {
    // This tick uses the stored factor before it is lowered, so the first tick on the ground gets
    // all of it.
    damping = wz * b->roll_damping * b->landing_damping;
    b->landing_damping = landing_damping_next(b->landing_damping, b->land_damping_factor, b->land_damping_falloff);
    float level = lean * b->leveling;
    const float v = speed_of(b->frame_body);
    if (v < b->slow_damping_speed) {
      // The factor rises from slow_damping_factor at standstill to 1 at slow_damping_speed: 0.4 at
      // half that speed gives 0.7.
      float mu =
          b->slow_damping_factor + (1.0f - b->slow_damping_factor) * clampf(v / b->slow_damping_speed, 0.0f, 1.0f);
      damping *= mu;
      level *= mu;
    }
    // True when the roll rate carries the bike further from upright, so a return from a deep lean
    // is not damped harder.
    if ((wz < 0) != (lean >= 0) && std::fabs(lean) > b->roll_limit_angle)
      damping *= (std::fabs(lean) - b->roll_limit_angle) * b->roll_limit_factor + 1.0f;
    damping += level;
    if (b->direct_steering < 1.0f) {
      float allowance = assist_lean_allowance(v * v, b->max_dab_speed, b->roll_limit_angle, 4);
      float rho = target_roll_rate(b->steer, allowance, lean);
      float d = clampf(rho - wz, -0.125f, 0.125f);
      // Removing d leaves a dead band: a rate error up to 0.125 gives no servo torque, 0.25 gives
      // half and 0.375 or more gives all of it.
      float q = clampf((wz - (rho - d)) * 4.0f, -1.0f, 1.0f);
      float servo = b->steering_strength * q;
      // With direct_steering at 0 only the servo remains; at 1 this block is skipped.
      direct = (direct - servo) * b->direct_steering + servo;
    }
  }

  // The knockdown acts on damping and levelling only; the rider's own torque is added afterwards.
  damping = knockdown_damping(b->knockdown, damping);
  float torque = (damping + direct) * 1.5f;
  b->assist_output = assist_slide_measure(sf, lock, lean, sigma, delta);
  apply_steering_torque(b, clampf(torque, lower, upper));
}

void bike_arcade_steering(bike_record* b) {
  const float lean = body_lean_angle(b->frame_body);
  const float target = -(PI_F / 4) * b->steer;
  const float kappa = clampf((b->roll_damping - 40.0f) * 0.025f, 0.0f, 1.0f);
  // The rate is constant until the lean is within 1/16 rad of target, then shrinks with the error
  // so the bike settles instead of swinging past. Its peak is 1.5 rad/s for roll_damping up to 40
  // and 1.0 from 80.
  float rho = 16.0f * (1.5f - 0.5f * kappa) * std::fmin(std::fabs(lean - target), 0.0625f);
  if (!(target > lean)) rho = -rho;

  // The lean motor turns the frame about its own z axis (pointing back): a positive rate there raises the lean, as
  // the roll rate of the full assist counts it. About the forward axis the same rate would lay the bike over.
  dVector3 z;
  dBodyVectorToWorld(b->frame_body, 0, 0, 1, z);
  const float back[3] = {float(z[0]), float(z[1]), float(z[2])};
  bike_angular_motor(b->frame_body, back, rho, 1000.0f);

  // The bars aim at the slip angle less half a radian at full steer, and the servo's range limits
  // the torque to two thirds of steering_strength.
  apply_steering_torque(b, bike_steer_servo(b, bike_front_slip_angle(b) - 0.5f * b->steer) * b->steering_strength);

  // The tail drag: the bike turns into its direction of travel like a vane.
  dVector3 tail;
  dBodyGetRelPointVel(b->frame_body, 0, 0, 20, tail);
  // The drag follows the velocity of a point 20 units behind the frame's centre, so it resists
  // turning as well as travel, and the long arm swings the tail into line.
  dBodyAddForceAtRelPos(b->frame_body, -0.25 * tail[0], -0.25 * tail[1], -0.25 * tail[2], 0, 0, 20);
}
