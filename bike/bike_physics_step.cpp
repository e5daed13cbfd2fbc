// The physics step of one bike: falls, walking and holding, the soft seat, fork, shock, steering and drivetrain.
#include "bike/bike_physics_step.h"

#include <cmath>

#include "base/math_constants.h"
#include "bike/bike_crash.h"
#include "bike/bike_record.h"
#include "bike/bike_setup.h"
#include "bike/engine.h"
#include "bike/ode_vec.h"
#include "bike/ramp.h"
#include "bike/shape_contact.h"
#include "bike/soft_joints.h"
#include "bike/steering_assist.h"
#include "platform/quav_check.h"
#include "race/race_services.h"

namespace {

// Prepares one bike for one tick by setting forces, motor limits and soft contacts that the
// physics library then integrates. bike_physics_step drives it all: first the crash test and the
// fall, then walking or dabbing, seat, suspension, steering, engine and brakes, and last the feet.
// The helpers talk through the record: dabbing and walking overwrite sit_dab, and a held bike its
// brakes too, for the later steps to read, and the old values return near the end of the tick.
constexpr double rider_spring_scale = 0.21333333333333335;  // 32 / 150
constexpr double WALK_PULSE_STEP = 2 * PI / 127;          // the walking pulse turns once in 128 ticks
constexpr float DAB_LEAN_ANY_SPEED = float(PI / 16);     // leaning more, the foot goes down at any throttle

struct body_pose {
  float position[3];
  float rotation[9];
};
body_pose pose_of(dBodyID body) {
  body_pose p;
  const dReal* at = dBodyGetPosition(body);
  const dReal* r = dBodyGetRotation(body);
  for (int i = 0; i < 3; ++i) {
    p.position[i] = float(at[i]);
    // The library pads each matrix row to four entries: row 2, column 1 is r[9] there and
    // rotation[7] here.
    for (int j = 0; j < 3; ++j) p.rotation[3 * i + j] = float(r[4 * i + j]);
  }
  return p;
}

// A motor with a target speed of 100 in the direction of a positive force, and the force as its limit.
void push_motor(dJointID joint, bool slider, float force) {
  // A force that is not finite leaves the motor as the previous tick set it.
  if (!std::isfinite(force)) return;
  // A positive force aims at a far-off speed, so the motor gives its whole limit. A negative one
  // aims at speed 0, where the motor resists motion either way with up to that force.
  const dReal vel = force >= 0 ? 100 : 0;
  const dReal fmax = std::fabs(force);
  if (slider) {
    dJointSetSliderParam(joint, dParamVel, vel);
    dJointSetSliderParam(joint, dParamFMax, fmax);
  } else {
    dJointSetHingeParam(joint, dParamVel, vel);
    dJointSetHingeParam(joint, dParamFMax, fmax);
  }
}

// The fallen rider while his body still slides: held within arm's reach of the bars, colliding with the bike.
void hold_sliding_rider(bike_record* b) {
  const stock_bike& s = b->stock;
  const float reach = 0.875f * (s.upper_arm_length + s.forearm_length);
  leash_points(b->rider_body, s.shoulder_left, b->fork_upper_body, s.grip_left, reach);
  leash_points(b->rider_body, s.shoulder_right, b->fork_upper_body, s.grip_right, reach);
  // Holds only before the recovery, which starts below 512. The hips are leashed within 8 of a
  // point 10 behind the grips, so on that line they stay at least 2 behind the bars.
  if (b->fall_timer > 511) {
    const float hip[3] = {0, s.hip_right[1], s.hip_right[2]};
    const float behind[3] = {0, s.grip_right[1], s.grip_right[2] + 10};
    leash_points(b->rider_body, hip, b->fork_upper_body, behind, 8.0f);
  }
  if (!b->rider_shape) return;
  const body_pose rider = pose_of(b->rider_body);
  if (b->frame_shape) {
    const body_pose frame = pose_of(b->frame_body);
    shape_shape_contact(b->frame_shape, b->frame_body, frame.position, frame.rotation, b->rider_shape, b->rider_body,
                        rider.position, rider.rotation, CONTACT_JOINT);
  }
  if (b->fork_upper_shape) {
    const body_pose fork = pose_of(b->fork_upper_body);
    shape_shape_contact(b->fork_upper_shape, b->fork_upper_body, fork.position, fork.rotation, b->rider_shape,
                        b->rider_body, rider.position, rider.rotation, CONTACT_JOINT);
  }
}

// Walking the bike backwards at a standstill: a push every second, steered about the vertical.
void walk_backwards(bike_record* b) {
  // The tick within the second runs from 0 to 127, so the pulse is 0 at both ends and about 1 at
  // tick 64.
  float w = float((1.0 - std::cos(double(sim_tick % TICKS_PER_SECOND) * WALK_PULSE_STEP)) / 2.0);
  // Rounds up to the next whole second after the start: 300 gives 384, and an exact 256 also gives
  // 384.
  const int32_t first_whole_second = ((race_start_tick + TICKS_PER_SECOND) / TICKS_PER_SECOND) * TICKS_PER_SECOND;
  // Before that second the push comes only in one second of four: the mask is zero for ticks 512
  // to 639 and not for 640 to 1023.
  if (sim_tick < first_whole_second && (sim_tick & 0x180)) w = 0;
  b->sit_dab = b->fall_timer > 0 ? 0.0f : 1.0f;
  float target[3];
  // The frame's +z points backwards; the target speed swells to 4 and fades with the pulse.
  store(target, body_axis(b->frame_body, {0, 0, 1}) * (4.0f * w));
  body_pull_toward(b->frame_body, 2000.0f, target);
  const float up[3] = {0, 1, 0};
  bike_angular_motor(b->frame_body, up, -b->steer * w * (PI_F / 2), 2000.0f);
}

// Dab when stopped: the foot goes down as the bike slows, and a stopped bike on both wheels is held.
void dab_when_stopped(bike_record* b, float s2, float s) {
  float m = b->max_dab_speed;
  if (b->knockdown <= -512) m = std::fmax(m, 75.0f);
  if (s2 > m * m) return;
  const float lean = std::fabs(body_lean_angle(b->frame_body));
  if (s2 > SLOW_SPEED * SLOW_SPEED) {
    // From speed 15 to 30 the lean needed for a foot grows from 0 to 45 degrees; at 22.5 it is
    // 22.5 degrees.
    float t = clampf((s - 15.0f) / 15.0f, 0.0f, 1.0f);
    if (lean < t * (PI_F / 4)) return;  // a fast bike that leans little needs no foot
  }
  const bool stopped = s2 < STOP_SPEED * STOP_SPEED;
  const bool idle = b->throttle == 0 || b->clutch == 0;
  if (!(idle || stopped || lean > DAB_LEAN_ANY_SPEED)) return;
  float q = ramp01(s, m, 0.0f);  // 1 at a standstill, 0 at the dab speed
  // A dab already asked for is never weakened, except by a fall, which clears it below.
  q = std::fmax(q, b->sit_dab);
  if (b->fall_timer > 0) q = 0;
  b->sit_dab = clampf(q, 0.0f, 1.0f);
  // Both wheels must touch the ground, so a bike in the air or on one wheel is not held.
  if (stopped && idle && b->front_wheel.contact.depth > 0 && b->rear_wheel.contact.depth > 0) {
    b->front_brake = 1;
    b->rear_brake = 1;
    const float still[3] = {0, 0, 0};
    body_pull_toward(b->frame_body, 1000.0f, still);
  }
}

// The rider's soft seat: springs fore and aft and up and down toward the rest position, and the rider joint as a
// pure damper along its first axis.
void rider_soft_attachment(bike_record* b) {
  const stock_bike& s = b->stock;
  const vec3 y = body_axis(b->frame_body, {0, 1, 0});
  const vec3 z = body_axis(b->frame_body, {0, 0, 1});
  const vec3 rest = body_point(b->frame_body, v3(s.rider_pos) - v3(s.frame_pos));
  const vec3 p = v3(dBodyGetPosition(b->rider_body));
  const vec3 d = rest - p;
  // Measured from the rider to his rest point: u is positive when he is below it, f when he is
  // ahead of it.
  const float u = vec3_dot(d, y), f = vec3_dot(d, z);
  // Scales the springs with the rider's mass: 150 gives 32.
  const double mk = double(s.rider_mass) * rider_spring_scale;
  float at[3], normal[3];
  store(at, p);

  // The fore and aft target moves with the rider's height and lean. With sit_dab 0, u = 0.4 and
  // lean 0.1 it is 0.2 - 0.1 = 0.1.
  const float c = clampf((0.5f + 0.5f * b->sit_dab) * u - b->lean, -0.75f, 0.75f);
  float e = f - c;
  float k, damp;
  // Outside this range a stiff, strongly damped spring acts as the end stop.
  if (f < -0.75f || f >= 0.75f) {
    k = damp = 2500.0f;
  } else {
    k = 100.0f * std::fabs(e) + 600.0f * b->rider_zspring;
    damp = 0.0f;
  }
  if (double(k) * mk > 0) {
    // The normal points the way the rider has to move, so the depth passed on is never negative.
    store(normal, e >= 0 ? z : -z);
    bike_soft_contact(b->rider_body, b->frame_body, float(k * mk), float(damp * mk), at, normal, std::fabs(e));
  }

  // The balance height depends on sit_dab: at 0 the rider settles 0.125 above the rest point, at 1
  // he sits 0.375 below it.
  e = u + 0.125f - 0.5f * b->sit_dab;
  if (u > 0.5f || u < -0.75f) {
    k = damp = 2500.0f;
  } else {
    k = 400.0f * b->rider_yspring;
    damp = 100.0f * b->rider_ydamping;
  }
  if ((double(k) + damp) * mk > 0) {
    store(normal, e >= 0 ? y : -y);
    bike_soft_contact(b->rider_body, b->frame_body, float(k * mk), float(damp * mk), at, normal, std::fabs(e));
  }

  // With an ERP of 0 the joint has no spring, and the CFM is one over the damping. A
  // rider_zdamping of 0.5 with mk 32 gives a damping of 640.
  const double cfm = 1.0 / ((5.0 + 30.0 * b->rider_zdamping) * mk);
  if (std::isfinite(cfm)) {
    dJointSetHinge2Param(b->rider_joint, dParamSuspensionERP, 0);
    dJointSetHinge2Param(b->rider_joint, dParamSuspensionCFM, cfm);
  }
}

void fork_force(bike_record* b) {
  const float x = float(dJointGetSliderPosition(b->fork_slider));
  const float v = float(dJointGetSliderPositionRate(b->fork_slider));
  const float travel = b->stock.fork_travel;
  // x and v are negative while the fork compresses, so the preload adds to the spring and the
  // damping opposes the motion either way.
  const float spring = (b->fork_preload - x) * b->fork_spring - v * (v >= 0 ? b->fork_rebound : b->fork_compression);
  const float c = clampf(-x, 0.0f, travel);
  const float volume = travel + b->fork_oil_level;
  // Air compressed with exponent 1.4. A volume of 1.5 squeezed by 0.5 gives 1.5^1.4 - 1 = 0.76, a
  // force of about 63. At full travel the divisor is fork_oil_level alone; a zero there gives
  // infinity, which push_motor ignores.
  const float air = float(82.461692810058594 * (std::pow(double(volume / (volume - c)), double(1.4f)) - 1.0));
  // Fades the force in over the first 1/32 of the travel, so an extended fork is not pushed
  // against its top stop.
  const float taper = clampf(-32.0f * x / travel, 0.0f, 1.0f);
  push_motor(b->fork_slider, true, taper * (spring + air));
}

void shock_force(bike_record* b) {
  const stock_bike& st = b->stock;
  const float a = float(dJointGetHingeAngle(b->swingarm_hinge));
  const float w = float(dJointGetHingeAngleRate(b->swingarm_hinge));
  const float s = -a / st.swingarm_travel;
  const float span = st.shock_ratio_compressed - st.shock_ratio_extended;
  const float ratio = st.shock_ratio_extended + span * s;
  // The integral of the lever ratio over s. Ratios 1 and 1.5 at s = 0.5 give a ratio of 1.25 and a
  // stroke of 0.5625.
  const float stroke = st.shock_ratio_extended * s + 0.5f * s * s * span;
  // The ratio enters the damping twice: once to turn hinge speed into shock speed, once to turn
  // shock force into torque.
  const float torque = ratio * (stroke + b->shock_preload) * b->shock_spring +
                       ratio * (-w * (w >= 0 ? b->shock_rebound : b->shock_compression) * ratio);
  push_motor(b->swingarm_hinge, false, clampf(32.0f * s, 0.0f, 1.0f) * torque);
}

// Every rotation of the front wheel other than its spin is damped against the frame.
void front_wheel_damping(bike_record* b) {
  const vec3 omega = v3(dBodyGetAngularVel(b->front_wheel_body));
  const vec3 axle = body_axis(b->front_wheel_body, {1, 0, 0});
  const vec3 tau = (axle * vec3_dot(axle, omega) - omega) * b->steering_damping;
  if (!vec3_finite(tau)) return;
  dBodyAddTorque(b->front_wheel_body, tau.x, tau.y, tau.z);
  // The frame takes the opposite torque, so the pair adds no spin to the bike as a whole.
  dBodyAddTorque(b->frame_body, -tau.x, -tau.y, -tau.z);
}

}  // namespace

// Forces between two parts of one bike should add up to nothing. This sums what the joints
// reported from the last world step, with torques taken about the frame's centre, and gives the
// frame the opposite of any remainder.
void cancel_joint_reactions(bike_record* b) {
  // The feedback needs a finished world step, and a fallen rider is no longer joined.
  if (!(sim_tick > 1) || b->fall_timer > 0) return;
  const vec3 p0 = v3(dBodyGetPosition(b->frame_body));
  vec3 force = {0, 0, 0}, torque = {0, 0, 0};
  for (int32_t i = 0; i < BIKE_JOINT_COUNT; ++i) {
    dJointID j = bike_joint(b, i);
    dBodyID first = dJointGetBody(j, 0), second = dJointGetBody(j, 1);
    if (!first || !second) return;
    const dJointFeedback& fb = b->joint_feedback[i];
    const vec3 f1 = v3(fb.f1), t1 = v3(fb.t1), f2 = v3(fb.f2), t2 = v3(fb.t2);
    const vec3 p1 = v3(dBodyGetPosition(first)), p2 = v3(dBodyGetPosition(second));
    force = force + f1 + f2;
    torque = torque + t1 + t2 + vec3_cross(p1 - p0, f1) + vec3_cross(p2 - p0, f2);
  }
  if (!vec3_finite(force) || !vec3_finite(torque)) return;
  dBodyAddForce(b->frame_body, -force.x, -force.y, -force.z);
  dBodyAddTorque(b->frame_body, -torque.x, -torque.y, -torque.z);
}

void bike_physics_step(bike_record* b, int32_t simulate) {
  QUAV_CHECK(b != nullptr);
  // Start check: a bike that never left the ground has touched down two seconds after the start.
  if (b->touchdown_state == 0 && race_start_tick * double(TICK_SECONDS) + 2 < sim_tick * double(TICK_SECONDS)) {
    const dReal* v = dBodyGetLinearVel(b->frame_body);
    if (std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]) < 5) b->touchdown_state = 1;
  }
  if (!simulate) {
    for (int32_t i = 0; i < BIKE_BODY_COUNT; ++i) {
      // Forces gathered for a bike that is not simulated are dropped, or they would act at the
      // next world step.
      dBodySetForce(bike_body(b, i), 0, 0, 0);
      dBodySetTorque(bike_body(b, i), 0, 0, 0);
    }
    return;
  }

  if (b->knockdown < -1)
    b->knockdown += 1;
  else if (b->knockdown > 1)
    b->knockdown -= 1;
  else
    b->knockdown = 0;

  // Runs before the fall block, so a crash found now is handled in this same tick.
  bike_impact_crash(b);

  if (b->fall_timer > 0) {
    const dReal* rv = dBodyGetLinearVel(b->rider_body);
    // At a speed of 2 or more the timer stands still, so the time on the ground is counted only
    // once the rider has stopped sliding.
    if (rv[0] * rv[0] + rv[1] * rv[1] + rv[2] * rv[2] >= 4)
      hold_sliding_rider(b);
    else
      b->fall_timer -= 1;
    if (b->fall_timer < 512) fallen_rider_recovery(b);
    if (b->fall_timer == 0) bike_rider_reattach(b);
  }

  const float saved_sit_dab = b->sit_dab, saved_front = b->front_brake, saved_rear = b->rear_brake;
  const dReal* fv = dBodyGetLinearVel(b->frame_body);
  const float s2 = float(fv[0] * fv[0] + fv[1] * fv[1] + fv[2] * fv[2]);
  const float s = std::sqrt(s2);

  if (b->back_up > 0 && s2 < STOP_SPEED * STOP_SPEED)
    walk_backwards(b);
  else if (b->assist_flags & ASSIST_AUTO_DAB)
    dab_when_stopped(b, s2, s);

  rider_soft_attachment(b);
  fork_force(b);
  shock_force(b);

  if (!(b->arcade_flags & ARCADE_PHYSICS))
    steering_assist(b);
  else if (b->fall_timer <= 0)
    bike_arcade_steering(b);

  bike_auto_shift(b);
  bike_drivetrain_step(b);
  bike_brakes(b);

  front_wheel_damping(b);
  cancel_joint_reactions(b);

  dab_and_align_assist(b);
  b->sit_dab = saved_sit_dab;
  b->front_brake = saved_front;
  b->rear_brake = saved_rear;
  fallen_feet_step(b);

  const dReal* rv = dBodyGetLinearVel(b->rider_body);
  // The second modulo keeps the index in 0..3 for a negative tick too: -1 gives 3. The ring holds
  // the rider's last four velocities.
  float* entry = b->velocity_history[((sim_tick % 4) + 4) % 4];
  for (int i = 0; i < 3; ++i) entry[i] = float(rv[i]);
}
