// The rider state frame: quantising a bike's pose into 39 bytes and posing a bike from 39- or 26-byte frames.
#include "bike/rider_state_frame.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__SSE__)
#include <xmmintrin.h>
#endif

#include "base/math_constants.h"
#include "bike/bike_bodies.h"
#include "bike/bike_crash.h"
#include "bike/bike_record.h"
#include "bike/bike_services.h"
#include "bike/ode_vec.h"
#include "platform/quav_check.h"
#include "race/race_services.h"
#include "terrain/terrain.h"

namespace {


float clamp_to(float v, float lo, float hi) { return v > hi ? hi : (v < lo ? lo : v); }

// floor(t x 255) of an already scaled t, which is clamped to [0, 1] first, with the slack of state_quantize.
uint8_t byte_of_fraction(double t) {
  if (!(t > 0.0)) return 0;
  if (t >= 1.0) return 255;
  const int32_t q = int32_t(t * 255.0 + STATE_CODE_SLACK);  // positive, so the truncation is the floor
  return q >= 255 ? 255 : uint8_t(q);
}

inline void put_le(uint8_t* out, uint32_t v, int bytes) {
  out[0] = uint8_t(v), out[1] = uint8_t(v >> 8);
  if (bytes == 3) out[2] = uint8_t(v >> 16);
}
// The frame's fields are two or three bytes long.
uint32_t get_le(const uint8_t* in, int bytes) {
  const uint32_t v = uint32_t(in[0]) | uint32_t(in[1]) << 8;
  return bytes == 3 ? v | uint32_t(in[2]) << 16 : v;
}

rider_state_scales scales_of(const bike_record* b) {
  rider_state_scales s;
  s.terrain_size = current_terrain ? current_terrain->terrain_size : 0.0f;
  s.height_origin = rider_state_height_origin;
  s.swingarm_travel = b->stock.swingarm_travel;
  s.fork_travel = b->stock.fork_travel;
  s.lean_min = b->stock.legacy_lean_min;
  s.lean_max = b->stock.legacy_lean_max;
  return s;
}

// A quaternion in single precision, each component rounded to the nearest float.
void quat_floats(const dReal* q, float out[4]) {
#if defined(__SSE2__)
  _mm_storeu_ps(out, _mm_movelh_ps(_mm_cvtpd_ps(_mm_loadu_pd(q)), _mm_cvtpd_ps(_mm_loadu_pd(q + 2))));
#else
  for (int c = 0; c < 4; ++c) out[c] = float(q[c]);
#endif
}

// n doubles copied two at a time: a copy of this size as a library call or a string instruction costs more to start
// than to do.
inline void copy_doubles(double* to, const double* from, size_t n) {
  size_t k = 0;
#if defined(__SSE2__)
  for (; k + 2 <= n; k += 2) _mm_storeu_pd(to + k, _mm_loadu_pd(from + k));
#endif
  for (; k < n; ++k) to[k] = from[k];
}

vec3 sub(const float a[3], const float b[3]) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }


// The axle angle of a frame byte, -pi..pi.
float axle_angle(uint8_t code) { return float(code) / 255.0f * (2.0f * PI_F) - PI_F; }

// The wheel's turn about its axle (-1, 0, 0) for each axle byte, made once.
const dQuaternion* axle_turns() {
  struct table {
    dQuaternion q[256];
  };
  static const table t = [] {
    table made;
    const vec3 axis = {-1, 0, 0};
    for (int c = 0; c < 256; ++c) dQFromAxisAndAngle(made.q[c], axis.x, axis.y, axis.z, axle_angle(uint8_t(c)));
    return made;
  }();
  return t.q;
}

// The product b c, each component's terms summed in the order the physics library's dQMultiply0 sums them, so the
// bodies stand as bit for bit as the library would turn them.
inline void quat_multiply(dQuaternion a, const dReal* b, const dReal* c) {
  const double b0 = b[0], b1 = b[1], b2 = b[2], b3 = b[3], c0 = c[0], c1 = c[1], c2 = c[2], c3 = c[3];
  a[0] = b0 * c0 - b1 * c1 - b2 * c2 - b3 * c3;
  a[1] = b0 * c1 + b1 * c0 + b2 * c3 - b3 * c2;
  a[2] = b0 * c2 + b2 * c0 + b3 * c1 - b1 * c3;
  a[3] = b0 * c3 + b3 * c0 + b1 * c2 - b2 * c1;
}

// The parent's orientation times the wheel's turn of an axle byte.
inline void axle_turned(dQuaternion out, const dReal* parent, uint8_t code) { quat_multiply(out, parent, axle_turns()[code]); }

// The parent's orientation times a rotation by angle about an axis given in the parent's own coordinates: the
// steering's (which = 0) or the swingarm's (1), the rotation kept on the bike while its axis and angle stay.
inline void memo_turned(bike_record* b, int which, dQuaternion out, const dReal* parent, vec3 axis, float angle) {
  const float key[4] = {axis.x, axis.y, axis.z, angle};
  double* r = b->decode_turns[which];
  if (!b->decode_turns_valid[which] || std::memcmp(key, b->decode_turn_keys[which], sizeof key) != 0) {
    dQFromAxisAndAngle(r, axis.x, axis.y, axis.z, angle);
    std::memcpy(b->decode_turn_keys[which], key, sizeof key);
    b->decode_turns_valid[which] = 1;
  }
  quat_multiply(out, parent, r);
}

// Where the physics library keeps a body's position, rotation, quaternion and velocities: byte offsets from the
// body's handle, the same for every body, read off the library's own getters. A decode writes a body's pose and
// velocities there itself, and reads its quaternion there, when direct is 1: a body without collision shapes then
// holds exactly what its setters would leave (they store the values, the quaternion's setter normalising it and
// making the rotation from it with the library's own dNormalize4 and dQtoR, and mark the shapes moved, of which
// there are none), as checked on bodies of a world of its own before the first decode takes this way; else every
// body is set and read through the library's calls.
struct body_layout {
  ptrdiff_t position, rotation, quaternion, linear, angular;
  bool direct;
};

inline dReal* body_field(dBodyID body, ptrdiff_t at) {
  return reinterpret_cast<dReal*>(reinterpret_cast<char*>(body) + at);
}

// The rotation matrix (3 rows of 4, the fourth 0) of a unit quaternion, as the quaternion's setter makes it: the
// library's dQtoR, each entry summed in its order (the probe below compares the two), kept in registers here.
inline void rotation_of(const dReal* q, dReal* r) {
  const double w = q[0], x = q[1], y = q[2], z = q[3];
  const double xx = 2 * x * x, yy = 2 * y * y, zz = 2 * z * z;
  r[0] = 1 - yy - zz, r[1] = 2 * (x * y - w * z), r[2] = 2 * (x * z + w * y), r[3] = 0;
  r[4] = 2 * (x * y + w * z), r[5] = 1 - xx - zz, r[6] = 2 * (y * z - w * x), r[7] = 0;
  r[8] = 2 * (x * z - w * y), r[9] = 2 * (y * z + w * x), r[10] = 1 - xx - yy, r[11] = 0;
}

// Quaternions of a unit's length, of other lengths, with w below 0, near the smallest and largest numbers.
const dReal probe_turns[][4] = {{1, 0, 0, 0},         {0.5, -0.5, 0.5, 0.5},        {0.9238795, 0.1, -0.3, 0.2},
                                {-3, 1e-3, 2, 0.25},  {1e-150, 2e-150, 0, -3e-150}, {7e150, 1e150, -2e150, 0},
                                {0.0001, 0.99999, -0.001, 0.002}, {0.2, -0.4, 0.6, -0.66332496}};

// 1 when rotation_of gives the library's dQtoR to the bit (pure arithmetic: any thread may ask).
bool same_rotation() {
  static const bool same = [] {
    for (const dReal* q : probe_turns) {
      dQuaternion n = {q[0], q[1], q[2], q[3]};
      dNormalize4(n);
      dMatrix3 ours, theirs;
      rotation_of(n, ours);
      dQtoR(n, theirs);
      if (std::memcmp(ours, theirs, sizeof ours) != 0) return false;
    }
    return true;
  }();
  return same;
}

body_layout probe_body_layout() {
  body_layout l = {};
  if (!same_rotation()) return l;
  dWorldID world = dWorldCreate();
  if (!world) return l;
  dBodyID a = dBodyCreate(world), c = dBodyCreate(world);
  auto offset = [](dBodyID body, const dReal* field) {
    return reinterpret_cast<const char*>(field) - reinterpret_cast<const char*>(body);
  };
  l.position = offset(a, dBodyGetPosition(a));
  l.rotation = offset(a, dBodyGetRotation(a));
  l.quaternion = offset(a, dBodyGetQuaternion(a));
  l.linear = offset(a, dBodyGetLinearVel(a));
  l.angular = offset(a, dBodyGetAngularVel(a));
  bool same = offset(c, dBodyGetPosition(c)) == l.position && offset(c, dBodyGetRotation(c)) == l.rotation &&
              offset(c, dBodyGetQuaternion(c)) == l.quaternion && offset(c, dBodyGetLinearVel(c)) == l.linear &&
              offset(c, dBodyGetAngularVel(c)) == l.angular && !dBodyGetFirstGeom(a) && !dBodyGetFirstGeom(c);
  for (size_t k = 0; same && k < sizeof probe_turns / sizeof probe_turns[0]; ++k) {
    const dReal* q = probe_turns[k];
    const dReal p[3] = {1.5 + double(k), -2.25e3, 1.0 / 3}, v[3] = {0.1f, -2.5f, 1e-7}, w[3] = {-0.3, 4.0f, 9e9};
    dBodySetPosition(a, p[0], p[1], p[2]);
    dBodySetQuaternion(a, q);
    dBodySetLinearVel(a, v[0], v[1], v[2]);
    dBodySetAngularVel(a, w[0], w[1], w[2]);
    dQuaternion n = {q[0], q[1], q[2], q[3]};
    dNormalize4(n);
    std::memcpy(body_field(c, l.position), p, sizeof p);
    std::memcpy(body_field(c, l.quaternion), n, sizeof n);
    rotation_of(n, body_field(c, l.rotation));
    std::memcpy(body_field(c, l.linear), v, sizeof v);
    std::memcpy(body_field(c, l.angular), w, sizeof w);
    same = std::memcmp(dBodyGetPosition(a), dBodyGetPosition(c), 3 * sizeof(dReal)) == 0 &&
           std::memcmp(dBodyGetQuaternion(a), dBodyGetQuaternion(c), sizeof(dQuaternion)) == 0 &&
           std::memcmp(dBodyGetRotation(a), dBodyGetRotation(c), sizeof(dMatrix3)) == 0 &&
           std::memcmp(dBodyGetLinearVel(a), dBodyGetLinearVel(c), 3 * sizeof(dReal)) == 0 &&
           std::memcmp(dBodyGetAngularVel(a), dBodyGetAngularVel(c), 3 * sizeof(dReal)) == 0;
  }
  dBodyDestroy(a);
  dBodyDestroy(c);
  dWorldDestroy(world);
  l.direct = same;
  return l;
}

const body_layout& layout() {
  static const body_layout l = probe_body_layout();
  return l;
}

// A body posed as dBodySetPosition and dBodySetQuaternion pose it (q may be the body's own quaternion): written
// straight into a body without shapes where the library holds values so, else through the setters.
void place(dBodyID body, double x, double y, double z, const dReal* q) {
  const body_layout& l = layout();
  if (!l.direct || dBodyGetFirstGeom(body)) {
    dBodySetPosition(body, x, y, z);
    dBodySetQuaternion(body, q);
    return;
  }
  const double w = q[0], qx = q[1], qy = q[2], qz = q[3];
  dReal* at = body_field(body, l.position);
  at[0] = x, at[1] = y, at[2] = z;
  dReal* held = body_field(body, l.quaternion);
  held[0] = w, held[1] = qx, held[2] = qy, held[3] = qz;
  dNormalize4(held);  // as the setter does
  rotation_of(held, body_field(body, l.rotation));
}
void place(dBodyID body, vec3 p, const dReal* q) { place(body, p.x, p.y, p.z, q); }

}  // namespace

uint8_t rider_state_byte(int32_t fall_timer, int32_t gear, float foot_blend, float throttle) {
  if (fall_timer > 0) {
    int64_t t = (int64_t(fall_timer) * 15 - 15) / 127;
    return uint8_t(RIDER_STATE_DOWN | ((t < 15 ? t : 15) << 4));
  }
  int32_t g = gear < 0 ? 0 : (gear > 6 ? 6 : gear);
  float th = throttle * 15.0f;
  int32_t t = th > 0.0f ? (th < 15.0f ? int32_t(th) : 15) : 0;  // truncation; NaN gives 0
  return uint8_t(g | (foot_blend > 0.0f ? 8 : 0) | (t << 4));
}

int32_t rider_state_fall_timer(uint8_t state) { return (state >> 4) * 127 / 15 + 1; }

void rider_state_pack(const rider_state_values& v, const rider_state_scales& s, uint8_t out[RIDER_STATE_FRAME_BYTES]) {
  const float size = s.terrain_size, y0 = s.height_origin;
  put_le(out + 0, state_quantize(v.frame_position[0], 0, size, 24), 3);
  put_le(out + 3, state_quantize(v.frame_position[1], y0, y0 + size, 24), 3);
  put_le(out + 6, state_quantize(v.frame_position[2], 0, size, 24), 3);
  for (int i = 0; i < 4; ++i) put_le(out + 9 + 2 * i, state_quantize(v.frame_orientation[i], -1, 1, 16), 2);
  const double steer = clamp_to(v.steering_angle, -PI_F / 4, PI_F / 4);
  out[17] = byte_of_fraction((steer + PI_F / 4) * (2.0 / PI_F));
  out[18] = uint8_t(state_quantize(v.swingarm_angle, -s.swingarm_travel, 0, 8) | 1);
  out[19] = uint8_t(state_quantize(v.fork_position, -s.fork_travel, 0, 8) & ~1u);
  for (int i = 0; i < 3; ++i)
    put_le(out + 20 + 2 * i, state_quantize(v.rider_offset[i], -RIDER_OFFSET_RANGE, RIDER_OFFSET_RANGE, 16), 2);
  for (int i = 0; i < 4; ++i) put_le(out + 26 + 2 * i, state_quantize(v.rider_orientation[i], -1, 1, 16), 2);
  out[34] = byte_of_fraction((double(clamp_to(v.front_axle_angle, -PI_F, PI_F)) + PI_F) * (1.0 / (2.0 * PI_F)));
  out[35] = byte_of_fraction((double(clamp_to(v.rear_axle_angle, -PI_F, PI_F)) + PI_F) * (1.0 / (2.0 * PI_F)));
  out[36] = v.state;
  put_le(out + 37, state_quantize(v.engine_rpm, 0, ENGINE_RPM_RANGE, 16), 2);
}

rider_state_values rider_state_unpack(const uint8_t* f, int32_t version, const rider_state_scales& s) {
  rider_state_values v = {};
  const float size = s.terrain_size, y0 = s.height_origin;
  v.frame_position[0] = state_dequantize(get_le(f + 0, 3), 0, size, 24);
  v.frame_position[1] = state_dequantize(get_le(f + 3, 3), y0, y0 + size, 24);
  v.frame_position[2] = state_dequantize(get_le(f + 6, 3), 0, size, 24);
  for (int i = 0; i < 4; ++i) v.frame_orientation[i] = float(state_dequantize(get_le(f + 9 + 2 * i, 2), -1, 1, 16));
  v.steering_angle = float(f[17]) / 255.0f * (PI_F / 2) - PI_F / 4;
  v.swingarm_angle = (float(f[18]) / 255.0f - 1.0f) * s.swingarm_travel;
  v.fork_position = (float(f[19]) / 255.0f - 1.0f) * s.fork_travel;
  const uint8_t* tail;
  if (version == 4) {
    v.rider_lean = s.lean_min + float(f[20]) / 255.0f * (s.lean_max - s.lean_min);
    std::memcpy(v.rider_orientation, v.frame_orientation, sizeof v.rider_orientation);
    tail = f + 21;
  } else {
    for (int i = 0; i < 3; ++i)
      v.rider_offset[i] =
          float(state_dequantize(get_le(f + 20 + 2 * i, 2), -RIDER_OFFSET_RANGE, RIDER_OFFSET_RANGE, 16));
    for (int i = 0; i < 4; ++i) v.rider_orientation[i] = float(state_dequantize(get_le(f + 26 + 2 * i, 2), -1, 1, 16));
    tail = f + 34;
  }
  v.front_axle_angle = axle_angle(tail[0]);
  v.rear_axle_angle = axle_angle(tail[1]);
  v.state = tail[2];
  v.engine_rpm = float(get_le(tail + 3, 2)) / 65535.0f * ENGINE_RPM_RANGE;
  return v;
}

namespace {

// The fields of the state byte and the engine speed after the bodies' 49 values of a pose.
void pose_fields(const bike_record* b, double* f) {
  f[0] = b->fall_timer, f[1] = b->gear, f[2] = b->foot_blend, f[3] = b->throttle, f[4] = b->engine_speed;
}

// What the frame of a bike is made from: its bodies' positions and quaternions and the fields of the state byte
// and the engine speed.
void pose_of(const bike_record* cb, double out[BIKE_BODY_COUNT * 7 + 5]) {
  bike_record* b = const_cast<bike_record*>(cb);
  const body_layout& l = layout();
  for (int32_t i = 0; i < BIKE_BODY_COUNT; ++i) {
    dBodyID body = bike_body(b, i);
    const dReal* p = l.direct ? body_field(body, l.position) : dBodyGetPosition(body);
    const dReal* q = l.direct ? body_field(body, l.quaternion) : dBodyGetQuaternion(body);
    std::memcpy(out + 7 * i, p, 3 * sizeof(double));
    std::memcpy(out + 7 * i + 3, q, 4 * sizeof(double));
  }
  pose_fields(b, out + 7 * BIKE_BODY_COUNT);
}

// The values of the bike's frame as it stands, from its pose as pose_of reads it (pose), its joints and its fields.
void values_of(const bike_record* cb, const double* pose, rider_state_values& v) {
  bike_record* b = const_cast<bike_record*>(cb);  // the physics library's getters take non-const handles
  v = {};
  const double* fp = pose + 7 * BODY_FRAME;
  const double* fq = fp + 3;
  const double* rp = pose + 7 * BODY_RIDER;
  const double* rq = rp + 3;
  for (int i = 0; i < 3; ++i) {
    v.frame_position[i] = fp[i];
    v.rider_offset[i] = float(rp[i] - fp[i]);
  }
  for (int i = 0; i < 4; ++i) {
    v.frame_orientation[i] = float(fq[i]);
    v.rider_orientation[i] = float(rq[i]);
  }
  v.steering_angle = float(dJointGetHingeAngle(b->steering_hinge));
  v.swingarm_angle = float(dJointGetHingeAngle(b->swingarm_hinge));
  v.fork_position = float(dJointGetSliderPosition(b->fork_slider));
  v.front_axle_angle = float(dJointGetHingeAngle(b->front_axle));
  v.rear_axle_angle = float(dJointGetHingeAngle(b->rear_axle));
  v.state = rider_state_byte(b->fall_timer, b->gear, b->foot_blend, b->throttle);
  v.engine_rpm = b->engine_speed * float(60.0 / (2.0 * PI));
}

// The bike's pose as pose_of reads it and its scales' terrain fields; 1 when its cache holds the frame of them.
bool pose_cached(const bike_record* b, double now[BIKE_BODY_COUNT * 7 + 5], float scales[2]) {
  pose_of(b, now);
  scales[0] = current_terrain ? current_terrain->terrain_size : 0.0f;
  scales[1] = rider_state_height_origin;
  return b->cached_frame_valid && std::memcmp(now, b->cached_pose, sizeof b->cached_pose) == 0 &&
         std::memcmp(scales, b->cached_scales, sizeof b->cached_scales) == 0;
}

}  // namespace

void rider_state_encode(const bike_record* cb, uint8_t out[RIDER_STATE_FRAME_BYTES]) {
  QUAV_CHECK(cb != nullptr && out != nullptr);
  // The cache is the bike's own (a pose encodes to one frame however often it is asked for), so it is kept through a
  // const bike too: the gates and the demo recording ask for the same frame within a tick.
  bike_record* b = const_cast<bike_record*>(cb);
  double now[BIKE_BODY_COUNT * 7 + 5];
  float scales[2];
  if (pose_cached(b, now, scales)) {
    std::memcpy(out, b->cached_frame, RIDER_STATE_FRAME_BYTES);
    return;
  }
  rider_state_values v;
  values_of(b, now, v);
  rider_state_pack(v, scales_of(b), out);
  std::memcpy(b->cached_frame, out, RIDER_STATE_FRAME_BYTES);
  copy_doubles(b->cached_pose, now, sizeof now / sizeof now[0]);
  std::memcpy(b->cached_scales, scales, sizeof scales);
  b->cached_frame_valid = 1;
}

void rider_state_take(const bike_record* b, rider_state_taken* out) {
  QUAV_CHECK(b != nullptr && out != nullptr);
  double now[BIKE_BODY_COUNT * 7 + 5];
  float scales[2];
  out->whole = pose_cached(b, now, scales);
  if (out->whole) {
    std::memcpy(out->frame, b->cached_frame, RIDER_STATE_FRAME_BYTES);
    return;
  }
  values_of(b, now, out->values);
  out->scales = scales_of(b);
}

void rider_state_encode_taken(const rider_state_taken& t, uint8_t out[RIDER_STATE_FRAME_BYTES]) {
  if (t.whole)
    std::memcpy(out, t.frame, RIDER_STATE_FRAME_BYTES);
  else
    rider_state_pack(t.values, t.scales, out);
}

namespace {

// The bodies' orientations before and after a decode in single precision, one after another, and an unused eighth
// that turns nowhere, for angular_velocities_between four at a time.
constexpr int32_t QUAT_LANES = 8;
static_assert(BIKE_BODY_COUNT == QUAT_LANES - 1);

// The bike's bodies in bike_body order, which is the order of the record's fields.
void bodies_of(const bike_record* b, dBodyID bodies[BIKE_BODY_COUNT]) {
  static_assert(offsetof(bike_record, rider_body) - offsetof(bike_record, frame_body) ==
                (BIKE_BODY_COUNT - 1) * sizeof(dBodyID));
  std::memcpy(bodies, &b->frame_body, BIKE_BODY_COUNT * sizeof(dBodyID));
}

// The orientations the bodies hold before the decode (read only when the velocities are set).
void orientations_before(const dBodyID bodies[BIKE_BODY_COUNT], bool moving, float q0[4 * QUAT_LANES]) {
  q0[4 * (QUAT_LANES - 1)] = 1;
  for (int c = 1; c < 4; ++c) q0[4 * (QUAT_LANES - 1) + c] = 0;
  if (!moving) return;
  const body_layout& l = layout();
  if (l.direct)
    for (int32_t i = 0; i < BIKE_BODY_COUNT; ++i) quat_floats(body_field(bodies[i], l.quaternion), q0 + 4 * i);
  else
    for (int32_t i = 0; i < BIKE_BODY_COUNT; ++i) quat_floats(dBodyGetQuaternion(bodies[i]), q0 + 4 * i);
}

// The rider state byte: a fall starts or ends here, since a decoded rider's timer is not counted down. True when
// the rider was put back on his bike, which hands his body its own pose again.
bool apply_state_byte(bike_record* b, uint8_t state) {
  const stock_bike& s = b->stock;
  bool feet_down, reattached = false;
  if ((state & 7) == RIDER_STATE_DOWN) {
    if (b->fall_timer == 0) {
      bike_seed_fallen_feet(b);
      dJointAttach(b->rider_joint, nullptr, nullptr);
    }
    b->throttle = 0;
    b->fall_timer = rider_state_fall_timer(state);
    feet_down = true;
  } else {
    if (b->fall_timer != 0) {
      dVector3 at;
      dQuaternion turn;
      const dReal* p = dBodyGetPosition(b->rider_body);
      for (int i = 0; i < 3; ++i) at[i] = p[i];
      std::memcpy(turn, dBodyGetQuaternion(b->rider_body), sizeof turn);
      bike_rider_reattach(b);
      dBodySetPosition(b->rider_body, at[0], at[1], at[2]);
      dBodySetQuaternion(b->rider_body, turn);
      reattached = true;
    }
    b->fall_timer = 0;
    int32_t g = (state & 7) < 5 ? (state & 7) : 5;
    while (g > 0 && !(s.gear_ratio[g] > 0)) --g;
    b->gear = g;
    b->throttle = float(state >> 4) / 15.0f;
    feet_down = (state & 8) != 0;
  }
  fallen_feet_step(b);
  if (feet_down) b->foot_blend = std::fmin(1.0f, b->foot_blend + 8.0f * TICK_SECONDS);
  return reattached;
}

// The velocities of the change from q0 (orientations_before) to pose (pose_of's values of the bike after the decode),
// the positions saved from pose, and the frame cached for a version-5 one.
// spun: the one-tick angular velocities already worked out for q0 and pose, or null.
void finish_decode(bike_record* b, const dBodyID bodies[BIKE_BODY_COUNT], const uint8_t* frame, int32_t version,
                   int32_t ticks, bool moving, const float q0[4 * QUAT_LANES], const double* pose,
                   const float* spun = nullptr) {
  alignas(16) float q1[4 * QUAT_LANES], omega[3 * QUAT_LANES];
  const float* spins = omega;  // the bodies' angular velocities, 3 a body
  if (moving && spun && ticks <= 1) {
    spins = spun;
  } else if (moving && spun) {
    std::memcpy(omega, spun, 3 * BIKE_BODY_COUNT * sizeof(float));
  } else if (moving) {
    for (int32_t i = 0; i < BIKE_BODY_COUNT; ++i) quat_floats(pose + 7 * i + 3, q1 + 4 * i);
    q1[4 * (QUAT_LANES - 1)] = 1;
    for (int c = 1; c < 4; ++c) q1[4 * (QUAT_LANES - 1) + c] = 0;
    angular_velocities_between(q0, q1, QUAT_LANES, omega);
  }
  // Spread over the ticks: a single tick's (the playback's) are the velocities of one tick, unscaled.
  const float per_tick = ticks > 1 ? 1.0f / float(ticks) : 1.0f, per_span = float(TICKS_PER_SECOND) * per_tick;
  if (moving && ticks > 1)
    for (float& component : omega) component *= per_tick;
  // Each value is stored where it goes, none through a copy on the stack: a wide read of values just written one
  // by one would wait for them to reach the cache.
  const body_layout& l = layout();
  for (int32_t i = 0; i < BIKE_BODY_COUNT; ++i) {
    const double* p = pose + 7 * i;
    const float x = float(p[0]), y = float(p[1]), z = float(p[2]);
    float* saved = b->saved_positions[i];
    if (moving) {
      const float* spin = spins + 3 * i;
      if (l.direct) {
        dReal* linear = body_field(bodies[i], l.linear);
        dReal* angular = body_field(bodies[i], l.angular);
        linear[0] = (x - saved[0]) * per_span, linear[1] = (y - saved[1]) * per_span;
        linear[2] = (z - saved[2]) * per_span;
        angular[0] = spin[0], angular[1] = spin[1], angular[2] = spin[2];
      } else {
        dBodySetLinearVel(bodies[i], (x - saved[0]) * per_span, (y - saved[1]) * per_span, (z - saved[2]) * per_span);
        dBodySetAngularVel(bodies[i], spin[0], spin[1], spin[2]);
      }
    }
    saved[0] = x, saved[1] = y, saved[2] = z;  // bike_positions_save
  }
  b->cached_frame_valid = version != 4;
  if (b->cached_frame_valid) {
    std::memcpy(b->cached_frame, frame, RIDER_STATE_FRAME_BYTES);
    b->cached_scales[0] = current_terrain ? current_terrain->terrain_size : 0.0f;
    b->cached_scales[1] = rider_state_height_origin;
  }
}

}  // namespace

void rider_state_decode(bike_record* b, const uint8_t* frame, int32_t version, int32_t ticks) {
  QUAV_CHECK(b != nullptr && frame != nullptr);
  const stock_bike& s = b->stock;
  const rider_state_values v = rider_state_unpack(frame, version, scales_of(b));
  const bool moving = ticks > 0 && sim_tick > 0;
  dBodyID bodies[BIKE_BODY_COUNT];
  bodies_of(b, bodies);
  alignas(16) float q0[4 * QUAT_LANES];
  orientations_before(bodies, moving, q0);

  // Frame, then the bodies hung from it, each placed at its build offset and turned by its joint's angle.
  dQuaternion q;
  for (int i = 0; i < 4; ++i) q[i] = v.frame_orientation[i];
  place(b->frame_body, v.frame_position[0], v.frame_position[1], v.frame_position[2], q);  // normalised as ever
  const dReal* frame_q = dBodyGetQuaternion(b->frame_body);

  vec3 steer_axis = sub(s.fork_upper_pos, s.fork_lower_pos);
  memo_turned(b, 0, q, frame_q, steer_axis, v.steering_angle);
  place(b->fork_upper_body, body_point(b->frame_body, sub(s.fork_upper_pos, s.frame_pos)), q);

  float w = v.swingarm_angle;
  vec3 arm = sub(s.swingarm_pos, s.swingarm_pivot);
  vec3 arm_turned = {arm.x, arm.y * std::cos(w) - arm.z * std::sin(w), arm.y * std::sin(w) + arm.z * std::cos(w)};
  vec3 arm_point = vec3{s.swingarm_pivot[0], s.swingarm_pivot[1], s.swingarm_pivot[2]} + arm_turned;
  memo_turned(b, 1, q, frame_q, {1, 0, 0}, w);
  place(b->swingarm_body,
        body_point(b->frame_body, arm_point - vec3{s.frame_pos[0], s.frame_pos[1], s.frame_pos[2]}), q);

  vec3 leg = sub(s.fork_lower_pos, s.fork_upper_pos);
  vec3 slide = leg + vec3_normalize(leg) * v.fork_position;
  place(b->fork_lower_body, body_point(b->fork_upper_body, slide), dBodyGetQuaternion(b->fork_upper_body));

  if (version == 4) {
    vec3 base = vec3_normalize({s.legacy_rider_base[0], s.legacy_rider_base[1], s.legacy_rider_base[2]});
    place(b->rider_body, body_point(b->frame_body, sub(s.rider_pos, s.frame_pos) + base * v.rider_lean), frame_q);
  } else {
    for (int i = 0; i < 4; ++i) q[i] = v.rider_orientation[i];
    place(b->rider_body, v.frame_position[0] + v.rider_offset[0], v.frame_position[1] + v.rider_offset[1],
          v.frame_position[2] + v.rider_offset[2], q);
  }

  const uint8_t* axles = frame + (version == 4 ? 21 : 34);
  axle_turned(q, dBodyGetQuaternion(b->fork_lower_body), axles[0]);
  place(b->front_wheel_body, body_point(b->fork_lower_body, sub(s.front_wheel_pos, s.fork_lower_pos)), q);
  axle_turned(q, dBodyGetQuaternion(b->swingarm_body), axles[1]);
  place(b->rear_wheel_body, body_point(b->swingarm_body, sub(s.rear_wheel_pos, s.swingarm_pos)), q);

  apply_state_byte(b, v.state);
  b->engine_speed = v.engine_rpm * float(2.0 * PI / 60.0);

  // The pose the frame left, read once: the velocities, the saved positions and the cached frame take it from here.
  double own_pose[BIKE_BODY_COUNT * 7 + 5];
  double* pose = version != 4 ? b->cached_pose : own_pose;
  pose_of(b, pose);
  finish_decode(b, bodies, frame, version, ticks, moving, q0, pose);
}

void rider_state_geometry_of(const bike_record* b, rider_state_geometry* g) {
  QUAV_CHECK(b != nullptr && g != nullptr);
  const stock_bike& s = b->stock;
  auto put = [](float* to, const float* from) { std::memcpy(to, from, 3 * sizeof(float)); };
  put(g->frame_pos, s.frame_pos);
  put(g->fork_upper_pos, s.fork_upper_pos);
  put(g->fork_lower_pos, s.fork_lower_pos);
  put(g->swingarm_pos, s.swingarm_pos);
  put(g->swingarm_pivot, s.swingarm_pivot);
  put(g->front_wheel_pos, s.front_wheel_pos);
  put(g->rear_wheel_pos, s.rear_wheel_pos);
  g->swingarm_travel = s.swingarm_travel;
  g->fork_travel = s.fork_travel;
  g->terrain_size = current_terrain ? current_terrain->terrain_size : 0.0f;
  g->height_origin = rider_state_height_origin;
}

bool rider_state_geometry_holds(const rider_state_geometry& g, const bike_record* b) {
  static_assert(offsetof(rider_state_geometry, height_origin) - offsetof(rider_state_geometry, swingarm_travel) ==
                3 * sizeof(float));
  const stock_bike& s = b->stock;
  auto same = [](const float* a, const float* c) { return std::memcmp(a, c, 3 * sizeof(float)) == 0; };
  const float scales[4] = {s.swingarm_travel, s.fork_travel, current_terrain ? current_terrain->terrain_size : 0.0f,
                           rider_state_height_origin};
  return same(g.frame_pos, s.frame_pos) && same(g.fork_upper_pos, s.fork_upper_pos) &&
         same(g.fork_lower_pos, s.fork_lower_pos) && same(g.swingarm_pos, s.swingarm_pos) &&
         same(g.swingarm_pivot, s.swingarm_pivot) && same(g.front_wheel_pos, s.front_wheel_pos) &&
         same(g.rear_wheel_pos, s.rear_wheel_pos) && std::memcmp(&g.swingarm_travel, scales, sizeof scales) == 0;
}

namespace {

// A body as the physics library holds it once posed: position, normalised quaternion and its rotation matrix.
struct held_body {
  const double* position;
  const double* q;
  dMatrix3 r;
};

// Poses body i of out, whose position is in place already: the quaternion (w, x, y, z) the decode hands its setter,
// normalised as the setter normalises it; the rotation only for a body that others hang from (parent), whose points
// are asked for. Values go in as arguments and out one by one: a wide read of values just written one by one would wait
// for them to reach the cache.
held_body hold(rider_state_pose* out, int32_t i, double w, double x, double y, double z, bool parent = false) {
  double* at = out->pose + 7 * i;
  at[3] = w, at[4] = x, at[5] = y, at[6] = z;
  dNormalize4(at + 3);  // as dBodySetQuaternion does
  held_body h;
  h.position = at;
  h.q = at + 3;
  if (parent && same_rotation())
    rotation_of(h.q, h.r);
  else if (parent)
    dQtoR(h.q, h.r);
  return h;
}
held_body hold(rider_state_pose* out, int32_t i, const dReal* q, bool parent = false) {
  return hold(out, i, q[0], q[1], q[2], q[3], parent);
}

// body_point of a held body: its matrix times the local point (x, y, z), plus its position, each sum in the
// library's order, rounded to single precision as body_point gives it; into body i's position of out.
void held_point(const held_body& h, float x, float y, float z, rider_state_pose* out, int32_t i) {
  const double lx = x, ly = y, lz = z;
  double* at = out->pose + 7 * i;
  for (int c = 0; c < 3; ++c) {
    const double* row = h.r + 4 * c;
    at[c] = float(row[0] * lx + row[1] * ly + row[2] * lz + h.position[c]);
  }
}
void held_point(const held_body& h, vec3 local, rider_state_pose* out, int32_t i) {
  held_point(h, local.x, local.y, local.z, out, i);
}

}  // namespace

void rider_state_pose_of(const uint8_t* frame, const rider_state_geometry& g, rider_state_pose* out) {
  QUAV_CHECK(frame != nullptr && out != nullptr);
  out->has_spin = 0;
  rider_state_scales sc = {};
  sc.terrain_size = g.terrain_size;
  sc.height_origin = g.height_origin;
  sc.swingarm_travel = g.swingarm_travel;
  sc.fork_travel = g.fork_travel;
  const rider_state_values v = rider_state_unpack(frame, 5, sc);

  // rider_state_decode's chain of bodies, each parent as its setters leave it.
  dQuaternion q, r;
  double* frame_at = out->pose + 7 * BODY_FRAME;
  frame_at[0] = v.frame_position[0], frame_at[1] = v.frame_position[1], frame_at[2] = v.frame_position[2];
  const float* fq = v.frame_orientation;
  const held_body body_frame = hold(out, BODY_FRAME, fq[0], fq[1], fq[2], fq[3], true);

  const vec3 steer_axis = sub(g.fork_upper_pos, g.fork_lower_pos);
  dQFromAxisAndAngle(r, steer_axis.x, steer_axis.y, steer_axis.z, v.steering_angle);
  quat_multiply(q, body_frame.q, r);
  held_point(body_frame, sub(g.fork_upper_pos, g.frame_pos), out, BODY_FORK_UPPER);
  const held_body upper = hold(out, BODY_FORK_UPPER, q, true);

  const float w = v.swingarm_angle;
  const vec3 arm = sub(g.swingarm_pos, g.swingarm_pivot);
  const vec3 arm_turned = {arm.x, arm.y * std::cos(w) - arm.z * std::sin(w), arm.y * std::sin(w) + arm.z * std::cos(w)};
  const vec3 arm_point = vec3{g.swingarm_pivot[0], g.swingarm_pivot[1], g.swingarm_pivot[2]} + arm_turned;
  const vec3 one_x = {1, 0, 0};
  dQFromAxisAndAngle(r, one_x.x, one_x.y, one_x.z, w);
  quat_multiply(q, body_frame.q, r);
  held_point(body_frame, arm_point - vec3{g.frame_pos[0], g.frame_pos[1], g.frame_pos[2]}, out, BODY_SWINGARM);
  const held_body swingarm = hold(out, BODY_SWINGARM, q, true);

  const vec3 leg = sub(g.fork_lower_pos, g.fork_upper_pos);
  const vec3 slide = leg + vec3_normalize(leg) * v.fork_position;
  held_point(upper, slide, out, BODY_FORK_LOWER);
  const held_body lower = hold(out, BODY_FORK_LOWER, upper.q, true);

  double* rider_at = out->pose + 7 * BODY_RIDER;
  for (int c = 0; c < 3; ++c) rider_at[c] = v.frame_position[c] + v.rider_offset[c];
  const float* rq = v.rider_orientation;
  hold(out, BODY_RIDER, rq[0], rq[1], rq[2], rq[3]);

  axle_turned(q, lower.q, frame[34]);
  held_point(lower, sub(g.front_wheel_pos, g.fork_lower_pos), out, BODY_FRONT_WHEEL);
  hold(out, BODY_FRONT_WHEEL, q);
  axle_turned(q, swingarm.q, frame[35]);
  held_point(swingarm, sub(g.rear_wheel_pos, g.swingarm_pos), out, BODY_REAR_WHEEL);
  hold(out, BODY_REAR_WHEEL, q);
}

void rider_state_decode_posed(bike_record* b, const uint8_t* frame, const rider_state_pose& p) {
  QUAV_CHECK(b != nullptr && frame != nullptr);
  const body_layout& l = layout();
  if (!l.direct) {  // the bodies take their poses only through the setters: the decode's own chain
    rider_state_decode(b, frame, 5, 1);
    return;
  }
  const bool moving = sim_tick > 0;
  dBodyID bodies[BIKE_BODY_COUNT];
  bodies_of(b, bodies);
  alignas(16) float q0[4 * QUAT_LANES];
  orientations_before(bodies, moving, q0);

  for (int32_t i = 0; i < BIKE_BODY_COUNT; ++i) {
    QUAV_CHECK(!dBodyGetFirstGeom(bodies[i]));
    const double* at = p.pose + 7 * i;
    std::memcpy(body_field(bodies[i], l.position), at, 3 * sizeof(dReal));
    std::memcpy(body_field(bodies[i], l.quaternion), at + 3, sizeof(dQuaternion));
    rotation_of(at + 3, body_field(bodies[i], l.rotation));
  }

  const uint8_t state = frame[36];
  const bool reattached = apply_state_byte(b, state);
  b->engine_speed = float(get_le(frame + 37, 2)) / 65535.0f * ENGINE_RPM_RANGE * float(2.0 * PI / 60.0);

  // The pose the bodies hold is the one worked out ahead, unless putting the rider back set his body again.
  double* pose = b->cached_pose;
  if (reattached) {
    pose_of(b, pose);
  } else {
    copy_doubles(pose, p.pose, sizeof p.pose / sizeof p.pose[0]);
    pose_fields(b, pose + 7 * BIKE_BODY_COUNT);
  }
  // The spin worked out ahead holds for bodies that stood as it took them to.
  const bool spun = !reattached && p.has_spin && std::memcmp(q0, p.before, sizeof p.before) == 0;
  finish_decode(b, bodies, frame, 5, 1, moving, q0, pose, spun ? &p.spin[0][0] : nullptr);
}

bool rider_state_bodies_bare(const bike_record* cb) {
  bike_record* b = const_cast<bike_record*>(cb);
  for (int32_t i = 0; i < BIKE_BODY_COUNT; ++i)
    if (dBodyGetFirstGeom(bike_body(b, i))) return false;
  return true;
}

void rider_state_decode_prefetch(const bike_record* b, const rider_state_pose* p) {
  constexpr ptrdiff_t line = 64;
  const char* at = reinterpret_cast<const char*>(p);
  for (ptrdiff_t k = 0; k < ptrdiff_t(sizeof *p); k += line) __builtin_prefetch(at + k);
  at = reinterpret_cast<const char*>(b->cached_pose);
  for (ptrdiff_t k = 0; k < ptrdiff_t(sizeof b->cached_pose); k += line) __builtin_prefetch(at + k, 1);
  __builtin_prefetch(b->saved_positions, 1);
  __builtin_prefetch(&b->fall_timer, 1);
}

void rider_state_pose_spin(rider_state_pose* p, const rider_state_pose& before) {
  alignas(16) float q0[4 * QUAT_LANES], q1[4 * QUAT_LANES], omega[3 * QUAT_LANES];
  for (int32_t i = 0; i < BIKE_BODY_COUNT; ++i) {
    quat_floats(before.pose + 7 * i + 3, q0 + 4 * i);
    quat_floats(p->pose + 7 * i + 3, q1 + 4 * i);
  }
  q0[4 * (QUAT_LANES - 1)] = q1[4 * (QUAT_LANES - 1)] = 1;
  for (int c = 1; c < 4; ++c) q0[4 * (QUAT_LANES - 1) + c] = q1[4 * (QUAT_LANES - 1) + c] = 0;
  angular_velocities_between(q0, q1, QUAT_LANES, omega);
  std::memcpy(p->before, q0, sizeof p->before);
  std::memcpy(p->spin, omega, sizeof p->spin);
  p->has_spin = 1;
}

void rider_state_front_wheel(const bike_record* cb, const uint8_t frame[RIDER_STATE_FRAME_BYTES], double out[3]) {
  bike_record* b = const_cast<bike_record*>(cb);
  const rider_state_scales sc = scales_of(b);
  if (!(sc.terrain_size > 0.0f)) {
    const dReal* p = dBodyGetPosition(b->front_wheel_body);
    for (int i = 0; i < 3; ++i) out[i] = p[i];
    return;
  }
  const stock_bike& s = b->stock;
  const rider_state_values v = rider_state_unpack(frame, 5, sc);
  // The same chain as rider_state_decode: frame, fork upper turned by the steering, fork lower slid, wheel.
  dQuaternion qf, turn, qu;
  for (int i = 0; i < 4; ++i) qf[i] = v.frame_orientation[i];
  dNormalize4(qf);
  const vec3 steer_axis = sub(s.fork_upper_pos, s.fork_lower_pos);
  dQFromAxisAndAngle(turn, steer_axis.x, steer_axis.y, steer_axis.z, v.steering_angle);
  dQMultiply0(qu, qf, turn);
  dMatrix3 rf, ru;
  dQtoR(qf, rf);
  dQtoR(qu, ru);
  auto apply = [](const dMatrix3 r, const dReal* at, vec3 local, dReal* to) {
    dVector3 l = {local.x, local.y, local.z, 0}, w;
    dMultiply0_331(w, r, l);
    for (int i = 0; i < 3; ++i) to[i] = at[i] + w[i];
  };
  dReal upper[3], lower[3];
  apply(rf, v.frame_position, sub(s.fork_upper_pos, s.frame_pos), upper);
  const vec3 leg = sub(s.fork_lower_pos, s.fork_upper_pos);
  apply(ru, upper, leg + vec3_normalize(leg) * v.fork_position, lower);
  apply(ru, lower, sub(s.front_wheel_pos, s.fork_lower_pos), out);
}

void rider_state_front_wheel_now(const bike_record* cb, double out[3]) {
  bike_record* b = const_cast<bike_record*>(cb);
  bool whole = true;
  for (int32_t i = 0; i < BIKE_BODY_COUNT; ++i) whole = whole && bike_body(b, i) != nullptr;
  for (int32_t i = 0; i < BIKE_JOINT_COUNT; ++i) whole = whole && bike_joint(b, i) != nullptr;
  if (!whole) {
    const dReal* p = dBodyGetPosition(b->front_wheel_body);
    for (int i = 0; i < 3; ++i) out[i] = p[i];
    return;
  }
  uint8_t frame[RIDER_STATE_FRAME_BYTES];
  rider_state_encode(b, frame);
  rider_state_front_wheel(b, frame, out);
}

namespace {

// The angular velocity sum on one value (float) or four side by side (lanes): every operation is the same IEEE
// single-precision one on each lane, rounded alike, so a pair gives one velocity however it is worked. Masks are
// -1 where a comparison holds, else 0.
typedef float lanes __attribute__((vector_size(16)));
typedef int32_t lane_mask __attribute__((vector_size(16)));

int32_t less(float a, float b) { return a < b ? -1 : 0; }
lane_mask less(lanes a, lanes b) { return a < b; }
float pick(int32_t m, float a, float b) { return m ? a : b; }  // a where the mask is set, else b
lanes pick(lane_mask m, lanes a, lanes b) {
  return reinterpret_cast<lanes>((reinterpret_cast<lane_mask>(a) & m) | (reinterpret_cast<lane_mask>(b) & ~m));
}
float root(float v) { return std::sqrt(v); }
lanes root(lanes v) {
#if defined(__SSE__)
  return _mm_sqrt_ps(v);  // rounded as the scalar square root
#else
  lanes r;
  for (int k = 0; k < 4; ++k) r[k] = std::sqrt(v[k]);
  return r;
#endif
}
template <typename T> T splat(float v) { return T{} + v; }
float magnitude(float v) { return std::fabs(v); }
lanes magnitude(lanes v) { return reinterpret_cast<lanes>(reinterpret_cast<lane_mask>(v) & 0x7fffffff); }
// v >= 0 with the sign of s.
float signed_as(float v, float s) { return std::copysign(v, s); }
lanes signed_as(lanes v, lanes s) {
  return reinterpret_cast<lanes>(reinterpret_cast<lane_mask>(v) | (reinterpret_cast<lane_mask>(s) & INT32_MIN));
}

// Four four-float rows (16 floats one row after another) as their four columns.
void by_component(const float* rows, lanes out[4]) {
#if defined(__SSE__)
  __m128 r0 = _mm_loadu_ps(rows), r1 = _mm_loadu_ps(rows + 4), r2 = _mm_loadu_ps(rows + 8), r3 = _mm_loadu_ps(rows + 12);
  _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
  out[0] = r0, out[1] = r1, out[2] = r2, out[3] = r3;
#else
  for (int c = 0; c < 4; ++c)
    for (int k = 0; k < 4; ++k) out[c][k] = rows[4 * k + c];
#endif
}

// atan2(s, c) for s, c >= 0 not both zero, within two float steps: the ratio brought to [-tan(pi/8), tan(pi/8)]
// about 0, pi/4 or pi/2, then the odd polynomial of atan there.
template <typename T> T half_turn_angle(T s, T c) {
  const auto steep = less(c * splat<T>(2.41421356f), s);           // past 3pi/8: pi/2 - atan(c / s)
  const auto middle = ~steep & less(c * splat<T>(0.414213562f), s);  // past pi/8: pi/4 + atan((s - c) / (s + c))
  const T num = pick(steep, -c, pick(middle, s - c, s));
  const T den = pick(steep, s, pick(middle, s + c, c));
  const T base = pick(steep, splat<T>(PI_F / 2), pick(middle, splat<T>(PI_F / 4), splat<T>(0)));
  const T x = num / den, z = x * x;
  const T p = ((splat<T>(8.05374449538e-2f) * z - splat<T>(1.38776856032e-1f)) * z + splat<T>(1.99777106478e-1f)) * z -
              splat<T>(3.33329491539e-1f);
  return base + (x + x * z * p);
}

// The rotation vector per tick times TICKS_PER_SECOND of the turn q1 q0* (world axes), the shorter way round: its
// axis the quaternion's vector part, its angle 2 atan2(|vector|, |w|). Zero where there is no turn or a component is
// not a finite number.
template <typename T> void velocity_between(const T q0[4], const T q1[4], T out[3]) {
  const T w0 = q0[0], x0 = q0[1], y0 = q0[2], z0 = q0[3], w1 = q1[0], x1 = q1[1], y1 = q1[2], z1 = q1[3];
  const T w = w1 * w0 + x1 * x0 + y1 * y0 + z1 * z0;
  const T x = x1 * w0 - w1 * x0 + z1 * y0 - y1 * z0;
  const T y = y1 * w0 - w1 * y0 + x1 * z0 - z1 * x0;
  const T z = z1 * w0 - w1 * z0 + y1 * x0 - x1 * y0;
  const T s = root(x * x + y * y + z * z);
  const T c = magnitude(w);
  const T inf = splat<T>(INFINITY);
  const auto turn = less(splat<T>(0), s) & less(s, inf) & less(c, inf);  // false for a NaN too
  const T safe_s = pick(turn, s, splat<T>(1));  // where there is no turn, a quotient that is thrown away
  const T per = splat<T>(2 * float(TICKS_PER_SECOND)) * half_turn_angle(safe_s, c) / safe_s;
  // The shorter way round: a negative w turns the vector part over with the quaternion.
  const T k = pick(turn, signed_as(per, w), splat<T>(0));
  out[0] = x * k, out[1] = y * k, out[2] = z * k;
}

}  // namespace

vec3 angular_velocity_between(const float q0[4], const float q1[4]) {
  float r[3];
  velocity_between(q0, q1, r);
  return {r[0], r[1], r[2]};
}

void angular_velocities_between(const float* q0, const float* q1, int32_t n, float* out) {
  QUAV_CHECK(n % 4 == 0);
  for (int32_t i = 0; i < n; i += 4) {
    lanes a[4], b[4], r[4];
    by_component(q0 + 4 * i, a);
    by_component(q1 + 4 * i, b);
    velocity_between(a, b, r);
    r[3] = lanes{};
    lanes v[4];
    by_component(reinterpret_cast<const float*>(r), v);  // back to one velocity after another
    for (int k = 0; k < 4; ++k) std::memcpy(out + 3 * (i + k), &v[k], 3 * sizeof(float));
  }
}

void bike_pose_restore(bike_record* b, const float snap[51]) {
  const bool clock_running = sim_tick > 0;
  for (int32_t i = 0; i < BIKE_BODY_COUNT; ++i) {
    dBodyID body = bike_body(b, i);
    const float* p = snap + 7 * i;
    const float* nq = p + 3;
    if (clock_running) {
      const dReal* cp = dBodyGetPosition(body);
      const dReal* cq = dBodyGetQuaternion(body);
      dBodySetLinearVel(body, (p[0] - float(cp[0])) * TICKS_PER_SECOND, (p[1] - float(cp[1])) * TICKS_PER_SECOND,
                        (p[2] - float(cp[2])) * TICKS_PER_SECOND);
      const float q0[4] = {float(cq[0]), float(cq[1]), float(cq[2]), float(cq[3])};
      vec3 omega = angular_velocity_between(q0, nq);
      dBodySetAngularVel(body, omega.x, omega.y, omega.z);
    }
    dBodySetPosition(body, p[0], p[1], p[2]);
    dQuaternion q = {nq[0], nq[1], nq[2], nq[3]};
    dBodySetQuaternion(body, q);
  }
  float throttle = snap[49];
  b->throttle = b->fall_timer > 0 ? 0.0f : (throttle > 1.0f ? 1.0f : (throttle > 0.0f ? throttle : 0.0f));
  b->engine_speed = snap[50] * float(2.0 * PI / 60.0);
}
