// The auto pilot's tick: the target point moved along the robot's own line, the line slot of the next section
// picked and joined on, the start gate, and the hand-over to driving or to the slow recovery.
#include "autopilot/autopilot_step.h"

#include <ode/ode.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "autopilot/autopilot_drive.h"
#include "autopilot/autopilot_services.h"
#include "autopilot/line_connectivity.h"
#include "autopilot/line_store.h"
#include "autopilot/robot_gates.h"
#include "autopilot/robot_put_back.h"
#include "autopilot/robot_roster.h"
#include "base/array.h"
#include "base/mt_random.h"
#include "bike/bike_crash.h"
#include "bike/bike_record.h"
#include "bike/bike_setup.h"
#include "bike/ode_vec.h"
#include "platform/quav_log.h"
#include "race/race_services.h"

namespace {

constexpr double READY_SECONDS = 5.0;          // the warm-up before the gate drop is possible
constexpr uint8_t ROBOT_ASSISTS = 0x3e;        // stop wheelies front and rear, both antilocks, automatic shifting
constexpr int32_t LINE_BEHIND_POINTS = 30;     // points kept behind the target after a pick

float clampf(float x, float lo, float hi) { return x > hi ? hi : (x < lo ? lo : x); }
double race_seconds() { return double(sim_tick) / TICKS_PER_SECOND; }
double uniform() { return double(mt_random() & 0x7fffffffu) * (1.0 / 2147483648.0); }
vec3 point_of(const line_point& p) { return {p.x, p.y, p.z}; }
float horizontal_distance(vec3 a, vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }
float dist2(const line_point& a, const line_point& b) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return dx * dx + dy * dy + dz * dz;
}

void hold(bike_record* b, float throttle) {
  const bool fallen = b->fall_timer > 0;
  b->sit_dab = fallen ? 0.0f : 1.0f;
  b->assist_flags &= uint8_t(~ASSIST_AUTO_SHIFT);
  b->clutch = 0;
  b->front_brake = b->rear_brake = 1;
  b->steer = 0;
  b->gear = b->stock.gear_ratio[1] > 0 ? 1 : 0;
  b->throttle = fallen ? 0.0f : throttle;
}

// The lead in ticks of this rider over the second one at the second one's last step; 0 when not leading.
int32_t lead_ticks(bike_record* b) {
  if (race_result_count < 2 || race_results[0].slot != b->slot) return 0;
  const bike_record* second = rider_slots[race_results[1].slot % MAX_RIDERS];
  const int32_t g = race_results[1].gates_passed - 1;
  const int32_t t1 = robot_gate_tick(b, g);
  const int32_t t2 = second ? robot_gate_tick(second, g) : -1;
  return t1 > 0 && t2 > 0 && t2 > t1 ? t2 - t1 : 0;
}

// How well each slot of a section continues the robot's own line.
void match_slots(bike_record* b, const line_slot* slots, float match[LINE_SLOTS]) {
  const int32_t n = b->own_line.count;
  if (n < 3) {
    const vec3 pos = frame_position(b);
    for (int32_t j = 0; j < LINE_SLOTS; ++j) {
      match[j] = 0;
      if (slots[j].point_count < 1) continue;
      const float d = vec3_length(point_of(slots[j].points[0]) - pos);
      const float m = clampf((d - 100) * (-1.0f / 96), 0, 1);
      match[j] = m * m * m * 10;
    }
    return;
  }
  const line_point &p0 = own_point(b, n - 3), &p1 = own_point(b, n - 2), &last = own_point(b, n - 1);
  const vec3 c = circle_center_xz(point_of(p0), point_of(p1), point_of(last));
  const float r = horizontal_distance(c, point_of(last));
  const float v = std::fabs(last.speed);
  for (int32_t j = 0; j < LINE_SLOTS; ++j) {
    match[j] = 0;
    if (slots[j].point_count < 2) continue;
    const line_point &q0 = slots[j].points[0], &q1 = slots[j].points[1];
    const float r0 = horizontal_distance(c, point_of(q0)), r1 = horizontal_distance(c, point_of(q1));
    const float a = clampf((v - std::fabs(q0.speed) - 15) * -0.2f, 0, 1);
    const float bb = clampf((std::fabs(r - r0) - 5) * -0.2857143f, 0, 1);
    const float e = clampf((std::fabs(r1 - r0) - 3) * -0.5f, 0, 1);
    const float be = bb * e;
    match[j] = a * be * be * be;
  }
}

// Joins the points from j0 to the new slot's first point J with a cubic, unless either end is airborne.
void blend_join(bike_record* b, int32_t j0, int32_t J) {
  growable_array& line = b->own_line;
  line_point* pts = static_cast<line_point*>(line.data);
  if (J >= line.count || j0 >= J || pts[j0].speed < 0 || pts[J].speed < 0) return;
  const float n = float(J - j0);
  vec3 s, t0;
  if (j0 == 0) {
    s = frame_position(b);
    t0 = frame_forward(b) * (float(J) * 7.5f);
  } else {
    s = point_of(pts[j0]);
    t0 = (point_of(pts[j0]) - point_of(pts[j0 - 1])) * n;
  }
  const vec3 e = point_of(pts[J]);
  const vec3 t1 = J + 1 < line.count ? (point_of(pts[J + 1]) - e) * n : vec3{0, 0, 0};  // one point: flat end
  const vec3 c2 = (e - s) * 3 - t0 * 2 - t1, c3 = (s - e) * 2 + t0 + t1;
  const float sp0 = pts[j0].speed, sp1 = pts[J].speed, l0 = pts[j0].lean, l1 = pts[J].lean;
  for (int32_t i = j0 + 1; i < J; ++i) {
    const float tau = float(i - j0) / n;
    const vec3 p = s + t0 * tau + c2 * (tau * tau) + c3 * (tau * tau * tau);
    pts[i].x = p.x, pts[i].y = p.y, pts[i].z = p.z;
    pts[i].speed = std::fmin(pts[i].speed, sp0 + (sp1 - sp0) * tau);
    pts[i].lean = l0 + (l1 - l0) * tau;
  }
}

void pick_line(bike_record* b) {
  const int32_t k = b->next_section;
  const int32_t s = line_section(k);
  line_slot* slots = line_section_slots(s);
  if (!slots || line_section_used(slots) == 0) return;

  const personality_row& row = personalities[b->personality % PERSONALITY_ROWS];
  const int32_t mode = float(lead_ticks(b)) / TICKS_PER_SECOND <= row.lead_seconds ? row.plan : row.plan_when_leading;

  static chain_table chain;
  line_connectivity(nullptr, chain, k, 8, mode);
  int32_t best[LINE_SLOTS];
  int32_t least = CHAIN_NONE;
  for (int32_t j = 0; j < LINE_SLOTS; ++j) {
    best[j] = CHAIN_NONE;
    for (int32_t i = 0; i < LINE_SLOTS; ++i) best[j] = std::min(best[j], chain[j][i]);
    least = std::min(least, best[j]);
  }
  float score[LINE_SLOTS];
  for (int32_t j = 0; j < LINE_SLOTS; ++j) score[j] = best[j] > 0 ? float(least) / float(best[j]) : 1.0f;

  if (mode >= 0 && mode < ROUTE_PLANS && route_plans) {
    const int32_t serial = route_plans[mode * line_store_sections() + s];
    const float f = clampf(float((race_seconds() - 40) * 0.05), 0, 1);
    if (serial != 0)
      for (int32_t j = 0; j < LINE_SLOTS; ++j)
        if (slots[j].serial == serial) score[j] += (1 - score[j]) * f;
  }
  if (s == 0)
    for (float& x : score) x = x * 0.19999999f + 0.8f;

  float match[LINE_SLOTS];
  match_slots(b, slots, match);

  int32_t chosen = 0;
  float top = 0;
  for (int32_t j = 0; j < LINE_SLOTS; ++j) {
    const float since = float(sim_tick - slots[j].picked_tick) / TICKS_PER_SECOND;
    const float age = clampf(since * 0.33333334f, 0, 1);
    const float value = score[j] * age + match[j];
    if (value > top) top = value, chosen = j;
  }
  line_slot& pick = slots[chosen];
  if (verbose_level >= 1)
    quav_log("auto pilot: picking %d score = %f match = %f last_picked = %f\n", chosen, double(score[chosen]),
             double(match[chosen]), double(sim_tick - pick.picked_tick) / TICKS_PER_SECOND);
  pick.picked_tick = sim_tick;
  if (pick.point_count <= 0) return;  // tried again next tick
  const line_point& end = pick.points[pick.point_count - 1];
  for (int32_t j = 0; j < LINE_SLOTS; ++j)
    if (slots[j].point_count > 0 && dist2(slots[j].points[slots[j].point_count - 1], end) < 9)
      slots[j].picked_tick = sim_tick;
  b->lines_in_use[k & 3] = pick.serial;
  b->next_section = k + 1;

  growable_array& line = b->own_line;
  if (b->target_index > LINE_BEHIND_POINTS) {
    const int32_t drop = std::min(b->target_index - LINE_BEHIND_POINTS, line.count);
    std::memmove(line.data, array_at(&line, drop), size_t(line.count - drop) * sizeof(line_point));
    line.count -= drop;
    b->target_index = LINE_BEHIND_POINTS;
  }
  if (line.count == 0)
    for (int32_t i = 0; i < 5; ++i) array_append(&line, &pick.points[0]);
  const int32_t J = line.count;
  const int32_t j0 = std::max(J - 5, b->target_index);
  for (int32_t i = 0; i < pick.point_count; ++i)
    if (!array_append(&line, &pick.points[i])) break;
  blend_join(b, j0, J);

  if (k == 0) {
    const line_point first = array_get<line_point>(&line, 0);
    int32_t t = 1;
    while (t < line.count && dist2(array_get<line_point>(&line, t), first) <= 100) ++t;
    b->target_index = t < line.count ? t : line.count;
    b->last_advance_tick = 30 * TICKS_PER_SECOND;
  }
}

// The launch, straight on at full throttle; a robot starting from a row behind whose quicker reaction brings it
// up to the back of a slower rider in its way (within 2.5 ft of its path, nearer than 6 ft plus half a second)
// pulls the clutch in and shuts the throttle until that rider has drawn away.
void launch(bike_record* b, float s) {
  autopilot_start_controls(b, s);
  const vec3 pos = frame_position(b), fwd = frame_forward(b);
  const float v = vec3_length(v3(dBodyGetLinearVel(b->frame_body)));
  const float side_x = -fwd.z, side_z = fwd.x;
  for (bike_record* o : rider_slots) {
    if (!o || o == b || !o->frame_body) continue;
    const vec3 q = frame_position(o) - pos;
    const float along = q.x * fwd.x + q.z * fwd.z, aside = q.x * side_x + q.z * side_z;
    const float ov = vec3_length(v3(dBodyGetLinearVel(o->frame_body)));
    if (along > 0 && along < 6 + 0.5f * v && std::fabs(aside) < 2.5f && ov < v) {
      b->throttle = 0;
      b->clutch = 0;
      return;
    }
  }
}

// The start gate; true when the tick is done with.
bool start_gate(bike_record* b, double t) {
  const double ready = READY_SECONDS;
  const double drop = double(race_start_tick) / TICKS_PER_SECOND;
  double timer = b->start_timer;
  if (timer == 0) timer = double(mt_random() & 0x7fffffffu) * (1.0 / 1073741824.0);
  bool done = true;
  if (t < ready) {  // revving in bursts against the pulled-in clutch
    hold(b, 0);
    if (timer < 0) {
      hold(b, 1);
      if (t > -timer) timer = std::min(t + 2 + 0.5 * uniform(), ready);
    } else if (t > timer) {
      timer = -(t + 0.25 + 0.5 * uniform());
    }
  } else {
    if (timer <= ready) timer = ready + 0.125 + 0.375 * uniform();
    const personality_row& row = personalities[b->personality % PERSONALITY_ROWS];
    if (timer < drop && t < timer) {
      hold(b, 0);
    } else {
      if (timer < drop)
        timer = drop + row.start_delay_min + (row.start_delay_max - row.start_delay_min) * uniform();
      if (t < timer)
        hold(b, 1);
      else if (t < timer + 2)
        launch(b, float(t - timer));
      else
        done = false;
    }
  }
  b->start_timer = float(timer);
  return done;
}

// Whether start_gate(b, t) would draw a random number: its tests, in its order, without its changes.
bool start_gate_draws(const bike_record* b, double t) {
  const double ready = READY_SECONDS;
  const double drop = double(race_start_tick) / TICKS_PER_SECOND;
  const double timer = b->start_timer;
  if (timer == 0) return true;
  if (t < ready) return timer < 0 ? t > -timer : t > timer;
  if (timer <= ready) return true;
  return timer < drop && !(t < timer);
}

void recovery(bike_record* b) {
  growable_array& line = b->own_line;
  if (sim_tick - b->last_advance_tick > 40 * TICKS_PER_SECOND) {
    b->recovery_state = 3;
    b->target_index = sim_tick % line.count;
    b->last_advance_tick = sim_tick;
  }
  const vec3 p = point_of(own_point(b, b->target_index));
  const int32_t at = int32_t(line_progress(b));
  int32_t jump = -1;
  for (int32_t i = std::max(at, 0); i < std::min(at + 20, line.count - 1); ++i)
    if (own_point(b, i).speed < 0 && own_point(b, i + 1).speed < 0) {
      jump = i;
      break;
    }
  const bool fallen = b->fall_timer > 0;
  if (sim_tick - b->last_advance_tick <= 19 * TICKS_PER_SECOND) {  // ride slowly back onto the line
    const float v = vec3_length(v3(dBodyGetLinearVel(b->frame_body)));
    const dReal* aw = dBodyGetAngularVel(b->frame_body);
    dVector3 w, q;
    dBodyVectorFromWorld(b->frame_body, aw[0], aw[1], aw[2], w);
    dBodyGetPosRelPoint(b->frame_body, p.x, p.y, p.z, q);
    const float lean = body_lean_angle(b->frame_body);
    const float x = float(q[0]), z = float(q[2]);
    b->sit_dab = 0;
    float limit, argument = 15;
    if (v < 10) {
      limit = 1.0f / 6;
      b->sit_dab = fallen ? 0.0f : 1.0f;
      if (std::fabs(lean) > 1.0f / 6) argument = 5;
    } else if (v < 20) {
      limit = ((v - 10) * 0.1f * (2.0f / 3) + 1.0f / 3) * 0.5f;
    } else {
      limit = 0.5f;
    }
    float a;
    if (std::fabs(x) <= -z)
      a = z < 0 ? clampf(0.5f * x / z, -limit, limit) : 0.0f;  // z = 0 only with x = 0: straight at it
    else
      a = x >= 0 ? -limit : limit;
    if (-z < 4 * std::fabs(x) || (jump >= at && jump <= at + 8)) b->recovery_state = 3;
    b->steer = clampf(2 * (float(w[2]) - clampf(4 * (a - lean), -4, 4)), -1, 1);
    // Slowly back onto the line, but never into a rider in the way (a fallen one most of all): it waits behind.
    const velocity_axes m = rider_velocity_axes(b);
    if (bike_record* other = rider_ahead(b, m, v)) argument = avoid_rider(b, 1e6f, m, v, argument, other);
    autopilot_speed_control(b, v, argument);
    return;
  }
  // Stuck: walk the bike toward the target.
  const vec3 fw = v3(dBodyGetPosition(b->front_wheel_body));
  const vec3 d = p - fw;
  const float len = vec3_length(d);
  const vec3 to = len > 0 ? d * (5 / len) : vec3{0, 0, 0};
  const float target[3] = {to.x, to.y, to.z};
  body_pull_toward(b->front_wheel_body, 500, target);
  dBodyAddForce(b->frame_body, 0, 16, 0);
  const float angle = float(dJointGetHingeAngle(b->steering_hinge));
  const float rate = float(dJointGetHingeAngleRate(b->steering_hinge));
  b->steer = clampf((-angle - rate) * 0.25f, -1, 1);
  b->sit_dab = fallen ? 0.0f : 1.0f;
  b->clutch = 0, b->throttle = 0, b->front_brake = b->rear_brake = 0;
}

void step(bike_record* b) {
  b->assist_flags |= ROBOT_ASSISTS;
  robot_standing_watch(b);  // stuck too long: put back on its line, then this tick drives on from there
  growable_array& line = b->own_line;

  // Advance the target once it is near, unless it lies behind along a line running backwards.
  if (b->target_index >= 0 && b->target_index < line.count) {
    const line_point& p = own_point(b, b->target_index);
    const vec3 pos = frame_position(b);
    const float reach = b->recovery_state == 3 ? 30.0f : 60.0f;
    const float dx = p.x - pos.x, dz = p.z - pos.z, d2 = dx * dx + dz * dz;
    if (d2 < reach * reach) {
      bool advance = true;
      if (d2 > 16 && b->target_index > 0) {
        const line_point& q = own_point(b, b->target_index - 1);
        const float ex = p.x - q.x, ez = p.z - q.z;
        const vec3 fwd = frame_forward(b);
        if (ex * ex + ez * ez > 1 && ex * fwd.x + ez * fwd.z < 0) advance = false;
      }
      if (advance) {
        ++b->target_index;
        b->last_advance_tick = sim_tick;
        if (b->target_index >= line.count) line.count = 0, b->target_index = 0;
        if (b->recovery_state > 0) --b->recovery_state;
      }
    }
  }

  if (b->target_index >= line.count - 10 && line_store && !b->finished) pick_line(b);

  if (b->target_index >= line.count) {  // nothing to follow
    b->throttle = 0, b->clutch = 0, b->front_brake = b->rear_brake = 1, b->steer = 0, b->sit_dab = 1;
    return;
  }
  const double t = race_seconds();
  if (t < double(race_start_tick) / TICKS_PER_SECOND + 5 && start_gate(b, t)) return;
  if (b->recovery_state == 0)
    autopilot_drive(b);
  else
    recovery(b);
}

float finite_in(float v, float lo, float hi, float fallback) { return std::isfinite(v) ? clampf(v, lo, hi) : fallback; }

}  // namespace

void autopilot_step_of(bike_record* b) {
  if (b->personality == 0) return;
  step(b);
  // Nothing that is not a number reaches the physics.
  b->throttle = finite_in(b->throttle, 0, 1, 0);
  b->clutch = finite_in(b->clutch, 0, 1, 0);
  b->front_brake = finite_in(b->front_brake, 0, 1, 1);
  b->rear_brake = finite_in(b->rear_brake, 0, 1, 1);
  b->steer = finite_in(b->steer, -1, 1, 0);
  b->sit_dab = finite_in(b->sit_dab, 0, 1, 0);
  b->previous_throttle = finite_in(b->previous_throttle, 0, 1, 0);
  b->restricted_lock = finite_in(b->restricted_lock, 0, 0.7853982f, 0);
  if (b->gear < 0 || b->gear > 5 || b->stock.gear_ratio[b->gear] <= 0) b->gear = 0;
}

bool autopilot_step_own_of(const bike_record* b) {
  if (autopilot_step != autopilot_step_of) return false;
  if (b->personality == 0) return true;
  // The standing watch looks once a second (and may put the robot back then).
  if ((sim_tick - race_start_tick) % TICKS_PER_SECOND == 0) return false;
  // The target moves on by one point at most before step() looks for a pick at 10 points from the end.
  if (line_store && !b->finished && b->target_index + 1 >= b->own_line.count - 10) return false;
  const double t = race_seconds();
  return !(t < double(race_start_tick) / TICKS_PER_SECOND + 5 && start_gate_draws(b, t));
}
