// Driving a robot along its own line: target speed and lean, riders ahead, lean steering, the speed controller,
// the launch, the realign assist's target point, and the auto pilot's geometry.
#include "autopilot/autopilot_drive.h"

#include <ode/ode.h>

#include <algorithm>
#include <cmath>

#include "autopilot/line_store.h"
#include "autopilot/robot_gates.h"
#include "base/math_constants.h"
#include "bike/bike_crash.h"
#include "bike/bike_record.h"
#include "bike/bike_setup.h"
#include "bike/ode_vec.h"
#include "bike/steering_assist.h"
#include "bike/wheel_contact.h"
#include "race/race_services.h"
#include "terrain/terrain.h"
#include "terrain/terrain_height.h"
#include "track/timing_gates.h"

namespace {

constexpr float G_FEET = 32.0f;
constexpr float MIN_SPEED = 0.1f;  // ft/s: the least speed any division takes
constexpr float MIN_TAN = 1e-6f;   // the least |tan(lean)| a division takes

float clampf(float x, float lo, float hi) { return x > hi ? hi : (x < lo ? lo : x); }
float speed_floor(float v) { return v < MIN_SPEED ? MIN_SPEED : v; }
float tan_floor(float t) { return std::fabs(t) < MIN_TAN ? (t < 0 ? -MIN_TAN : MIN_TAN) : t; }
vec3 horizontal(vec3 v) { return {v.x, 0, v.z}; }
vec3 point_of(const line_point& p) { return {p.x, p.y, p.z}; }
float frame_speed(bike_record* b) { return vec3_length(v3(dBodyGetLinearVel(b->frame_body))); }

// Angular velocity of the frame in its own axes.
vec3 frame_spin(bike_record* b) {
  const dReal* aw = dBodyGetAngularVel(b->frame_body);
  dVector3 w;
  dBodyVectorFromWorld(b->frame_body, aw[0], aw[1], aw[2], w);
  return v3(w);
}

bool touching(const wheel_record& w) { return w.contact.depth > 0; }
// The vertical load the ground put on a wheel at the last world step; 0 when it does not touch.
float wheel_load(const wheel_record& w) { return touching(w) ? float(w.contact.feedback.f1[1]) : 0.0f; }

// own_line's point at fractional index p, clamped into the line.
vec3 line_at(bike_record* b, float p) {
  const int32_t n = b->own_line.count;
  if (!(p >= 0)) p = 0;
  if (p > float(n - 1)) p = float(n - 1);
  const int32_t i = int32_t(p);
  const float f = p - float(i);
  const vec3 a = point_of(own_point(b, i)), c = point_of(own_point(b, i + 1));
  return a + (c - a) * f;
}

// The centre of the gate of the rider's next gate step (false without gates).
bool next_gate_centre(const bike_record* b, float out[3]) {
  const int32_t gate = gate_sequence_gate(b->gates_passed);
  if (gate < 0 || gate >= timing_gate_count || !timing_gate_table) return false;
  for (int k = 0; k < 3; ++k) out[k] = timing_gate_table[gate].position[k];
  return true;
}

// The used slot of a line section with the least section_ticks (first on ties), or null.
const line_slot* fastest_slot(int32_t s) {
  const line_slot* slots = line_section_slots(s);
  if (!slots) return nullptr;
  const line_slot* best = nullptr;
  for (int32_t j = 0; j < LINE_SLOTS; ++j)
    if (slots[j].point_count > 0 && (!best || slots[j].section_ticks < best->section_ticks)) best = &slots[j];
  return best;
}

// The lean limits of one spot of the ground (its slope across the frame and its grip).
float ground_limited_lean(bike_record* b, vec3 at, float a, float lean) {
  const terrain_record* t = current_terrain;
  if (!t || !t->heights) return a;
  float n[3];
  terrain_face_normal(t, at.x, at.z, n);
  dVector3 local;
  dBodyVectorFromWorld(b->frame_body, n[0], n[1], n[2], local);
  float ny = float(local[1]);
  if (std::fabs(ny) < 1e-6f) ny = ny < 0 ? -1e-6f : 1e-6f;
  const float beta = std::atan(float(local[0]) / ny);
  float mu = 1.0f;
  if (t->tile_map) mu = t->friction_coefficient[terrain_tile_at(t, at.x, at.z)][0];
  if (!std::isfinite(mu) || mu < 0) mu = 0;
  const float m = std::fmin(std::atan(mu), 1.1780972f);
  return clampf(a, (lean - beta) - m, (lean - beta) + m);
}

}  // namespace

vec3 frame_position(bike_record* b) { return v3(dBodyGetPosition(b->frame_body)); }
vec3 frame_forward(bike_record* b) { return body_axis(b->frame_body, {0, 0, -1}); }

const line_point& own_point(bike_record* b, int32_t i) {
  const int32_t n = b->own_line.count;
  if (i >= n) i = n - 1;
  if (i < 0) i = 0;
  return array_get<line_point>(&b->own_line, i);
}

velocity_axes rider_velocity_axes(bike_record* b) {
  vec3 u = -v3(dBodyGetLinearVel(b->frame_body));
  const float len = vec3_length(u);
  u = len > 0 && std::isfinite(len) ? u * (1.0f / len) : vec3{0, 0, 1};
  return {{u.z, 0, -u.x}, {0, 1, 0}, u};
}

vec3 circle_center_xz(vec3 a, vec3 b, vec3 c) {
  const float h1x = (b.x - a.x) / 2, h1z = (b.z - a.z) / 2;
  const float m1x = a.x + h1x, m1z = a.z + h1z;
  const float ex = b.z - a.z, ez = -(b.x - a.x);
  const float h2x = (c.x - b.x) / 2, h2z = (c.z - b.z) / 2;
  const float m2x = b.x + h2x, m2z = b.z + h2z;
  const float den = ex * h2x + ez * h2z;
  const float t = std::fabs(den) > 0.000001f ? ((m2x * h2x + m2z * h2z) - (m1x * h2x + m1z * h2z)) / den : 1000000.0f;
  return {m1x + t * ex, a.y, m1z + t * ez};
}

void box_corners(vec3 out[4], vec3 centre, const velocity_axes& m, float x0, float z0, float x1, float z1) {
  out[0] = centre + m.right * x0 + m.back * z0;
  out[1] = centre + m.right * x0 + m.back * z1;
  out[2] = centre + m.right * x1 + m.back * z1;
  out[3] = centre + m.right * x1 + m.back * z0;
}

namespace {

// The smaller and the larger of two projections, a NaN one passed over as std::fmin and std::fmax do, but inline
// (the sign of a zero may differ from theirs, which no comparison sees).
float min_of(float a, float b) { return b < a || a != a ? b : a; }
float max_of(float a, float b) { return b > a || a != a ? b : a; }

// A rectangle's two separating sides seen from above: the normals of its sides 0-1 and 1-2 (as long as the sides)
// and the rectangle's own extent along each (1e30 and -1e30 when every corner is NaN).
struct box_sides {
  float nx[2], nz[2];
  float lo[2], hi[2];
};

box_sides sides_of(const vec3 p[4]) {
  box_sides s;
  for (int k = 0; k < 2; ++k) {
    const float nx = -(p[k + 1].z - p[k].z), nz = p[k + 1].x - p[k].x;
    float lo = 1e30f, hi = -1e30f;
    for (int c = 0; c < 4; ++c) {
      const float t = p[c].x * nx + p[c].z * nz;
      lo = min_of(lo, t), hi = max_of(hi, t);
    }
    s.nx[k] = nx, s.nz[k] = nz, s.lo[k] = lo, s.hi[k] = hi;
  }
  return s;
}

// True when the four corners q all lie beyond one of the sides s.
bool beyond(const box_sides& s, const vec3 q[4]) {
  for (int k = 0; k < 2; ++k) {
    float qlo = 1e30f, qhi = -1e30f;
    for (int c = 0; c < 4; ++c) {
      const float t = q[c].x * s.nx[k] + q[c].z * s.nz[k];
      qlo = min_of(qlo, t), qhi = max_of(qhi, t);
    }
    if (qhi < s.lo[k] || qlo > s.hi[k]) return true;
  }
  return false;
}

}  // namespace

bool boxes_overlap(const vec3 a[4], const vec3 b[4]) {
  // Separating sides: the four corners of the one box all beyond a side of the other, along that side's normal.
  return !beyond(sides_of(a), b) && !beyond(sides_of(b), a);
}

namespace {

// One side of the own box in rider_ahead, for the quick test of far riders: its normal, the normal's length and
// its summed components (the rounding's scale), the box's extent along it, and whether that extent comes from
// corners at all (false with NaN corners or nothing sensible to go by).
struct quick_side {
  double nx, nz, length, spread, lo, hi;
  bool usable;
};

void quick_sides_of(const box_sides& s, quick_side out[2]) {
  for (int k = 0; k < 2; ++k) {
    const double nx = s.nx[k], nz = s.nz[k];
    out[k] = {nx, nz, std::sqrt(nx * nx + nz * nz), std::fabs(nx) + std::fabs(nz), s.lo[k], s.hi[k],
              std::fabs(s.lo[k]) < 1e29f && std::fabs(s.hi[k]) < 1e29f};
  }
}

// True when the box a rider at position op with velocity ov (speed vo, its length) has in rider_ahead surely lies
// beyond one of the own box's sides, as beyond() would find it from that box's corners. Its box (2 ft either side,
// 4 ft behind to 4 + vo ahead) lies within 6 + vo / 2 of its middle, op + ov / 2 seen from above; the slack covers
// the rounding of the corners and their projections many times over. False whenever in doubt (NaN, a speed too
// small to give a direction).
bool surely_beyond(const quick_side own[2], vec3 op, vec3 ov, float vo) {
  if (!(vo == 0 || vo > 1e-6f) || !(vo < 1e15f)) return false;
  const double cx = double(op.x) + 0.5 * double(ov.x), cz = double(op.z) + 0.5 * double(ov.z);
  const double reach = 6 + 0.5 * double(vo);
  const double scale = 1e-4 * (std::fabs(double(op.x)) + std::fabs(double(op.z)) + double(vo) + reach + 1);
  for (int k = 0; k < 2; ++k) {
    const quick_side& q = own[k];
    if (!q.usable) continue;
    const double c = cx * q.nx + cz * q.nz, r = reach * q.length + scale * q.spread;
    if (c - r > q.hi || c + r < q.lo) return true;
  }
  return false;
}

}  // namespace

bool rider_box_surely_apart(const vec3 own[4], vec3 at, vec3 vel) {
  quick_side quick[2];
  quick_sides_of(sides_of(own), quick);
  return surely_beyond(quick, at, vel, vec3_length(vel));
}

bike_record* rider_ahead(bike_record* b, const velocity_axes& m, float v) {
  const vec3 pos = frame_position(b);
  vec3 own_box[4];
  box_corners(own_box, {pos.x, 0, pos.z}, m, -2, -(4 + v), 2, 4);
  const box_sides own = sides_of(own_box);
  quick_side quick[2];
  quick_sides_of(own, quick);
  bike_record* ahead = nullptr;
  float ahead_d2 = 0;
  for (int32_t s = 0; s < MAX_RIDERS; ++s) {
    bike_record* o = rider_slots[s];
    if (!o || o == b || !o->frame_body) continue;
    const vec3 op = frame_position(o);
    const vec3 ov = v3(dBodyGetLinearVel(o->frame_body));
    const float vo = vec3_length(ov);
    // Far riders first, from their position and speed alone; then the riders behind; then the whole boxes
    // (crossings of same-numbered sides alone never see a rider straight ahead going the same way).
    if (surely_beyond(quick, op, ov, vo)) continue;
    const velocity_axes om = rider_velocity_axes(o);
    if (!(vec3_dot(op - pos, m.back) < vec3_dot(pos - op, om.back))) continue;
    vec3 box[4];
    box_corners(box, {op.x, 0, op.z}, om, -2, -(4 + vo), 2, 4);
    if (beyond(own, box) || beyond(sides_of(box), own_box)) continue;
    const float dx = op.x - pos.x, dz = op.z - pos.z, d2 = dx * dx + dz * dz;
    if (!ahead || d2 < ahead_d2) ahead = o, ahead_d2 = d2;
  }
  return ahead;
}

float line_progress(bike_record* b) {
  const int32_t n = b->own_line.count;
  if (n <= 0) return 0;
  const vec3 pos = frame_position(b), fwd = frame_forward(b);
  const int32_t start = std::min(b->target_index, n) - 1;
  if (start < 0) return 0;
  float di = 0, dn = -1;
  int32_t examined = 0, i = start;
  for (; i >= 0; --i) {
    const float d = vec3_dot(point_of(own_point(b, i)) - pos, fwd);
    if (examined++ > 0) dn = di;
    di = d;
    if (d < 0) break;
  }
  if (!(dn > 0)) return float(i + 1);
  const float den = dn - di;
  const float f = den > 0 ? clampf(-di / den, 0, 1) : 0.0f;
  return float(i + 1) + f;
}

float turn_radius_to(bike_record* b, vec3 target, float o, const velocity_axes& m) {
  const vec3 q = target - frame_position(b);
  const float x = vec3_dot(q, m.right), z = -vec3_dot(q, m.back);
  if (z <= 0) return x >= 0 ? 10.0f : -10.0f;
  const float dx = o - x, dz = -z;
  const float k = 1.0f / std::sqrt(dx * dx + dz * dz);  // z > 0, so never 0/0
  const float ao = std::fabs(o);
  const float px = o - ao * dx * k, pz = -ao * dz * k;
  float x2 = x + 2 * (x - px);
  const float z2 = z + 2 * (z - pz);
  if (std::fabs(x2) < 0.000001f) x2 = std::signbit(x2) ? -0.000001f : 0.000001f;
  return (x2 * x2 + z2 * z2) / (2 * x2);
}

float avoid_rider(bike_record* b, float r, const velocity_axes& m, float v, float s, bike_record* other) {
  const float tau = std::fmin(100.0f, float(sim_tick - race_start_tick) / TICKS_PER_SECOND);
  const float f = clampf((tau - 3) * 0.5f, 0, 1) * clampf((tau - 120) * -0.01f, 0, 1);
  const vec3 own = frame_position(b), pos = frame_position(other);
  const vec3 c = own + m.right * r;
  const vec3 q = pos - c;
  const vec3 ov = v3(dBodyGetLinearVel(other->frame_body));
  const float ql = vec3_length(q);
  const vec3 around = ql > 0 ? ov - q * (vec3_dot(ov, q) / (ql * ql)) : ov;
  const float w = vec3_dot(around, m.back) < 0 ? vec3_length(around) : 0.0f;
  const float dist = vec3_length(pos - own);
  const float reach = 8 * f + 12;
  if (dist >= reach && w < s) {
    const float e = (w - v) * -0.2f;
    const float x = (v * e - 2.5f * e * e) - (w * e + dist);
    if (x > -reach) {
      s = s + (w - s) * clampf((x + reach) / 3, 0, 1);
      for (int32_t& l : b->lines_in_use) l = 0;
    }
  }
  if (dist < reach) s = std::fmin(s, (1 - 0.25f * f) * w);
  return s;
}

void autopilot_speed_control(bike_record* b, float v, float target) {
  const bool fallen = b->fall_timer > 0;
  if (!touching(b->rear_wheel)) {
    b->front_brake = b->rear_brake = 0;
    b->clutch = 1;
    const vec3 spin = frame_spin(b);
    const float pitch = spin.x;
    const float front = float(dBodyGetPosition(b->front_wheel_body)[1]);
    const float rear = float(dBodyGetPosition(b->rear_wheel_body)[1]);
    if ((rear <= front || pitch >= 0) && pitch >= -0.7853982f) {
      b->throttle = 0;
      if (front - rear > 1 && pitch >= -0.3926991f) {
        b->clutch = 0;
        b->rear_brake = 1;
      } else {
        b->clutch = 0.125f;
      }
    } else {
      b->throttle = fallen ? 0.0f : 1.0f;
      b->clutch = 0.125f;
    }
    return;
  }
  if (v < target - 1) {
    b->throttle = 1, b->front_brake = b->rear_brake = 0;
  } else if (v < target) {
    b->throttle = target - v, b->front_brake = b->rear_brake = 0;
  } else {
    b->throttle = 0;
    b->front_brake = b->rear_brake = clampf(v - target, 0, 1);
  }
  if (fallen) b->throttle = 0;
  if (b->gear > 0) {
    b->clutch = 1;
  } else {
    const float rpm = b->engine_speed * 9.549296f;
    b->clutch = clampf((rpm - (b->stock.downshift_rpm - 1000)) / 1000, 0, 1);
  }
}

float autopilot_start_controls(bike_record* b, float s) {
  float x = 4 * s;
  if (!(x >= 0)) x = 0;
  if (x < 0.75f) {
    b->assist_flags &= uint8_t(~ASSIST_AUTO_SHIFT);
    b->gear = b->stock.gear_ratio[1] > 0 ? 1 : 0;
  } else {
    b->assist_flags |= ASSIST_AUTO_SHIFT;
    if (x > 1) x = 1;
  }
  const bool fallen = b->fall_timer > 0;
  b->throttle = fallen ? 0.0f : 1.0f;
  b->sit_dab = fallen ? 0.0f : 1 - x;
  b->clutch = x;
  b->front_brake = b->rear_brake = 0;
  b->steer = 0;
  return x;
}

void autopilot_drive(bike_record* b) {
  if (sim_tick - b->last_advance_tick > 3 * TICKS_PER_SECOND) {
    b->recovery_state = 3;
    return;
  }
  b->sit_dab = 0;
  const int32_t count = b->own_line.count;
  if (count <= 0) return;
  const vec3 pos = frame_position(b);

  // The speed the line asks for here.
  const float prog = line_progress(b);
  const int32_t i = int32_t(prog);
  const float f = prog - float(i);
  const float v = frame_speed(b);
  const float vd = speed_floor(v);
  const float si = std::fabs(own_point(b, i).speed);
  float target = si + (std::fabs(own_point(b, i + 1).speed) - si) * f;

  // The next jump: a point whose next point is airborne too.
  int32_t jump = -1;
  const int32_t jump_end = std::min(i + 20, count - 1);  // the pair (J, J + 1) stays inside the line
  for (int32_t j = std::max(i, 0); j < jump_end; ++j)
    if (own_point(b, j).speed < 0 && own_point(b, j + 1).speed < 0) {
      jump = j;
      break;
    }
  const float time_to_jump =
      jump >= 0 ? float(jump - i) * 0.25f + vec3_length(point_of(own_point(b, i)) - pos) / vd : 1000000.0f;

  const vec3 spin = frame_spin(b);
  const float lean = body_lean_angle(b->frame_body);
  const velocity_axes m = rider_velocity_axes(b);

  // Grip: how hard the ground presses the wheels, in g.
  const float mass = b->total_mass > 0 ? b->total_mass : 1.0f;
  const float load = (wheel_load(b->front_wheel) + wheel_load(b->rear_wheel)) / (G_FEET * mass);
  const float grip = std::isfinite(load) ? std::fmax(1.0f, load - 1) : 1.0f;
  float rate_limit = PI_F / grip;
  const float lean_radius = -v * v / (G_FEET * grip * tan_floor(std::tan(lean)));

  // Riders ahead whose boxes overlap.
  bike_record* ahead = rider_ahead(b, m, v);
  if (ahead) target = avoid_rider(b, lean_radius, m, v, target, ahead);

  // The steering target.
  float gain = 4;
  vec3 aim;
  if (b->gates_passed == 0) {
    aim = line_at(b, prog + 4);
  } else {
    int32_t straight = 0;
    for (int32_t k = i + 1; k < std::min(i + 7, count); ++k) {
      const vec3 q = horizontal(point_of(own_point(b, k)) - pos);
      const float along = vec3_dot(q, m.back);
      if (!(along < 0) || std::fabs(vec3_dot(q, m.right)) > -along * 0.125f) break;
      ++straight;
    }
    const float sf = clampf(float(straight - 20) * -0.05882353f, 0, 1);
    gain = 4 * sf;
    rate_limit *= sf;
    if (time_to_jump >= 2) {
      aim = line_at(b, prog + (straight > 4 && std::fabs(lean) < 0.3926991f ? 3.0f : 2.0f));
    } else {
      const float h = clampf((time_to_jump - 2) * -2, 0, 1);
      const vec3 p3 = point_of(own_point(b, i + 3));
      aim = p3 + (pos + point_of(own_point(b, jump + 3)) - point_of(own_point(b, jump)) - p3) * h;
    }
  }

  const float r = turn_radius_to(b, aim, lean_radius, m);
  float a = std::atan(-v * v / (G_FEET * grip * r));

  // The ground limits the lean: along the line ahead, then where the front wheel is going.
  const float a_before = a;
  for (int32_t k = 4; k >= 0; --k) a = ground_limited_lean(b, point_of(own_point(b, i + k)), a, lean);
  const vec3 fw = v3(dBodyGetPosition(b->front_wheel_body)) + v3(dBodyGetLinearVel(b->front_wheel_body)) * 0.25f;
  a = ground_limited_lean(b, fw, a, lean);
  if (a != a_before) {
    target = std::fmin(target, std::sqrt(std::tan(std::fabs(a)) * grip * std::fabs(r) * G_FEET));
    b->speed_limited_tick = sim_tick;
  }

  // Throttle factor: less while the front wheel slides.
  const float front_slide = vec3_length(v3(b->front_wheel.contact.velocity));
  float phi = touching(b->front_wheel) ? clampf((front_slide - 16) * -0.0625f, 0, 1) : 1.0f;
  if (v < 7.5f) {
    a = 0, phi = 1;
  } else if (v < 10) {
    const float k = clampf((v - 7.5f) * 0.4f, 0, 1);
    a *= k;
    phi = 1 - (1 - phi) * k;
  }
  if (time_to_jump < 3) {
    const float k = clampf((time_to_jump - 3) * -0.5f, 0, 1);
    phi = phi + (1 - phi) * k;
    target = target + (std::fmax(v, si + 2) - target) * k;
    const float limit = 1.5707964f - 1.3744469f * k;
    a = clampf(a, -limit, limit);
    const float k2 = clampf((time_to_jump - 3) * -0.33333334f, 0, 1);
    rate_limit = rate_limit + (0.3926991f - rate_limit) * k2;
  }

  // The lean rate asked for, twice as quick back toward upright.
  const float e = (a - lean) * gain;
  if ((lean >= 0 && e < 0) || (lean < 0 && e >= 0)) rate_limit *= 2;
  const float c = clampf(e, -rate_limit, rate_limit);

  b->full_lock_speed = 1;
  b->restricted_lock_speed = 50;
  b->restricted_lock = clampf((1 + 4 * std::fmin(std::fabs(c) / PI_F, 1.0f)) * (PI_F / 180), 0, PI_F / 4);

  const float d = clampf(c - spin.z, -0.125f, 0.125f);
  const float servo = bike_steer_servo(b, bike_front_slip_angle(b));
  float steer;
  if (!touching(b->front_wheel)) {
    steer = servo;
  } else {
    const float wanted = (spin.z - (c - d)) * 4;  // 0 while the roll rate is within 0.125 of c
    const float k = clampf((front_slide - 4) * -0.25f, 0, 1);
    steer = servo + (wanted - servo) * k;
  }
  b->steer = clampf(steer, -1, 1);

  autopilot_speed_control(b, v, target);

  // The throttle moves smoothly: down by 1/32 a tick at most, or up by 1/32 a tick at most just after a cap.
  float t = phi * b->throttle;
  if (sim_tick - b->speed_limited_tick >= TICKS_PER_SECOND / 8)
    t = clampf(t, b->previous_throttle - 0.03125f, 1);
  else
    t = clampf(t, 0, b->previous_throttle + 0.03125f);
  b->previous_throttle = t;
  b->throttle = b->fall_timer > 0 ? 0.0f : clampf(t, 0, 1);
}

int autopilot_target_point_of(bike_record* b, int32_t n, float out[3]) {
  if (b->personality > 0) {
    if (b->target_index < b->own_line.count) {
      const line_point& p = own_point(b, b->target_index);
      out[0] = p.x, out[1] = p.y, out[2] = p.z;
      return 1;
    }
    return next_gate_centre(b, out) ? 1 : 0;
  }
  for (; n <= 2; ++n) {
    const int32_t s = line_section(robot_switch_points(b->gates_passed) + n);
    const line_slot* l = fastest_slot(s);
    if (!l || l->point_count < 2 || n > 1) return next_gate_centre(b, out) ? 1 : 0;
    const vec3 pos = frame_position(b);
    int32_t near = 0;
    float best = 0;
    for (int32_t k = 0; k < l->point_count; ++k) {
      const float d2 = vec3_length_sq(point_of(l->points[k]) - pos);
      if (k == 0 || d2 < best) best = d2, near = k;
    }
    if (near == l->point_count - 1) continue;  // at the end: the next section's line
    const line_point* p = &l->points[near];
    if (near + 4 < l->point_count) {
      p = &l->points[near + 4];
    } else if (const line_slot* next = fastest_slot(line_section(robot_switch_points(b->gates_passed) + n + 1))) {
      p = &next->points[std::min(near + 4 - l->point_count, next->point_count - 1)];
    }
    out[0] = p->x, out[1] = p->y, out[2] = p->z;
    return 1;
  }
  return next_gate_centre(b, out) ? 1 : 0;
}
