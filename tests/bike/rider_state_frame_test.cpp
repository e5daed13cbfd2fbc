// Rider state frames over plain values: the byte layout, the state byte, the version 4 layout and the round trip.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "base/math_constants.h"
#include "bike/rider_state_frame.h"

namespace {

rider_state_scales test_scales() {
  rider_state_scales s;
  s.terrain_size = 512;
  s.height_origin = -8;
  s.swingarm_travel = 0.55f;
  s.fork_travel = 1.0f;
  s.lean_min = -0.666667f;
  s.lean_max = 0.5f;
  return s;
}

rider_state_values known_pose() {
  rider_state_values v = {};
  const double position[3] = {256, 24, 100};
  const float offset[3] = {0, 2.5f, 0.5f}, upright[4] = {1, 0, 0, 0};
  std::memcpy(v.frame_position, position, sizeof position);
  std::memcpy(v.frame_orientation, upright, sizeof upright);
  std::memcpy(v.rider_orientation, upright, sizeof upright);
  std::memcpy(v.rider_offset, offset, sizeof offset);
  v.steering_angle = 0;
  v.swingarm_angle = -0.275f;
  v.fork_position = -0.25f;
  v.front_axle_angle = 0;
  v.rear_axle_angle = PI_F / 2;
  v.state = rider_state_byte(0, 2, 0, 0.5f);
  v.engine_rpm = 7000;
  return v;
}

}  // namespace

TEST(RiderStateFrame, KnownPoseGivesTheExactBytes) {
  uint8_t out[RIDER_STATE_FRAME_BYTES];
  rider_state_pack(known_pose(), test_scales(), out);
  const uint8_t want[RIDER_STATE_FRAME_BYTES] = {
      0xFF, 0xFF, 0x7F,  0xFF, 0xFF, 0x0F,  0xFF, 0xFF, 0x31,     // x 256 of 512, y 24 over [-8, 504], z 100
      0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0x7F, 0xFF, 0x7F,             // upright frame
      0x7F,                                                       // bars straight
      0x7F,                                                       // swingarm halfway, bit 0 set
      0xBE,                                                       // fork a quarter in, bit 0 clear
      0xFF, 0x7F, 0xFF, 0x93, 0xFF, 0x83,                         // rider 2.5 up and 0.5 back
      0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0x7F, 0xFF, 0x7F,             // upright rider
      0x7F, 0xBF,                                                 // axles at 0 and pi / 2
      0x72,                                                       // third gear, half throttle, feet up
      0xAF, 0x36};                                                // 7000 rpm
  for (int i = 0; i < RIDER_STATE_FRAME_BYTES; ++i) EXPECT_EQ(out[i], want[i]) << "byte " << i;
}

TEST(RiderStateFrame, RangesClampAtBothEnds) {
  rider_state_scales s = test_scales();
  rider_state_values v = known_pose();
  uint8_t out[RIDER_STATE_FRAME_BYTES];

  v.frame_position[0] = 512;  // exactly at the far edge
  v.rider_offset[1] = 20;     // beyond the 16 feet a frame can carry
  rider_state_pack(v, s, out);
  EXPECT_EQ(out[0], 0xFF);
  EXPECT_EQ(out[1], 0xFF);
  EXPECT_EQ(out[2], 0xFF);
  EXPECT_EQ(out[22], 0xFF);
  EXPECT_EQ(out[23], 0xFF);
  rider_state_values back = rider_state_unpack(out, 5, s);
  EXPECT_EQ(back.frame_position[0], 512.0f);
  EXPECT_EQ(back.rider_offset[1], 16.0f);

  v.frame_position[0] = -5;
  v.frame_position[1] = NAN;  // a broken pose still packs into the box
  v.engine_rpm = 1e9f;
  rider_state_pack(v, s, out);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(out[i], 0x00) << "byte " << i;
  EXPECT_EQ(out[37], 0xFF);
  EXPECT_EQ(out[38], 0xFF);

  // Without a terrain (size 0) positions pack as 0 rather than dividing by the empty range.
  s.terrain_size = 0;
  rider_state_pack(v, s, out);
  EXPECT_EQ(out[8], 0x00);
}

TEST(RiderStateFrame, StateByte) {
  struct Case {
    int32_t fall_timer, gear;
    float foot_blend, throttle;
    uint8_t want;
  };
  const Case cases[] = {
      {0, 2, 0.0f, 0.5f, 0x72},    // third gear, half throttle, feet on the pegs
      {0, 2, 0.3f, 0.5f, 0x7A},    // a foot off the pegs sets bit 3
      {0, 9, 0.0f, 2.0f, 0xF6},    // gear and throttle clamp
      {-4, 0, 0.0f, -1.0f, 0x00},  // a negative timer is a rider up
      {512, 3, 1.0f, 1.0f, 0xF7},  // down: min(15, 7665 / 127) = 15, gear code 7, bit 3 clear
      {1, 0, 0.0f, 0.0f, 0x07},   {2000000000, 0, 0, 0, 0xF7},  // no overflow on a huge timer
  };
  for (const Case& c : cases)
    EXPECT_EQ(rider_state_byte(c.fall_timer, c.gear, c.foot_blend, c.throttle), c.want)
        << c.fall_timer << " " << c.gear;
  EXPECT_EQ(rider_state_fall_timer(0xF7), 128);
  EXPECT_EQ(rider_state_fall_timer(0x07), 1);
}

TEST(RiderStateFrame, EngineSpeedCode) {
  rider_state_values v = known_pose();
  uint8_t out[RIDER_STATE_FRAME_BYTES];
  rider_state_pack(v, test_scales(), out);
  EXPECT_EQ(out[37] | (out[38] << 8), 13999);
  EXPECT_NEAR(rider_state_unpack(out, 5, test_scales()).engine_rpm, 6999.607f, 0.001f);  // 13999 / 65535 x 32768
}

TEST(RiderStateFrame, RoundTripWithinOneStepOfEachField) {
  const rider_state_scales s = test_scales();
  std::mt19937 gen(7);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  auto in = [&](float lo, float hi) { return lo + (hi - lo) * unit(gen); };
  for (int round = 0; round < 200; ++round) {
    rider_state_values v = {};
    for (int i = 0; i < 3; ++i) {
      v.frame_position[i] = i == 1 ? in(s.height_origin, s.height_origin + s.terrain_size) : in(0, s.terrain_size);
      v.rider_offset[i] = in(-16, 16);
    }
    for (int i = 0; i < 4; ++i) {
      v.frame_orientation[i] = in(-1, 1);
      v.rider_orientation[i] = in(-1, 1);
    }
    v.steering_angle = in(-PI_F / 4, PI_F / 4);
    v.swingarm_angle = in(-s.swingarm_travel, 0);
    v.fork_position = in(-s.fork_travel, 0);
    v.front_axle_angle = in(-PI_F, PI_F);
    v.rear_axle_angle = in(-PI_F, PI_F);
    v.engine_rpm = in(0, 32768);
    v.state = uint8_t(round);
    uint8_t out[RIDER_STATE_FRAME_BYTES];
    rider_state_pack(v, s, out);
    const rider_state_values b = rider_state_unpack(out, 5, s);
    const float pos_step = s.terrain_size / 16777215.0f * 1.01f, unit_step = 2.0f / 65535.0f * 1.01f;
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(b.frame_position[i], v.frame_position[i], pos_step + 1e-4f);
      EXPECT_NEAR(b.rider_offset[i], v.rider_offset[i], 32.0f / 65535.0f * 1.01f);
    }
    for (int i = 0; i < 4; ++i) {
      EXPECT_NEAR(b.frame_orientation[i], v.frame_orientation[i], unit_step);
      EXPECT_NEAR(b.rider_orientation[i], v.rider_orientation[i], unit_step);
    }
    EXPECT_NEAR(b.steering_angle, v.steering_angle, PI_F / 2 / 255 * 1.01f);
    // The swingarm byte carries bit 0 set and the fork byte bit 0 clear: one step more either way.
    EXPECT_NEAR(b.swingarm_angle, v.swingarm_angle, 2 * s.swingarm_travel / 255 * 1.01f);
    EXPECT_NEAR(b.fork_position, v.fork_position, 2 * s.fork_travel / 255 * 1.01f);
    EXPECT_NEAR(b.front_axle_angle, v.front_axle_angle, 2 * PI_F / 255 * 1.01f);
    EXPECT_NEAR(b.rear_axle_angle, v.rear_axle_angle, 2 * PI_F / 255 * 1.01f);
    EXPECT_NEAR(b.engine_rpm, v.engine_rpm, 32768.0f / 65535.0f * 1.01f);
    EXPECT_EQ(b.state, v.state);
  }
}

TEST(RiderStateFrame, VersionFourLayout) {
  const rider_state_scales s = test_scales();
  uint8_t frame[RIDER_STATE_FRAME_V4_BYTES] = {};
  // Bytes 0-19 as in version 5: take them from the known pose.
  uint8_t v5[RIDER_STATE_FRAME_BYTES];
  rider_state_pack(known_pose(), s, v5);
  std::memcpy(frame, v5, 20);
  frame[20] = 255;   // rider lean at the top of the legacy range
  frame[21] = 0;     // front axle at -pi
  frame[22] = 255;   // rear axle at +pi
  frame[23] = 0xF7;  // down
  frame[24] = 0xAF;
  frame[25] = 0x36;
  const rider_state_values v = rider_state_unpack(frame, 4, s);
  EXPECT_NEAR(v.frame_position[0], 256.0f, 1e-3f);
  EXPECT_FLOAT_EQ(v.rider_lean, 0.5f);
  EXPECT_FLOAT_EQ(v.front_axle_angle, -PI_F);
  EXPECT_FLOAT_EQ(v.rear_axle_angle, PI_F);
  EXPECT_EQ(v.state, 0xF7);
  EXPECT_NEAR(v.engine_rpm, 6999.607f, 0.001f);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(v.rider_orientation[i], v.frame_orientation[i]);
  // Byte 18 is read whole: the swingarm comes back at most one step off.
  EXPECT_NEAR(v.swingarm_angle, -0.275f, 0.55f / 255 * 1.01f);
}

TEST(RiderStateFrame, AngularVelocityBetweenOrientations) {
  // A quarter turn about y within one tick is pi/2 x 128 radians per second about +y; no turn is zero.
  const float q0[4] = {1, 0, 0, 0};
  const float c = std::cos(PI_F / 8), s = std::sin(PI_F / 8);
  struct Case {
    float q1[4];
    vec3 want;
  };
  const Case cases[] = {
      {{c, 0, s, 0}, {0, PI_F / 4 * 128, 0}},
      {{c, s, 0, 0}, {PI_F / 4 * 128, 0, 0}},
      {{c, 0, 0, -s}, {0, 0, -PI_F / 4 * 128}},
      {{-c, 0, 0, s}, {0, 0, -PI_F / 4 * 128}},  // the same orientation, sign flipped
      {{1, 0, 0, 0}, {0, 0, 0}},
      {{-1, 0, 0, 0}, {0, 0, 0}},
  };
  for (const Case& k : cases) {
    vec3 w = angular_velocity_between(q0, k.q1);
    EXPECT_NEAR(w.x, k.want.x, 1e-4f);
    EXPECT_NEAR(w.y, k.want.y, 1e-4f);
    EXPECT_NEAR(w.z, k.want.z, 1e-4f);
  }
}

// The velocities by the turned axes of the two rotation matrices, as replayed bodies had them before: the axis from
// the cross product of two axes' changes, the angle the arc cosine between an axis' parts across it.
vec3 matrix_angular_velocity(const float q0[4], const float q1[4]) {
  auto matrix = [](float m[9], const float* q) {
    const float w = q[0], x = q[1], y = q[2], z = q[3];
    const float r[9] = {1 - 2 * y * y - 2 * z * z, 2 * x * y - 2 * w * z,     2 * x * z + 2 * w * y,
                        2 * x * y + 2 * w * z,     1 - 2 * x * x - 2 * z * z, 2 * y * z - 2 * w * x,
                        2 * x * z - 2 * w * y,     2 * y * z + 2 * w * x,     1 - 2 * x * x - 2 * y * y};
    std::memcpy(m, r, sizeof r);
  };
  auto rotation = [](vec3 a, vec3 v, vec3 dv) -> vec3 {
    const float aa = vec3_dot(a, a);
    if (!(aa > 0.0f)) return {0, 0, 0};
    const vec3 across = v - a * (vec3_dot(v, a) / aa);
    a = a * (1.0f / std::sqrt(aa));
    if (vec3_dot(vec3_cross(a, across), dv) < 0) a = -a;
    const vec3 after = across + dv;
    const float l0 = vec3_length(across), l1 = vec3_length(after);
    if (!(l0 > 0.0f) || !(l1 > 0.0f)) return {0, 0, 0};
    return a * std::acos(std::fmax(-1.0f, std::fmin(1.0f, vec3_dot(across * (1.0f / l0), after * (1.0f / l1)))));
  };
  float m0[9], m1[9];
  matrix(m0, q0);
  matrix(m1, q1);
  vec3 axes[3], changes[3];
  for (int c = 0; c < 3; ++c) {
    axes[c] = {m0[c], m0[3 + c], m0[6 + c]};
    changes[c] = vec3{m1[c], m1[3 + c], m1[6 + c]} - axes[c];
  }
  const vec3 cxy = vec3_cross(changes[0], changes[1]), czx = vec3_cross(changes[2], changes[0]);
  const vec3 cyz = vec3_cross(changes[1], changes[2]);
  const float lxy = vec3_length_sq(cxy), lzx = vec3_length_sq(czx), lyz = vec3_length_sq(cyz);
  if (lxy == 0 && lzx == 0 && lyz == 0) return {0, 0, 0};
  vec3 r = lxy >= lzx && lxy >= lyz ? rotation(cxy, axes[0], changes[0])
           : lzx > lyz              ? rotation(czx, axes[2], changes[2])
                                    : rotation(cyz, axes[1], changes[1]);
  return r * 128.0f;
}

// The turn q1 q0* by its vector part and 2 atan2(|v|, |w|), the shorter way round, in double precision.
std::array<double, 3> exact_angular_velocity(const float a[4], const float b[4]) {
  const double w0 = a[0], x0 = a[1], y0 = a[2], z0 = a[3], w1 = b[0], x1 = b[1], y1 = b[2], z1 = b[3];
  double w = w1 * w0 + x1 * x0 + y1 * y0 + z1 * z0;
  double v[3] = {x1 * w0 - w1 * x0 + z1 * y0 - y1 * z0, y1 * w0 - w1 * y0 + x1 * z0 - z1 * x0,
                 z1 * w0 - w1 * z0 + y1 * x0 - x1 * y0};
  if (w < 0) w = -w, v[0] = -v[0], v[1] = -v[1], v[2] = -v[2];
  const double s = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (!(s > 0)) return {0, 0, 0};
  const double k = 2 * std::atan2(s, w) / s * 128;
  return {v[0] * k, v[1] * k, v[2] * k};
}

// The quaternion formula gives the velocities the matrix formula gave, to the rounding of that formula's arc cosine
// (about a float step of the cosine over the sine of the turn), and the double-precision turn to a few float steps.
TEST(RiderStateFrame, AngularVelocitiesAgreeWithTheMatrixFormula) {
  auto turn = [](float angle, vec3 axis, const std::array<float, 4>& from) {
    const vec3 u = vec3_normalize(axis);
    const float c = std::cos(angle / 2), s = std::sin(angle / 2);
    const float t[4] = {c, u.x * s, u.y * s, u.z * s}, *f = from.data();
    return std::array<float, 4>{t[0] * f[0] - t[1] * f[1] - t[2] * f[2] - t[3] * f[3],
                                t[0] * f[1] + t[1] * f[0] + t[2] * f[3] - t[3] * f[2],
                                t[0] * f[2] - t[1] * f[3] + t[2] * f[0] + t[3] * f[1],
                                t[0] * f[3] + t[1] * f[2] - t[2] * f[1] + t[3] * f[0]};
  };
  auto flipped = [](std::array<float, 4> q) {
    for (float& v : q) v = -v;
    return q;
  };
  const std::array<float, 4> upright = {1, 0, 0, 0};
  const float h = std::sqrt(0.5f);
  const std::array<float, 4> leaning = {0.5f, 0.5f, 0.5f, 0.5f}, tilted = {h, 0, h, 0};
  struct Case {
    const char* name;
    std::array<float, 4> q0, q1;
    float angle;  // the turn, radians
  };
  const Case cases[] = {
      {"no turn", leaning, leaning, 0},
      {"no turn, sign flipped", tilted, flipped(tilted), 0},
      {"half turn about x", upright, turn(PI_F, {1, 0, 0}, upright), PI_F},
      {"half turn about a diagonal", leaning, turn(PI_F, {1, 2, -3}, leaning), PI_F},
      {"tiny turn", leaning, turn(3e-4f, {0, 1, 0}, leaning), 3e-4f},
      {"smallest turn", upright, {1, 1e-7f, 0, 0}, 2e-7f},
      {"a wheel's tick", tilted, turn(0.4f, {-1, 0, 0}, tilted), 0.4f},
      {"a frame's tick", leaning, turn(0.01f, {0.3f, 1, 0.2f}, leaning), 0.01f},
      {"a tick's turn, sign flipped", leaning, flipped(turn(0.05f, {1, 0, 1}, leaning)), 0.05f},
      {"three quarters", tilted, turn(2.4f, {0, 0, 1}, tilted), 2.4f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const vec3 got = angular_velocity_between(k.q0.data(), k.q1.data());
    const vec3 old = matrix_angular_velocity(k.q0.data(), k.q1.data());
    const std::array<double, 3> exact = exact_angular_velocity(k.q0.data(), k.q1.data());
    EXPECT_NEAR(vec3_length(got), k.angle * 128, 128 * 2e-6 + k.angle * 128 * 1e-5);
    const float old_rounding = 128 * std::fmin(1e-3f, 6e-7f / std::fmax(1e-4f, std::sin(k.angle)));
    const float sign = k.angle == PI_F && vec3_dot(got, old) < 0 ? -1.0f : 1.0f;  // a half turn goes either way
    for (int c = 0; c < 3; ++c) {
      const float g = (&got.x)[c];
      EXPECT_NEAR(g, sign * (&old.x)[c], old_rounding) << "component " << c;
      EXPECT_NEAR(g, exact[size_t(c)], 1e-6 * 128 + std::fabs(exact[size_t(c)]) * 1e-6) << "component " << c;
    }
  }
}

// The velocities worked four at a time are the one-pair velocities bit for bit: every branch of the one-pair sum
// (no change, each range of the arc tangent, a half turn, the sign-flipped quaternion, values that are not numbers)
// and a spread of ordinary turns of all sizes, in lanes of every position.
TEST(RiderStateFrame, AngularVelocitiesFourAtATimeAreTheOnePairVelocities) {
  const float nan = std::nanf(""), inf = INFINITY;
  const float c = std::cos(PI_F / 8), s = std::sin(PI_F / 8), h = std::sqrt(0.5f), t = std::sqrt(1.0f / 3);
  std::vector<std::pair<std::array<float, 4>, std::array<float, 4>>> pairs = {
      {{1, 0, 0, 0}, {1, 0, 0, 0}},            // no turn
      {{1, 0, 0, 0}, {-1, 0, 0, 0}},           // the same orientation, sign flipped
      {{1, 0, 0, 0}, {0, 1, 0, 0}},            // half turns
      {{1, 0, 0, 0}, {0, 0, 0, 1}},
      {{c, 0, s, 0}, {c, 0, -s, 0}},
      {{1, 0, 0, 0}, {1, 1e-7f, 0, 0}},        // the smallest turns
      {{0.5f, 0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f, 0.50000006f}},
      {{0, 0, 0, 0}, {1, 0, 0, 0}},            // not unit
      {{2, 0, 0, 0}, {0, 0, 3, 0}},
      {{1, 0, 0, 0}, {nan, 0, 0, 0}},          // not numbers
      {{nan, nan, nan, nan}, {1, 0, 0, 0}},
      {{1, 0, 0, 0}, {inf, 0, 0, 0}},
      {{1, 0, 0, 0}, {c, 0, 0, -s}},
      {{1, 0, 0, 0}, {std::cos(3 * PI_F / 8), std::sin(3 * PI_F / 8), 0, 0}},  // the arc tangent's range ends
      {{1, 0, 0, 0}, {1, std::tan(PI_F / 8), 0, 0}},
      {{1, 0, 0, 0}, {1, 0, 0, std::tan(3 * PI_F / 8)}},
      {{1, 0, 0, 0}, {1, nan, 0, 0}},
      {{1, 0, 0, 0}, {c, s * h, s * h, 0}},  // turns about diagonals
      {{1, 0, 0, 0}, {c, 0, s * h, s * h}},
      {{1, 0, 0, 0}, {c, s * h, 0, s * h}},
      {{1, 0, 0, 0}, {c, s * t, s * t, s * t}},
  };
  std::mt19937 random(7);
  std::uniform_real_distribution<float> unit(-1, 1), small(-0.02f, 0.02f);
  for (int i = 0; i < 400; ++i) {
    std::array<float, 4> a = {unit(random), unit(random), unit(random), unit(random)};
    float len = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2] + a[3] * a[3]);
    for (float& v : a) v /= len;
    std::array<float, 4> b = a;
    const float step = i < 200 ? 1.0f : 0.01f;  // a tick's turn, and turns of every size
    for (float& v : b) v += i % 2 ? small(random) : unit(random) * step;
    len = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2] + b[3] * b[3]);
    if (i % 3) for (float& v : b) v /= len;
    pairs.push_back({a, b});
  }
  while (pairs.size() % 4) pairs.push_back(pairs[0]);
  const int32_t n = int32_t(pairs.size());
  std::vector<float> q0(4 * size_t(n)), q1(4 * size_t(n)), out(3 * size_t(n));
  for (int32_t i = 0; i < n; ++i)
    for (int k = 0; k < 4; ++k) {
      q0[size_t(4 * i + k)] = pairs[size_t(i)].first[size_t(k)];
      q1[size_t(4 * i + k)] = pairs[size_t(i)].second[size_t(k)];
    }
  angular_velocities_between(q0.data(), q1.data(), n, out.data());
  int32_t zero = 0;
  for (int32_t i = 0; i < n; ++i) {
    const vec3 want = angular_velocity_between(pairs[size_t(i)].first.data(), pairs[size_t(i)].second.data());
    const float* got = out.data() + 3 * i;
    EXPECT_EQ(std::memcmp(got, &want, 3 * sizeof(float)), 0)
        << "pair " << i << ": " << got[0] << " " << got[1] << " " << got[2] << ", one pair at a time " << want.x
        << " " << want.y << " " << want.z;
    zero += want.x == 0 && want.y == 0 && want.z == 0;
  }
  EXPECT_GT(zero, 2);  // the no-turn branches were taken
  EXPECT_LT(zero, n / 2);
}

// A frame unpacked and packed again is the same frame: every code of every field comes back, so a replayed rider
// written out again gives the bytes it was read from.
TEST(RiderStateFrame, UnpackThenPackGivesTheSameBytes) {
  struct Case {
    const char* name;
    rider_state_scales scales;
    uint8_t fill;  // every byte of the frame
  };
  rider_state_scales big = test_scales();
  big.terrain_size = 4096;
  big.height_origin = -300;
  rider_state_scales odd = test_scales();
  odd.terrain_size = 1022.5f;
  odd.height_origin = 17.25f;
  odd.swingarm_travel = 0.3f;
  odd.fork_travel = 0.92f;
  const Case cases[] = {
      {"zeros", test_scales(), 0x00}, {"all ones", test_scales(), 0xFF}, {"halfway", test_scales(), 0x7F},
      {"just past halfway", test_scales(), 0x80}, {"large terrain", big, 0x55}, {"odd ranges", odd, 0xAA},
  };
  auto check = [](const uint8_t* f, const rider_state_scales& s) {
    uint8_t want[RIDER_STATE_FRAME_BYTES];
    std::memcpy(want, f, sizeof want);
    want[18] |= 1;      // the swingarm byte always carries bit 0 ...
    want[19] &= ~1u;    // ... and the fork byte never
    uint8_t out[RIDER_STATE_FRAME_BYTES];
    rider_state_pack(rider_state_unpack(f, 5, s), s, out);
    int wrong = 0;
    for (int i = 0; i < RIDER_STATE_FRAME_BYTES; ++i) wrong += out[i] != want[i];
    return wrong;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uint8_t f[RIDER_STATE_FRAME_BYTES];
    std::memset(f, c.fill, sizeof f);
    EXPECT_EQ(check(f, c.scales), 0);
  }
  // Every code of each byte, and random frames over the three scales.
  for (int code = 0; code < 256; ++code) {
    uint8_t f[RIDER_STATE_FRAME_BYTES];
    std::memset(f, code, sizeof f);
    for (const Case& c : cases) ASSERT_EQ(check(f, c.scales), 0) << c.name << " code " << code;
  }
  std::mt19937 gen(23);
  for (int round = 0; round < 20000; ++round) {
    uint8_t f[RIDER_STATE_FRAME_BYTES];
    for (uint8_t& b : f) b = uint8_t(gen());
    const Case& c = cases[size_t(round) % (sizeof cases / sizeof cases[0])];
    ASSERT_EQ(check(f, c.scales), 0) << c.name << " round " << round;
  }
}

namespace {

// The codes as the plain floor sums give them, beside which the packer's truncating sums must stay.
uint32_t floor_code(double v, double lo, double hi, int32_t bits) {
  const double span = hi - lo;
  if (!(span > 0.0) || !std::isfinite(span) || !(v == v)) return 0;
  const double steps = double((uint32_t(1) << bits) - 1);
  const double c = v > hi ? hi : (v < lo ? lo : v);
  const double q = std::floor((c - lo) / span * steps + STATE_CODE_SLACK);
  if (!(q > 0.0)) return 0;
  return q >= steps ? uint32_t(steps) : uint32_t(q);
}
uint8_t floor_byte(double t) {
  if (!(t > 0.0)) return 0;
  if (t >= 1.0) return 255;
  const double q = std::floor(t * 255.0 + STATE_CODE_SLACK);
  return q >= 255.0 ? 255 : uint8_t(q);
}

}  // namespace

TEST(RiderStateFrame, CodesAreTheFloorOfTheScaledValue) {
  const double inf = INFINITY, nan = NAN;
  const double specials[] = {0.0, -0.0, 1e-300, -1e-300, 1.0, -1.0, 0.5, -0.5, 1.0 - 1e-16, -1.0 + 1e-16, 16, -16,
                             15.9999999, 32768, 32767.5, 1e30, -1e30, inf, -inf, nan};
  const double ranges[][2] = {{-1, 1}, {-16, 16}, {0, 32768}, {0, 512}, {-8, 504}, {-0.55, 0}, {0, 0},
                              {1, -1}, {-inf, inf}, {0, inf}, {nan, 1}, {17.25, 1039.75}};
  std::mt19937 gen(2);
  std::uniform_real_distribution<double> unit(-1.25, 1.25);
  for (const auto& r : ranges)
    for (int32_t bits : {8, 16, 24}) {
      std::vector<double> values(std::begin(specials), std::end(specials));
      values.push_back(r[0]), values.push_back(r[1]);
      for (int32_t k = 0; k < 4000; ++k) {
        const double t = unit(gen);
        values.push_back(r[0] + t * (r[1] - r[0]));
        // Close to a step's edge, where a floor and a truncation of the sum could part.
        const double steps = double((uint32_t(1) << bits) - 1);
        values.push_back(r[0] + (std::floor(t * steps) - STATE_CODE_SLACK) / steps * (r[1] - r[0]));
      }
      for (double v : values)
        ASSERT_EQ(state_quantize(v, r[0], r[1], bits), floor_code(v, r[0], r[1], bits))
            << v << " in " << r[0] << ".." << r[1] << " over " << bits << " bits";
    }
  // The byte fields (steering and axles) through whole frames.
  const rider_state_scales s = test_scales();
  std::uniform_real_distribution<float> angle(-4.0f, 4.0f);
  for (int32_t k = 0; k < 20000; ++k) {
    rider_state_values v = known_pose();
    v.steering_angle = k < 3 ? (k == 0 ? NAN : (k == 1 ? PI_F / 4 : -PI_F / 4)) : angle(gen) / 4;
    v.front_axle_angle = k < 3 ? (k == 0 ? -NAN : (k == 1 ? PI_F : -PI_F)) : angle(gen);
    v.rear_axle_angle = angle(gen);
    uint8_t out[RIDER_STATE_FRAME_BYTES];
    rider_state_pack(v, s, out);
    const double steer = std::fmax(-PI_F / 4, std::fmin(PI_F / 4, v.steering_angle));
    auto axle = [](float a) { return floor_byte((double(std::fmax(-PI_F, std::fmin(PI_F, a))) + PI_F) * (1.0 / (2.0 * PI_F))); };
    ASSERT_EQ(out[17], std::isnan(v.steering_angle) ? out[17] : floor_byte((steer + PI_F / 4) * (2.0 / PI_F))) << k;
    if (!std::isnan(v.front_axle_angle)) {
      ASSERT_EQ(out[34], axle(v.front_axle_angle)) << k;
    }
    ASSERT_EQ(out[35], axle(v.rear_axle_angle)) << k;
  }
}
