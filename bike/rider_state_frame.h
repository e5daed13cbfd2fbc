// The rider state frame: one rider at one tick in 39 little-endian bytes (26 in version 4), and its pose maths.
#pragma once
#include <cmath>
#include <cstdint>

#include "base/vec3.h"

struct bike_record;
struct terrain_record;

constexpr int32_t RIDER_STATE_FRAME_BYTES = 39;     // version 5, the one the encoder writes
constexpr int32_t RIDER_STATE_FRAME_V4_BYTES = 26;  // version 4, still decoded
constexpr uint8_t RIDER_STATE_DOWN = 7;             // gear code of a fallen rider in the state byte
constexpr float RIDER_OFFSET_RANGE = 16.0f;         // rider minus frame position, per axis
constexpr float ENGINE_RPM_RANGE = 32768.0f;

// Positions are stored as fractions of the terrain box [0, S] x [Y0, Y0 + S] x [0, S], Y0 being
// rider_state_height_origin (bike/bike_services.h), which the track loader sets.

// The quantities a frame carries, in the units of the simulation.
struct rider_state_values {
  double frame_position[3];    // world (double: 24 bits of a large terrain are finer than a float's step)
  float frame_orientation[4];  // unit quaternion w, x, y, z
  float steering_angle;        // steering hinge, -pi/4..pi/4
  float swingarm_angle;        // swingarm hinge, -swingarm_travel..0
  float fork_position;         // fork slider, -fork_travel..0
  float rider_offset[3];       // version 5: rider minus frame body position, world axes, each -16..16
  float rider_lean;            // version 4 only: rider displacement along the stock legacy_rider_base direction
  float rider_orientation[4];  // version 5: unit quaternion w, x, y, z (version 4: the frame's)
  float front_axle_angle;      // -pi..pi
  float rear_axle_angle;       // -pi..pi
  uint8_t state;               // the rider state byte (rider_state_byte)
  float engine_rpm;            // 0..32768
};

// What the encoding ranges depend on besides the values.
struct rider_state_scales {
  float terrain_size;        // S: x and z over [0, S], y over [Y0, Y0 + S]
  float height_origin;       // Y0
  float swingarm_travel;     // radians
  float fork_travel;         // feet
  float lean_min, lean_max;  // the version 4 rider byte's range
};

// v clamped to [lo, hi] in bits: floor((v - lo) / (hi - lo) * (2^bits - 1) + STATE_CODE_SLACK); an empty range or
// a value that is not a number gives 0. Decoding gives lo + code / (2^bits - 1) * (hi - lo). The slack lets a
// decoded value, which comes back a rounding error off its code, take that code again (a plain floor would drop a
// step whenever the error falls below it); it moves no other value by more than that fraction of a step.
constexpr double STATE_CODE_SLACK = 1.0 / 64;
// Here, so that the frame's fixed ranges fold into each field's sum.
inline uint32_t state_quantize(double v, double lo, double hi, int32_t bits) {
  const double span = hi - lo;
  if (!(span > 0.0) || !std::isfinite(span) || !(v == v)) return 0;
  const double steps = double((uint32_t(1) << bits) - 1);
  const double c = v > hi ? hi : (v < lo ? lo : v);
  // c - lo is within [0, span], so the sum is within [slack, steps + slack] and its floor is its truncation.
  const uint32_t q = uint32_t(int32_t((c - lo) / span * steps + STATE_CODE_SLACK));
  const uint32_t top = (uint32_t(1) << bits) - 1;
  return q < top ? q : top;
}
inline double state_dequantize(uint32_t code, double lo, double hi, int32_t bits) {
  const double steps = double((uint32_t(1) << bits) - 1);
  return lo + double(code) / steps * (hi - lo);
}

// Byte 36: rider up (fall_timer <= 0): gear (0..6) in bits 0-2, bit 3 when the feet are off the pegs, throttle x 15
// in bits 4-7; rider down: 7 in bits 0-3 and min(15, (fall_timer x 15 - 15) / 127) in bits 4-7.
uint8_t rider_state_byte(int32_t fall_timer, int32_t gear, float foot_blend, float throttle);
// The fall timer that a down state byte stands for: (S >> 4) x 127 / 15 + 1.
int32_t rider_state_fall_timer(uint8_t state);

// The 39 bytes of version 5 from the values; everything out of range is clamped.
void rider_state_pack(const rider_state_values& v, const rider_state_scales& s, uint8_t out[RIDER_STATE_FRAME_BYTES]);
// The values of a frame of version 4 (26 bytes) or any other version (39 bytes).
rider_state_values rider_state_unpack(const uint8_t* frame, int32_t version, const rider_state_scales& s);

// The frame of a bike's current pose, and a bike posed from a frame (ticks: how many ticks the pose change is
// spread over for the body velocities; 0 or less, or a race clock not yet started, sets none). A bike that has not
// changed since a version-5 frame posed it encodes to that frame again, byte for byte: the pose a frame gives is
// not exactly the frame (the physics library normalises the quaternions, a fallen rider's timer and the foot flag
// do not decode to what encodes them), yet a replayed rider recorded or sent on must stay the frame it was. So does
// a bike not changed since it was last encoded (the gates and the demo recording ask for the same frame each tick).
void rider_state_encode(const bike_record* bike, uint8_t out[RIDER_STATE_FRAME_BYTES]);
void rider_state_decode(bike_record* bike, const uint8_t* frame, int32_t version, int32_t ticks);

// What a bike's frame is made of, taken from the bike at once so that the frame can be made later on any thread:
// rider_state_encode_taken gives the very bytes rider_state_encode gave when taking. Taking reads the bodies and the
// joints but leaves the bike's cache as it was (a frame made from a miss is the same bytes made again later).
struct rider_state_taken {
  uint8_t whole;                           // 1: the bike's cache held the frame, in frame; 0: values and scales
  uint8_t frame[RIDER_STATE_FRAME_BYTES];  // the frame, when whole
  rider_state_values values;               // the quantities to pack, when not whole
  rider_state_scales scales;
};
void rider_state_take(const bike_record* bike, rider_state_taken* out);
void rider_state_encode_taken(const rider_state_taken& taken, uint8_t out[RIDER_STATE_FRAME_BYTES]);

// What posing a bike from a version-5 frame depends on besides the frame: the stock bike's build positions and
// travels, and the terrain's scales. Floats only, no padding: two are the same geometry when their bytes are.
struct rider_state_geometry {
  float frame_pos[3], fork_upper_pos[3], fork_lower_pos[3], swingarm_pos[3], swingarm_pivot[3], front_wheel_pos[3],
      rear_wheel_pos[3];
  float swingarm_travel, fork_travel;
  float terrain_size, height_origin;  // as rider_state_decode reads them now (0 size without a terrain)
};
// The bodies' poses rider_state_decode gives a bike from a version-5 frame, worked out without the bike, on any
// thread: each body's position and the normalised quaternion the physics library holds once the decode's setter has
// been handed the decode's quaternion, bit for bit as the decode's chain of bodies leaves them.
struct rider_state_pose {
  double pose[7 * 7];  // body i in bike_body order: position at 7 i, the held quaternion (w, x, y, z) at 7 i + 3
  // The angular velocities of one tick's turn to these poses from the bodies' orientations in single precision
  // before (rider_state_pose_spin), which a decode takes when the bodies stand so before it: valid when has_spin is 1.
  float before[7][4];
  float spin[7][3];
  uint8_t has_spin;  // 0 none (rider_state_pose_of leaves none)
};
void rider_state_geometry_of(const bike_record* bike, rider_state_geometry* out);
// 1 when rider_state_geometry_of(bike) would give g now, byte for byte.
bool rider_state_geometry_holds(const rider_state_geometry& g, const bike_record* bike);
// Asks the processor for what a posed decode of bike from pose reads and writes in memory of the bike's own and
// in pose, so that it arrives while another rider is posed.
void rider_state_decode_prefetch(const bike_record* bike, const rider_state_pose* pose);
// The spin of pose after the bodies held the poses of before (the tick's before it).
void rider_state_pose_spin(rider_state_pose* pose, const rider_state_pose& before);
void rider_state_pose_of(const uint8_t frame[RIDER_STATE_FRAME_BYTES], const rider_state_geometry& geometry,
                         rider_state_pose* out);
// 1 when none of the bike's bodies carries a collision shape.
bool rider_state_bodies_bare(const bike_record* bike);
// rider_state_decode(bike, frame, 5, 1) with the bodies' poses worked out ahead: each body handed the position,
// quaternion and rotation the decode's setters would leave it (written into it where the physics library keeps them,
// the library having been found to hold values so; where it was not, this is the decode itself), the rest as the
// decode does it, so the bike ends in the same state to the bit. pose is rider_state_pose_of(frame, g), g equal to
// rider_state_geometry_of(bike) as the bike stands now; the bike's bodies are bare (rider_state_bodies_bare): a
// shape would be left where it was, not marked moved as the setters mark it.
void rider_state_decode_posed(bike_record* bike, const uint8_t frame[RIDER_STATE_FRAME_BYTES],
                              const rider_state_pose& pose);

// The front wheel centre that a version-5 frame gives the bike (its frame body, steering and fork as decoding places
// them), in world coordinates; the bike's own front wheel body when there is no terrain to scale positions by.
void rider_state_front_wheel(const bike_record* bike, const uint8_t frame[RIDER_STATE_FRAME_BYTES], double out[3]);
// The front wheel centre of the bike's own state frame (rider_state_encode, then rider_state_front_wheel); the front
// wheel body itself for a record that lacks a body or joint of the frame.
void rider_state_front_wheel_now(const bike_record* bike, double out[3]);

// The angular velocity that turns orientation q0 into q1 (w, x, y, z) within one tick, the shorter way round: the
// axis of q1 q0* times its angle times TICKS_PER_SECOND; zero for no turn and for components that are not finite.
vec3 angular_velocity_between(const float q0[4], const float q1[4]);
// angular_velocity_between of n pairs, n a multiple of 4 (q0[4 * i + c] is component c of pair i's first
// orientation, out[3 * i + c] component c of its velocity), worked four pairs side by side: the same single-precision
// operations in the same order, so each velocity equals the one-pair sum bit for bit.
void angular_velocities_between(const float* q0, const float* q1, int32_t n, float* out);

// Poses a bike from the 51 floats of bike_pose_save (positions, quaternions, throttle, rpm).
void bike_pose_restore(bike_record* bike, const float snapshot[51]);
