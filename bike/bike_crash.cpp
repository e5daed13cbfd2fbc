// Falls and crashes: impact tests, the crash, the fallen rider's leashes and feet, the dab and realign assist.
#include "bike/bike_crash.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "autopilot/autopilot_services.h"
#include "base/math_constants.h"
#include "physics/physics_world.h"
#include "bike/bike_bodies.h"
#include "bike/bike_physics_step.h"
#include "bike/bike_record.h"
#include "bike/bike_setup.h"
#include "bike/ode_vec.h"
#include "bike/ramp.h"
#include "bike/rider_contacts.h"
#include "bike/shape_contact.h"
#include "bike/soft_joints.h"
#include "bike/steering_assist.h"
#include "race/race_services.h"
#include "scene/scene_services.h"
#include "terrain/terrain.h"
#include "terrain/terrain_height.h"
#include "track/timing_gates.h"

// Turns hard impacts into falls, moves the fallen rider and feet, and helps a slow bike stay up or
// turn to its line. The impact test calls bike_crash, which frees the rider joint, seeds the feet
// and sets fall_timer. That timer is the shared switch: while it is positive the feet are
// simulated as points held by the two constrain functions, and the dab assist only blends the
// foot. Recovery pulls the rider in with leashes that shorten with the timer. Reattaching or
// putting back the bike joins the rider to the frame again.
int32_t knockout_table[16] = {};

namespace {

// Leans of the dab and realign assist, and the upright help's ramps.
constexpr float DAB_LEAN = float(3 * PI / 16);         // on both wheels and leaning this far, the foot goes down
// In degrees the band runs from 22.5 to 63.
constexpr float LYING_OVER_LEAST = float(PI / 8);      // nearly stopped and leaning between these two, the bike is
constexpr float LYING_OVER_MOST = float(7 * PI / 20);  // lying over: it is turned toward its line
constexpr float UPRIGHT_PUSH = PI_F / 8;               // the roll rate the upright help aims for
constexpr float UPRIGHT_RAMP = PI_F / 16;              // below this lean the aim falls off linearly...
constexpr float UPRIGHT_FORCE_RAMP = PI_F / 32;        // ...and below this one the force

vec3 linear_velocity(dBodyID body) { return v3(dBodyGetLinearVel(body)); }

// Angular velocity is turned from world into body axes; z is the bike's long axis, so that
// component is the roll.
float roll_rate(dBodyID body) {
  dVector3 w;
  const dReal* aw = dBodyGetAngularVel(body);
  dBodyVectorFromWorld(body, aw[0], aw[1], aw[2], w);
  return float(w[2]);
}

// The rider's rest point in frame coordinates.
vec3 rest_offset(const stock_bike& s) { return v3(s.rider_pos) - v3(s.frame_pos); }

bool touches(const wheel_record& w) { return w.contact.depth > 0; }

// This rider's tick at the end of its last completed lap, or -1 when that step is not in its gate ticks.
int32_t last_lap_tick(const bike_record* b) {
  // The division drops the unfinished lap. With 5 first-lap steps, 4 per later lap and 14 gates
  // passed, the index is 4 + 2 * 4 = 12. Before the first lap is complete it stays 0.
  int64_t index = 0;
  if (b->gates_passed >= first_lap_steps) {
    index = first_lap_steps - 1;  // a track without normal-lap steps has no laps after the first
    if (normal_lap_steps > 0)
      index += int64_t((b->gates_passed - first_lap_steps) / normal_lap_steps) * normal_lap_steps;
  }
  if (index < 0 || index >= b->gate_ticks.count) return -1;
  return static_cast<const int32_t*>(b->gate_ticks.data)[index];
}

// The end-of-race test: a rider who stops after the leader's finish, having completed a lap no earlier, is done.
bool finished_after_leader(const bike_record* b) {
  if (race_result_count <= 0) return false;
  const result_row& lead = race_results[0];
  if (lead.slot < 0 || lead.slot >= MAX_RIDERS || !rider_slots[lead.slot]) return false;
  // Index of the leader's last gate: final lap 3 with 5 first and 4 normal steps gives 2 * 4 + 5 -
  // 1 = 12.
  const int64_t e = final_lap == 0 ? 0 : int64_t(final_lap - 1) * normal_lap_steps + first_lap_steps - 1;
  if (lead.gates_passed <= e) return false;
  const growable_array& ticks = rider_slots[lead.slot]->gate_ticks;
  if (e < 0 || e >= ticks.count) return false;
  const int32_t lead_tick = static_cast<const int32_t*>(ticks.data)[e];
  // Without this test a rider whose own tick is also -1 would pass the comparison below.
  if (lead_tick == -1) return false;
  return last_lap_tick(b) >= lead_tick;
}

}  // namespace

// Takes the angle between the body's up axis and the level direction across its heading, less a
// quarter turn. Facing -z with the top tipped toward +x gives a negative lean: c = 0.5 gives 60 -
// 90 = -30 degrees.
float body_lean_angle(dBodyID body) {
  vec3 up = body_axis(body, {0, 1, 0});
  vec3 forward = body_axis(body, {0, 0, -1});
  double len = std::sqrt(double(forward.x) * forward.x + double(forward.z) * forward.z);
  if (!(len > 0)) return 0.0f;  // pointing straight up or down: no heading to lean across
  float fx = float(forward.x / len), fz = float(forward.z / len);
  // Rounding can carry the product just past 1, where acos would give NaN.
  float c = clampf(up.x * -fz + up.z * fx, -1.0f, 1.0f);
  return float(std::acos(double(c)) - PI / 2);
}

// The target is a velocity, not a place. Differences under 0.25 are ignored, then the force grows
// linearly to full strength at 1.5, as (1.5 - 0.25) * 0.8 = 1. The vertical difference counts
// toward the size, but no vertical force is applied.
void body_pull_toward(dBodyID body, float strength, const float target[3]) {
  vec3 d = linear_velocity(body) - v3(target);
  if (vec3_length_sq(d) < 0.0625f) return;
  float a = vec3_length(d);
  float k = clampf((a - 0.25f) * 0.8f, 0.0f, 1.0f) * strength / a;
  if (!std::isfinite(k)) return;
  dBodyAddForce(body, -d.x * k, 0, -d.z * k);
}

// Works like a rope between two body-local points: slack does nothing, and a distance of 7 on a
// length of 5 makes a soft contact of depth 2.
void leash_points(dBodyID a, const float pa[3], dBodyID b, const float pb[3], float length) {
  vec3 wa = body_point(a, v3(pa)), wb = body_point(b, v3(pb));
  vec3 n = wb - wa;
  float dist2 = vec3_length_sq(n);
  if (length * length >= dist2) return;
  float pos[3], normal[3];
  store(pos, wa);
  store(normal, n);  // not normalised: its length is the distance
  bike_soft_contact(a, b, 5000.0f, 500.0f, pos, normal, std::sqrt(dist2) - length);
}

// Counts past 15 keep using the last entry, and the entry itself is limited to
// 0..KNOCKOUT_MAX_TICKS.
int32_t knockout_ticks(int32_t crash_count) {
  int32_t i = crash_count < 0 ? 0 : (crash_count > 15 ? 15 : crash_count);
  int32_t extra = knockout_table[i];
  return extra < 0 ? 0 : (extra > KNOCKOUT_MAX_TICKS ? KNOCKOUT_MAX_TICKS : extra);
}

void bike_seed_fallen_feet(bike_record* b) {
  float first[3], second[3];
  if (!rider_foot_targets(b, first, nullptr, second, nullptr)) {
    // Without the scene's posing the feet are where they rest: on the pegs.
    store(first, body_point(b->frame_body, v3(b->stock.peg_left)));
    store(second, body_point(b->frame_body, v3(b->stock.peg_right)));
  }
  // Entries 0 and 2 hold foot positions, 1 and 3 their velocities. The feet start with the rider
  // body's motion at that point, so they do not lag behind at the moment of the crash.
  store(b->fallen_feet[0], v3(first));
  store(b->fallen_feet[1], point_velocity(b->rider_body, v3(first)));
  store(b->fallen_feet[2], v3(second));
  store(b->fallen_feet[3], point_velocity(b->rider_body, v3(second)));
}

void bike_crash(bike_record* b) {
  dJointAttach(b->rider_joint, nullptr, nullptr);
  bike_seed_fallen_feet(b);
  // The count is read before it goes up, so a first crash uses table entry 0.
  b->fall_timer = CRASH_DOWN_TICKS + knockout_ticks(b->crash_count);
  b->crash_count += 1;
}

void bike_impact_crash(bike_record* b) {
  if (b->fall_timer != 0) return;
  const vec3 rider_v = linear_velocity(b->rider_body);
  const vec3 p = v3(dBodyGetPosition(b->rider_body));
  const vec3 rel = rider_v - point_velocity(b->frame_body, p);
  // 961 is 31 squared. The frame's velocity is taken at the rider's position, so the frame's spin
  // is included. A negative knockdown blocks the crash.
  if (vec3_length_sq(rel) > 961.0f && b->fall_timer < 1 && b->knockdown >= 0) bike_crash(b);

  // The second modulo keeps the slot in 0..3 for negative ticks too: -1 gives 3. The scale below
  // divides the velocity change by four ticks of time.
  const int32_t entry = ((sim_tick % 4) + 4) % 4;
  vec3 a = (rider_v - v3(b->velocity_history[entry])) * (0.25f / TICK_SECONDS);
  // Cancels gravity, so free fall at -32 counts as no acceleration.
  a.y += 32.0f;
  // The limit is 1376 squared, 43 times gravity. fall_timer is tested again because the check
  // above may just have crashed the bike, and one impact must not count twice.
  if (vec3_length_sq(a) > 1893376.0f && b->fall_timer < 1 && b->knockdown >= 0) bike_crash(b);
}

// Attaching a joint does not move its bodies, so the rider is first set at the rest point with the
// frame's orientation.
void bike_rider_reattach(bike_record* b) {
  vec3 at = body_point(b->frame_body, rest_offset(b->stock));
  dBodySetPosition(b->rider_body, at.x, at.y, at.z);
  dBodySetQuaternion(b->rider_body, dBodyGetQuaternion(b->frame_body));
  dJointAttach(b->rider_joint, b->rider_body, b->frame_body);
}

// Raises the bike in steps of 0.25 until it has no terrain contact, up to 63.75 above y. If every
// try touches, it returns false, with the bike left at the last height and its state reset all the
// same.
bool bike_put_back(bike_record* b, float x, float y, float z, float heading) {
  const int32_t touchdown = b->touchdown_state;
  bool clear = false;
  for (int32_t lifts = 0; lifts < 256 && !clear; ++lifts, y += 0.25f) {
    // Each try starts again from the build pose, because the rotation turns about the world origin
    // and must come before the move.
    bike_build_pose(b);
    bike_rider_joint_attach(b);
    bike_rotate(b, 0, 1, 0, heading);
    bike_translate(b, x, y, z);
    clear = !bike_terrain_contacts(b);
    // The contact joints made by the test are dropped, or they would pile up over the tries and
    // act in the next step.
    dJointGroupEmpty(contact_group);
  }
  b->touchdown_state = touchdown;
  b->cached_frame_valid = 0;
  b->fall_timer = 0;
  b->knockdown = 0;
  b->foot_blend = 0;
  b->assist_output = 0;
  b->landing_damping = 1;
  b->front_wheel.contact.depth = b->rear_wheel.contact.depth = 0;
  // Old velocities would make the impact test read the move as a hard hit.
  std::memset(b->velocity_history, 0, sizeof b->velocity_history);
  for (dJointFeedback& f : b->joint_feedback)
    for (dReal* v : {f.f1, f.t1, f.f2, f.t2}) v[0] = v[1] = v[2] = 0;
  return clear;
}

void fallen_rider_recovery(bike_record* b) {
  const stock_bike& s = b->stock;
  // The factor is 1/384: the leash is 5 long at a timer of 512, 2.5 at 320 and 0 from 128 down,
  // which draws the rider onto the bike.
  const float len = 5.0f * clampf(float(b->fall_timer - 128) * 0.00260416674f, 0.0f, 1.0f);
  const vec3 o = rest_offset(s);
  // Three points not in one line, so the leashes bring the rider's orientation into place as well
  // as the position.
  const vec3 arms[3] = {{0, 0, 0}, {-5, 10, 0}, {5, 10, 0}};
  for (const vec3& arm : arms) {
    float on_frame[3], on_rider[3];
    store(on_frame, o + arm);
    store(on_rider, arm);
    leash_points(b->frame_body, on_frame, b->rider_body, on_rider, len);
  }

  if (b->fall_timer <= 319) {
    const float lean = body_lean_angle(b->frame_body);
    const float* peg = lean < 0 ? s.peg_left : s.peg_right;
    const vec3 q = body_point(b->frame_body, {peg[0], peg[1] + 3, peg[2] + 1});
    float* foot = lean < 0 ? b->fallen_feet[0] : b->fallen_feet[2];
    float* foot_v = lean < 0 ? b->fallen_feet[1] : b->fallen_feet[3];
    vec3 d = q - v3(foot);
    if (vec3_length_sq(d) > 0) {
      // Sets a speed of 4 toward the target, falling off linearly within 1/32 of it so the foot
      // settles. Only the velocity is written; fallen_feet_step does the moving.
      d = d * 32.0f;
      float l = vec3_length(d);
      if (l > 1.0f) d = d * (1.0f / l);
      store(foot_v, d * 4.0f);
    }
  }
}

// Brings a point beyond length back onto the sphere around the anchor. Its speed along the line
// becomes that of the body at the anchor, and sideways motion is kept. A zero or NaN distance has
// no direction and changes nothing.
void constrain_distance(dBodyID body, const float anchor[3], float length, float point[3], float velocity[3]) {
  const vec3 a = v3(anchor);
  vec3 d = v3(point) - a;
  float dd = vec3_length_sq(d);
  if (length * length > dd || !(dd > 0)) return;
  vec3 e = d * (1.0f / std::sqrt(dd));
  store(point, a + e * length);
  vec3 w = point_velocity(body, a);
  vec3 v = v3(velocity);
  store(velocity, v - e * vec3_dot(e, v) + e * vec3_dot(e, w));
}

// n must have unit length, since r is used as a distance: r = -0.5 moves the point 0.5 along n.
// The speed along n then becomes the body's own at that point.
void constrain_half_space(dBodyID body, const float q[3], const float n[3], float point[3], float velocity[3]) {
  const vec3 nn = v3(n);
  float r = vec3_dot(nn, v3(point) - v3(q));
  if (r >= 0 || !(r == r)) return;
  vec3 p = v3(point) - nn * r;
  store(point, p);
  vec3 w = point_velocity(body, p);
  vec3 v = v3(velocity);
  store(velocity, v - nn * vec3_dot(nn, v) + nn * vec3_dot(nn, w));
}

void fallen_feet_step(bike_record* b) {
  const stock_bike& s = b->stock;
  // Fades from full in a quarter second, and runs before the early return so that it also fades
  // with the rider up.
  b->foot_blend = std::fmax(0.0f, b->foot_blend - 4.0f * TICK_SECONDS);
  // The fallen feet matter only while the rider is down (the next crash seeds them afresh).
  if (b->fall_timer <= 0) return;
  for (int f = 0; f < 2; ++f)
    for (int k = 0; k < 3; ++k) b->fallen_feet[2 * f][k] += b->fallen_feet[2 * f + 1][k] * TICK_SECONDS;

  const vec3 hips[2] = {body_point(b->rider_body, v3(s.hip_left)), body_point(b->rider_body, v3(s.hip_right))};
  const float leg = s.thigh_length + s.shin_length;
  const vec3 down = body_axis(b->rider_body, {0, -1, 0});
  float q[3], n[3];
  // The plane lies one unit below the first hip along the rider's down axis and serves both feet,
  // keeping them from folding up past the hips.
  store(q, hips[0] + down);
  store(n, down);
  for (int f = 0; f < 2; ++f) {
    float* p = b->fallen_feet[2 * f];
    float* v = b->fallen_feet[2 * f + 1];
    v[1] -= 32.0f * TICK_SECONDS;
    float g = current_terrain ? terrain_height_at(current_terrain, p[0], p[2]) : 0.0f;
    // A foot stops dead 0.25 above the ground. The leg length comes after this and the half-space
    // last, so where they disagree the later one wins.
    if (p[1] < g + 0.25f) {
      p[1] = g + 0.25f;
      v[0] = v[1] = v[2] = 0;
    }
    for (int k = 0; k < 3; ++k) v[k] *= 0.9375f;
    float hip[3];
    store(hip, hips[f]);
    constrain_distance(b->rider_body, hip, leg, p, v);
    constrain_half_space(b->rider_body, q, n, p, v);
  }
}

void dab_and_align_assist(bike_record* b) {
  if (b->fall_timer > 0) {
    b->foot_blend = std::fmin(1.0f, b->foot_blend + 8.0f * TICK_SECONDS);
    return;
  }
  if (b->sit_dab == 0) return;
  if (!touches(b->front_wheel)) {
    // A rider high above the ground does not dab.
    contact_result probe =
        sphere_terrain_probe(current_terrain, v3(dBodyGetPosition(b->rider_body)), b->stock.rider_pos[1] + 1);
    if (!(probe.depth > 0)) return;
  }
  const vec3 v = linear_velocity(b->frame_body);
  const float s2 = vec3_length_sq(v);
  float m = b->max_dab_speed;
  // A knockdown this low raises the speed limit to at least 75.
  if (b->knockdown <= -512) m = std::fmax(m, 75.0f);
  if (s2 > m * m) return;
  const float lean = body_lean_angle(b->frame_body);
  const float abs_lean = std::fabs(lean);
  const bool both_down = touches(b->front_wheel) && touches(b->rear_wheel);
  // Above SLOW_SPEED the foot goes down only with both wheels on the ground and a strong lean;
  // below it any lean will do.
  if (s2 > SLOW_SPEED * SLOW_SPEED && !(both_down && abs_lean >= DAB_LEAN)) return;
  b->foot_blend = std::fmin(1.0f, b->foot_blend + 8.0f * TICK_SECONDS);
  if ((b->arcade_flags & ARCADE_PHYSICS) || b->knockdown > 0) return;

  if (s2 < STOP_SPEED * STOP_SPEED && abs_lean > LYING_OVER_LEAST && abs_lean < LYING_OVER_MOST) {
    // Lying over and nearly stopped.
    const float omega = b->knockdown < 0 ? PI_F : PI_F / 2;
    // Also guarantees a nonzero normal_lap_steps for the lap sums in finished_after_leader.
    const bool gates =
        timing_gate_count > 0 && first_lap_steps > 0 && normal_lap_steps > 0 && b->gates_passed > 0 && b->finished == 0;
    bool done = false;
    if (gates && finished_after_leader(b)) {
      b->finished = 1;
      done = true;
    }
    float target[3];
    if (!done && gates && (b->assist_flags & ASSIST_AUTO_ALIGN) && b->back_up <= 0.125f &&
        autopilot_target_point(b, 0, target)) {
      const vec3 fp = v3(dBodyGetPosition(b->frame_body));
      const float dx = target[0] - fp.x, dz = target[2] - fp.z;
      vec3 h = body_axis(b->frame_body, {0, 0, 1});
      float hh = h.x * h.x + h.z * h.z;
      // A frame pointing almost straight up or down has no usable heading, and the inverse root
      // would blow up.
      if (hh > 1.0f / 1024.0f) {
        float inv = 1.0f / std::sqrt(hh);
        float hx = h.x * inv, hz = h.z * inv;
        float dot = hx * dx + hz * dz;  // positive: the target lies behind
        float cross = hz * dx - hx * dz;
        const float f = 320.0f * b->total_mass;
        const float up_axis[3] = {0, 1, 0};
        const float turn = cross < 0 ? omega : -omega;
        // Full force when the target is behind or at least a quarter as far sideways as ahead.
        // With 8 ahead and 1 sideways the motor below gets 1 / 2 of it, and the upright help still
        // runs; the full turn returns without it.
        if (dot >= 0 || std::fabs(cross) >= -0.25f * dot) {
          bike_angular_motor(b->frame_body, up_axis, turn, f);
          // The wheels are unloaded so that the bike can turn.
          if (touches(b->rear_wheel)) dBodyAddForce(b->rear_wheel_body, 0, 32.0f * b->total_mass, 0);
          if (touches(b->front_wheel)) dBodyAddForce(b->front_wheel_body, 0, 32.0f * b->total_mass, 0);
          return;
        }
        bike_angular_motor(b->frame_body, up_axis, turn, std::fabs(cross / (0.25f * dot)) * f);
      }
    }
  }

  // Upright help.
  const float wz = roll_rate(b->frame_body);
  float r = lean >= 0 ? -UPRIGHT_PUSH : UPRIGHT_PUSH;
  if ((b->assist_flags & ASSIST_AUTO_DAB) && b->knockdown < 0) r *= 3;
  if (abs_lean < UPRIGHT_RAMP) r = abs_lean * r * float(16 / PI);
  // Pushes only while the roll back is slower than the aim: for aim -0.39, a rate of 0 gives 400
  // and -0.5 gives none. The signs differ because a push toward +x above the centre rolls the body
  // negatively about z.
  float fu = (r > 0 && r > wz) ? -400.0f : ((r < 0 && r < wz) ? 400.0f : 0.0f);
  if (abs_lean < UPRIGHT_FORCE_RAMP) fu = abs_lean * fu * float(32 / PI);
  if (b->back_up < 0.125f) {
    float allowed = assist_lean_allowance(s2, b->max_dab_speed, b->roll_limit_angle, 32) * 1.25f;
    float st = r < 0 ? b->steer : -b->steer;
    float q = clampf(2.0f * (st - 0.5f), 0.0f, 1.0f);
    float g = clampf((abs_lean - allowed) / 0.25f, 0.0f, 1.0f);
    // Beyond the allowed lean, g brings in full force over 0.25 radians; within it only steering
    // past half in the matching direction does. With g and q both 0.5 the factor is 0.75.
    fu *= g + (1.0f - g) * q;
    if (s2 > STOP_SPEED * STOP_SPEED) fu *= b->assist_output;
  }
  if (fu != 0 && std::isfinite(fu)) {
    vec3 up = body_axis(b->frame_body, {0, 1, 0});
    // Up to about 45 degrees the push is sideways in the frame with an eighth of it upward;
    // further over it is straight up in the world, applied 4 above the frame's centre.
    if (up.y >= 0.707f) {
      dBodyAddForceAtRelPos(b->frame_body, 0, 0.125f * std::fabs(fu), 0, 0, 4, 0);
      dBodyAddRelForceAtRelPos(b->frame_body, fu, 0, 0, 0, 4, 0);
    } else {
      dBodyAddForceAtRelPos(b->frame_body, 0, std::fabs(fu), 0, 0, 4, 0);
    }
  }
}
