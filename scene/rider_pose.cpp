// Posing the rider from the bodies: two-bone reach for arms and legs, foot targets, head look and lean to the bars.
#include "scene/rider_pose.h"

#include <cmath>
#include <cstring>

#include "base/math_constants.h"
#include "bike/bike_crash.h"
#include "bike/bike_record.h"
#include "bike/ode_vec.h"
#include "terrain/terrain.h"
#include "terrain/terrain_height.h"

namespace {

// Turns the physics bodies into the world-space bones of the rider. Shoulders, hips, grips and
// pegs are points fixed in a body and carried to the world by it, and two_bone_ik finds the elbows
// and knees between them. The leg pose first asks rider_foot_targets_world where the feet are and
// how far they are off the pegs. The arm, leg and torso poses write separate bones, so their order
// is free; rider_lean_to_bars moves the rider body itself, so it has to come before the poses that
// should show it, and rider_lean_restore after them.
constexpr float REACH_HAIR = 1e-3f;  // the shortest reach is this much above |l1 - l2|

float clampf(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Any unit vector perpendicular to u (u unit).
vec3 any_perpendicular(vec3 u) {
  // Below 0.7 the x axis is far enough from u, and otherwise u.y is at most about 0.71, so the
  // cross product is never near zero length.
  vec3 axis = std::fabs(u.x) < 0.7f ? vec3{1, 0, 0} : vec3{0, 1, 0};
  return vec3_normalize(vec3_cross(u, axis));
}

// Callers pass a right-handed set of axes. The one along the bone is the first for the arms and
// the second for the legs and torso.
void set_bone(rider_bones* bones, int i, vec3 position, vec3 a, vec3 b, vec3 c) {
  store(bones->positions[i], position);
  store(bones->frames[i], a);
  store(bones->frames[i] + 3, b);
  store(bones->frames[i] + 6, c);
}

float ground_at(float x, float z) { return current_terrain ? terrain_height_at(current_terrain, x, z) : 0.0f; }

}  // namespace

vec3 two_bone_ik(vec3 root, float l1, vec3 target, float l2, vec3 pole) {
  vec3 d = target - root;
  float distance = vec3_length(d);
  // A target exactly at the root gives no direction, so the pole supplies one and the division by
  // zero is avoided.
  vec3 u = distance > 0.0f ? d * (1.0f / distance) : vec3_normalize(pole - root);
  if (!(vec3_length_sq(u) > 0.5f)) u = {0, -1, 0};  // target and pole at the root: any direction will do
  // With the reach capped at 95% of the full length the joint keeps some bend, and a target
  // farther away is not touched by the second bone. The lower limit is applied last, so it wins if
  // the two cross.
  float shortest = std::fabs(l1 - l2) + REACH_HAIR, longest = 0.95f * (l1 + l2);
  if (distance > longest) distance = longest;
  if (distance < shortest) distance = shortest;
  // Cosine rule: x is how far along the root-target line the joint lies and h how far off it. With
  // both lengths 1 and distance 1.6, x is 0.8 and h 0.6. Rounding can push the difference below
  // zero, hence the fmax.
  float x = (l1 * l1 + distance * distance - l2 * l2) / (2.0f * distance);
  float h = std::sqrt(std::fmax(0.0f, l1 * l1 - x * x));
  vec3 p = pole - root;
  // Only the part of the pole direction square to the line matters: it picks the side the joint
  // bends to.
  vec3 w = vec3_normalize(p - u * vec3_dot(p, u));
  if (!(vec3_length_sq(w) > 0.5f)) w = any_perpendicular(u);
  return root + u * x + w * h;
}

void rider_arm_pose(bike_record* b, rider_bones* bones) {
  const stock_bike& s = b->stock;
  vec3 sl = body_point(b->rider_body, v3(s.shoulder_left)), sr = body_point(b->rider_body, v3(s.shoulder_right));
  vec3 gl = body_point(b->fork_upper_body, v3(s.grip_left)), gr = body_point(b->fork_upper_body, v3(s.grip_right));
  vec3 f = sr - sl, g = gr - gl;
  vec3 spine = body_axis(b->rider_body, {0, s.shoulder_left[1] - s.hip_left[1], s.shoulder_left[2] - s.hip_left[2]});
  // The pole lies outward, below and behind the shoulder, since +z is backward. When the right
  // shoulder is the higher one, f.y is positive and the left pole drops further; the right arm
  // mirrors this with -f.y.
  vec3 pole_l = body_point(b->rider_body, {s.shoulder_left[0] - 0.5f,
                                           s.shoulder_left[1] - (1.5f * std::fmax(f.y, 0.0f) + 1.0f),
                                           s.shoulder_left[2] + 2.0f}) - g;
  vec3 el = two_bone_ik(sl, s.upper_arm_length, gl, s.forearm_length, pole_l);
  vec3 pole_r = body_point(b->rider_body, {s.shoulder_right[0] + 0.5f,
                                           s.shoulder_right[1] - (0.125f * b->throttle +
                                                                  1.5f * std::fmax(-f.y, 0.0f) + 0.9f),
                                           s.shoulder_right[2] + 2.0f}) + g;
  vec3 er = two_bone_ik(sr, s.upper_arm_length, gr, s.forearm_length, pole_r);

  // The left arm's axis runs from hand to shoulder, the right arm's from shoulder to hand. Turning
  // one round would flip that bone's frame.
  vec3 a = vec3_normalize(el - gl), e = vec3_normalize(vec3_cross(gl - gr, a));
  set_bone(bones, 0, el, a, e, vec3_cross(a, e));
  a = vec3_normalize(gr - er), e = vec3_normalize(vec3_cross(gr - gl, a));
  set_bone(bones, 1, er, a, e, vec3_cross(a, e));
  a = vec3_normalize(sl - el), e = vec3_normalize(vec3_cross(a, spine));
  set_bone(bones, 2, sl, a, vec3_cross(e, a), e);
  a = vec3_normalize(er - sr), e = vec3_normalize(vec3_cross(a, spine));
  set_bone(bones, 3, sr, a, vec3_cross(e, a), e);
}

int rider_foot_targets_world(bike_record* b, float left[3], float* left_weight, float right[3], float* right_weight) {
  const stock_bike& s = b->stock;
  vec3 pl = v3(s.peg_left), pr = v3(s.peg_right);
  const int32_t timer = b->fall_timer;
  if (timer > 0) {
    // The peg targets rise and move back first and spread only in the second half: at timer 32 the
    // lift is 0.875 and the spread 0, at timer 96 they are 1.75 and 0.25.
    float t = float(timer < 128 ? timer : 128) / 128.0f;
    float a = clampf(2.0f * (t - 0.5f), 0.0f, 1.0f) * 0.5f, lift = 1.75f * clampf(2.0f * t, 0.0f, 1.0f);
    float e = clampf(t * 4.0f / 3.0f, 0.0f, 1.0f);
    pl = pl + vec3{-a, lift, e};
    pr = pr + vec3{a, lift, e};
  }
  vec3 l = body_point(b->frame_body, pl), r = body_point(b->frame_body, pr);
  float wl = 0.0f, wr = 0.0f;
  // From timer 128 on the fallen positions replace the targets entirely, so the ground reach is
  // not worked out.
  if (b->foot_blend != 0.0f && timer <= 127) {
    vec3 hl = body_point(b->rider_body, v3(s.hip_left)), hr = body_point(b->rider_body, v3(s.hip_right));
    vec3 hips = hr - hl;
    vec3 n = -body_axis(b->frame_body, {0, 0, 1});
    float k = 1.0f - b->foot_blend;
    float lean = body_lean_angle(b->frame_body);
    float speed = clampf(vec3_dot(n, v3(dBodyGetLinearVel(b->frame_body))) / 15.0f, 0.0f, 1.0f);
    float q = clampf(std::fabs(lean) * 4.0f / PI_F, 0.0f, 1.0f);
    // The ground point shifts along the bike's forward direction n, and only as it leans: at 45
    // degrees it is 0.625 behind at a standstill and 2.5 ahead at speed 15 or more.
    vec3 o = n * ((1.25f * speed - 0.25f) * q * 2.5f);
    // Between -0.1 and 0.1 both feet reach for the ground; beyond that only the one on the leaning
    // side does.
    if (lean > -0.1f) {
      vec3 p = hl + hips * (0.5f * q - 0.5f) + o;
      p.y = ground_at(p.x, p.z) + 0.125f;
      // For an upright bike with foot_blend 0.25, k is 0.75 and the weight 0.25, so the foot goes
      // a quarter of the way from peg to ground.
      wl = 1.0f - clampf((lean + 0.5f) * 2.5f, 0.0f, 1.0f) * k;
      l = l + (p - l) * wl;
    }
    if (lean < 0.1f) {
      vec3 p = hr + hips * (0.5f - 0.5f * q) + o;
      p.y = ground_at(p.x, p.z) + 0.125f;
      wr = 1.0f - clampf((0.5f - lean) * 2.5f, 0.0f, 1.0f) * k;
      r = r + (p - r) * wr;
    }
  }
  if (timer > 0) {
    // Up to timer 64 the feet barely move toward the fallen positions; at 96 they are half way and
    // at 128 there.
    int32_t ramp = 2 * timer - 128;
    float v = float(ramp < 1 ? 1 : (ramp > 128 ? 128 : ramp)) / 128.0f;
    l = l + (v3(b->fallen_feet[0]) - l) * v;
    r = r + (v3(b->fallen_feet[2]) - r) * v;
    wl = wr = 1.0f;
  }
  store(left, l);
  store(right, r);
  if (left_weight) *left_weight = wl;
  if (right_weight) *right_weight = wr;
  return 1;
}

void rider_leg_pose(bike_record* b, rider_bones* bones) {
  const stock_bike& s = b->stock;
  vec3 hl = body_point(b->rider_body, v3(s.hip_left)), hr = body_point(b->rider_body, v3(s.hip_right));
  vec3 hips = hr - hl;
  float fl[3], fr[3], wl, wr;
  rider_foot_targets_world(b, fl, &wl, fr, &wr);
  vec3 foot_l = v3(fl), foot_r = v3(fr);
  vec3 pole_l = body_point(b->rider_body, {s.hip_left[0] - 0.5f, s.hip_left[1], s.hip_left[2] - 2.0f});
  vec3 pole_r = body_point(b->rider_body, {s.hip_right[0] + 0.5f, s.hip_right[1], s.hip_right[2] - 2.0f});
  vec3 kl = two_bone_ik(hl, s.thigh_length, foot_l, s.shin_length, pole_l);
  vec3 kr = two_bone_ik(hr, s.thigh_length, foot_r, s.shin_length, pole_r);
  auto side = [&](vec3 hip, vec3 knee, vec3 foot, float w) {
    // The shin's hinge axis is the normal of the hip-knee-foot plane, mixed in by the foot's
    // weight. A foot on its peg uses the hip line, and so does a nearly straight leg, whose normal
    // would be unreliable.
    vec3 n = vec3_cross(hip - knee, foot - knee);
    return vec3_length_sq(n) < 0.001f ? hips : hips + (n - hips) * w;
  };
  vec3 side_l = side(hl, kl, foot_l, wl), side_r = side(hr, kr, foot_r, wr);
  vec3 a = vec3_normalize(kl - foot_l), e = vec3_normalize(vec3_cross(side_l, a));
  set_bone(bones, 4, kl, vec3_cross(a, e), a, e);
  a = vec3_normalize(kr - foot_r), e = vec3_normalize(vec3_cross(side_r, a));
  set_bone(bones, 5, kr, vec3_cross(a, e), a, e);
  a = vec3_normalize(hl - kl), e = vec3_normalize(vec3_cross(hips, a));
  set_bone(bones, 6, hl, vec3_cross(a, e), a, e);
  a = vec3_normalize(hr - kr), e = vec3_normalize(vec3_cross(hips, a));
  set_bone(bones, 7, hr, vec3_cross(a, e), a, e);
}

void rider_torso_pose(bike_record* b, rider_bones* bones) {
  const stock_bike& s = b->stock;
  vec3 top = body_point(b->rider_body, {0, s.shoulder_left[1], s.shoulder_left[2]});
  vec3 base = body_point(b->rider_body, {0, s.hip_left[1], s.hip_left[2]});
  vec3 x = body_axis(b->rider_body, {1, 0, 0}), d = vec3_normalize(top - base);
  set_bone(bones, 8, base, x, d, vec3_cross(x, d));
}

void rider_head_pose(bike_record* b, float position[3], float rotation[9]) {
  store(position, body_point(b->rider_body, v3(b->stock.head_point)));
  vec3 y = body_axis(b->rider_body, {0, 1, 0}), z = body_axis(b->rider_body, {0, 0, 1});
  vec3 v = v3(dBodyGetLinearVel(b->rider_body));
  float vz = vec3_dot(v, z);
  // Backward motion is taken out of the velocity, so rolling back does not turn the head round.
  if (vz >= 0.0f) v = v - z * vz;
  vec3 l = z - v;
  float ll = vec3_length_sq(l);
  // Below speed 32 or so the horizontal look is drawn back to the body's own axis; at length 16 it
  // goes half way.
  if (ll < 1024.0f) {
    float f = std::sqrt(ll) / 32.0f;
    l.x = z.x + (l.x - z.x) * f;
    l.z = z.z + (l.z - z.z) * f;
  }
  float g = std::sqrt(l.x * l.x + l.z * l.z);
  // The look vector points backward, so a positive height tips the face down.
  float up = std::fmax((60.0f - g) * g * 0.35f / 60.0f, 0.0f) + 0.25f * g;
  vec3 look = vec3_normalize({l.x, up, l.z});
  vec3 a = vec3_normalize(1.5f * y - z), bf = vec3_normalize(1.5f * y + z);
  vec3 u = {0, 1, 0};
  float ua = vec3_length(u - a);
  // The head's up stays within 0.5 of a, the body's up tipped forward, which limits how far it can
  // level itself.
  if (ua > 0.5f) u = a + (u - a) * (0.5f / ua);
  // The look is stretched threefold along a, held within 0.75 of bf, then shrunk back by the same
  // factor. Inside the limit it comes out unchanged; outside, it has a third of the room along a
  // that it has across it.
  vec3 lp = look + 2.0f * vec3_dot(look, a) * a;
  float lb = vec3_length(lp - bf);
  if (lb > 0.75f) lp = bf + (lp - bf) * (0.75f / lb);
  vec3 f = lp - (2.0f / 3.0f) * vec3_dot(lp, a) * a;
  vec3 xa = vec3_normalize(vec3_cross(u, f));
  vec3 ya = vec3_normalize(vec3_cross(f, xa));
  f = vec3_normalize(f);
  const vec3 columns[3] = {xa, ya, f};
  for (int c = 0; c < 3; ++c) {
    rotation[c] = columns[c].x;
    rotation[3 + c] = columns[c].y;
    rotation[6 + c] = columns[c].z;
  }
}

namespace {

// Gives body back the quaternion q it had, to the bit. The physics library normalises what it is given, and a
// quaternion it normalised itself does not always come through a second normalising unchanged; then q scaled by a
// step or two of rounding does, and is what it is given instead.
void put_back_orientation(dBodyID body, const dQuaternion q) {
  for (int k = 0; k < 9; ++k) {
    // Tries multiples 0, 1, -1, 2, -2 and so on to -4, the smallest change first.
    const double scale = 1.0 + double(k % 2 ? (k + 1) / 2 : -(k / 2)) * 0x1p-53;
    const dQuaternion given = {q[0] * scale, q[1] * scale, q[2] * scale, q[3] * scale};
    dBodySetQuaternion(body, given);
    if (std::memcmp(dBodyGetQuaternion(body), q, sizeof(dQuaternion)) == 0) return;
  }
  dBodySetQuaternion(body, q);  // within a rounding step: the nearest the library takes
}

}  // namespace

void rider_lean_to_bars(bike_record* b, rider_saved_pose* saved) {
  // Cleared before the early return, so that a restore after an unneeded lean does nothing.
  saved->changed = 0;
  const stock_bike& s = b->stock;
  vec3 a = body_point(b->rider_body, {0, s.shoulder_left[1], s.shoulder_left[2]});
  vec3 bars = body_point(b->fork_upper_body, {0, s.grip_left[1], s.grip_left[2]});
  // Shoulders 1.0 from the bars give w 0.25; at 0.25 or nearer it is 1.
  float w = clampf(1.25f - vec3_length(a - bars), 0.0f, 1.0f);
  if (!(w > 0.0f)) return;
  const dReal* p = dBodyGetPosition(b->rider_body);
  const dReal* q = dBodyGetQuaternion(b->rider_body);
  // The library returns pointers into the body, so the pose is copied before the body is changed.
  for (int i = 0; i < 3; ++i) saved->position[i] = p[i];
  for (int i = 0; i < 4; ++i) saved->orientation[i] = q[i];
  saved->changed = 1;
  vec3 hip = body_point(b->rider_body, v3(s.hip_left));
  vec3 x = body_axis(b->rider_body, {1, 0, 0}), y = body_axis(b->rider_body, {0, 1, 0});
  vec3 z = body_axis(b->rider_body, {0, 0, 1});
  // The up axis tips toward z by at most atan 0.375, about 21 degrees. x stays as it was, and the
  // other two axes are rebuilt square to it.
  vec3 y1 = vec3_normalize(y + 0.375f * w * z);
  vec3 z1 = vec3_normalize(vec3_cross(x, y1));
  vec3 y2 = vec3_cross(z1, x);
  dMatrix3 m = {x.x, y2.x, z1.x, 0, x.y, y2.y, z1.y, 0, x.z, y2.z, z1.z, 0};
  dBodySetRotation(b->rider_body, m);
  // Setting the rotation turns the body about its own position, which carries the hip away;
  // shifting the body by the difference brings it back.
  vec3 moved = body_point(b->rider_body, v3(s.hip_left));
  vec3 np = v3(dBodyGetPosition(b->rider_body)) + (hip - moved);
  dBodySetPosition(b->rider_body, np.x, np.y, np.z);
}

void rider_lean_restore(bike_record* b, const rider_saved_pose* saved) {
  if (!saved->changed) return;
  put_back_orientation(b->rider_body, saved->orientation);
  dBodySetPosition(b->rider_body, saved->position[0], saved->position[1], saved->position[2]);
}
