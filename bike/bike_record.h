// The bike record: one rider on one bike, with its bodies and joints in the physics world and all its running state.
#pragma once
#include <ode/ode.h>

#include <cstdint>

#include "bike/stock_bike.h"
#include "platform/growable_array.h"
#include "platform/quav_check.h"

static_assert(sizeof(dReal) == sizeof(double), "the physics library must be built in double precision");

struct collision_shape;
struct mesh_part;
using texture_id = uint32_t;

constexpr int32_t BIKE_BODY_COUNT = 7;
constexpr int32_t BIKE_JOINT_COUNT = 6;
constexpr int32_t EROSION_RING_POINTS = 1024;
constexpr int32_t PLATE_TEXTURE_SIDE = 128;  // texels on a side of the number-plate texture
constexpr uint8_t DEFAULT_ASSIST_FLAGS = 0x8d;
// The high stops of the fork slider (feet) and the swingarm hinge (radians): a hair beyond the build pose, so that
// a bike in its build pose never rests exactly on a stop (which the physics library's solver fails on).
constexpr double FORK_TOP_STOP = 1e-6;
constexpr double SWINGARM_TOP_STOP = 1e-6;

// Body indices of bike_body and the body table order.
enum bike_body_index : int32_t {
  BODY_FRAME, BODY_FRONT_WHEEL, BODY_REAR_WHEEL, BODY_FORK_UPPER, BODY_FORK_LOWER, BODY_SWINGARM, BODY_RIDER
};
// Joint indices of bike_joint and the joint table order.
enum bike_joint_index : int32_t {
  JOINT_FRONT_AXLE, JOINT_REAR_AXLE, JOINT_STEERING_HINGE, JOINT_FORK_SLIDER, JOINT_SWINGARM_HINGE, JOINT_RIDER
};

// A wheel's contact of the current tick (with the ground, or with another bike's shape when no ground was found).
struct contact_record {
  float point[3];           // world
  float velocity[3];        // the wheel body's velocity at the point, world frame
  float normal[3];          // unit; out of the ground toward the wheel (from a shape contact: wheel toward shape)
  float depth;              // > 0 touching this tick; 0 no contact (the other fields keep their last values)
  dJointFeedback feedback;  // filled by the physics library during the world step for this record's joint
};

struct wheel_record {
  dBodyID body;         // the wheel's body (front_wheel_body or rear_wheel_body)
  float axis[3];        // axle in the wheel body's frame, (1, 0, 0)
  float wheel_radius;   // torus centre circle
  float tube_radius;    // tyre tube; the outer radius is the sum
  contact_record contact;
};

// One rut point: where a wheel pressed and the horizontal push of the ground on it weighted by its speed factor.
struct erosion_point {
  float x, z;
  float push_x, push_z;
};

struct bike_record {
  stock_bike stock;  // byte copy of the chosen stock bike

  // Bodies, in index order (bike_body).
  dBodyID frame_body;
  dBodyID front_wheel_body;
  dBodyID rear_wheel_body;
  dBodyID fork_upper_body;
  dBodyID fork_lower_body;
  dBodyID swingarm_body;
  dBodyID rider_body;
  // Joints, in index order (bike_joint).
  dJointID front_axle;       // hinge: fork lower, front wheel
  dJointID rear_axle;        // hinge: swingarm, rear wheel
  dJointID steering_hinge;   // hinge: fork upper, frame; stops -pi/4..pi/4
  dJointID fork_slider;      // slider: fork upper, fork lower; compresses only, by at most fork_travel (stops
                             // -fork_travel and FORK_TOP_STOP)
  dJointID swingarm_hinge;   // hinge: swingarm, frame; swings up only, by at most swingarm_travel (stops
                             // -swingarm_travel and SWINGARM_TOP_STOP)
  dJointID rider_joint;      // hinge-2: rider, frame; detached while the rider is down
  dJointFeedback joint_feedback[BIKE_JOINT_COUNT];  // per joint, filled at every world step

  wheel_record front_wheel;
  wheel_record rear_wheel;

  // Control inputs.
  float throttle;     // 0..1
  float clutch;       // 0..1, 1 = fully engaged
  float front_brake;  // 0..1
  float rear_brake;   // 0..1
  float steer;        // -1..1
  float sit_dab;      // 0..1
  float foot_blend;   // 0..1: how far the feet are off the pegs toward the ground
  float back_up;      // 0..1
  float lean;         // -1..1, rider fore and aft

  int32_t gear;        // selected gear index, 0 = first, at most 5, never a missing gear
  int32_t last_shift;  // last shift input taken (-1, 0, 1), so a held shift shifts once

  float drive_angle;     // engine-side angle of the drive coupling, at the rear wheel, -pi..pi after each tick
  float engine_speed;    // crankshaft, radians per second
  float engine_inertia;  // from the stock bike
  float final_drive;     // rear sprocket / countershaft teeth, each rounded down and at least 3

  // Suspension and rider-spring working values, written by the setup.
  float fork_compression, fork_rebound, fork_spring, fork_preload, fork_oil_level;
  float shock_compression, shock_rebound, shock_spring, shock_preload;
  float rider_yspring, rider_ydamping, rider_zspring, rider_zdamping;  // 0..1

  int32_t gates_passed;     // gate-sequence steps passed
  growable_array gate_ticks;  // int32 ticks, one per step, -1 for a missed step

  // Robot rider and line learning (the robot riders own these; bike_reset clears them, the race start then sets
  // the personality).
  growable_array path_buffer[2];  // line_point samples of the rider's path through race section c, in entry c mod 2:
                                  // one every 32 ticks, for riders not driven by the auto pilot; room for 16 at
                                  // creation, doubling; emptied when the section is learned or passed over
  int32_t path_spoiled;           // bit c mod 2 set: race section c's path may not be learned (something other
                                  // than the frame touched the ground in it); 0..3
  growable_array own_line;        // line_point: the robot's line; after a pick at most 30 points lie behind the
                                  // target; empty when there is nothing to follow
  int32_t next_section;           // race section (not folded) whose line slot is picked next, >= 0
  int32_t target_index;           // index in own_line of the point headed for, 0..own_line.count (count: no point)
  int32_t last_advance_tick;      // sim_tick of the last advance of target_index (3840 after the race's first pick)
  int32_t recovery_state;         // 0 normal driving; 1..3 recovering onto the line, one less at each advance
  int32_t personality;            // 0 not driven by the auto pilot, else the personality row 1..4
  float start_timer;              // seconds on the race clock driving the start-gate behaviour; 0 = not yet drawn,
                                  // negative while a throttle burst runs before the gate is ready
  float previous_throttle;        // the throttle the driving step gave on the last tick, 0..1
  int32_t speed_limited_tick;     // sim_tick the lean limit last capped the speed; -1000000 at reset (long ago)
  float still_track[9][2];        // x and z of the frame once a second, the newest at still_samples - 1 (mod 9)
  int32_t still_samples;          // samples taken since the launch or the last put-back, >= 0; 0 at reset
  int32_t put_back_gates;         // gates_passed at the robot's last put-back, -1 at reset (none yet)
  int32_t put_back_streak;        // put-backs in a row without a gate passed between them, >= 0; 0 at reset

  // The setup block.
  int32_t lines_in_use[4];        // serial of the line slot a robot took for race section k, at k mod 4; 0 none;
                                  // all cleared when two riders collide or a robot's section fails
  float total_mass;                // sum of the seven body masses, set at creation
  float roll_damping;
  float leveling;
  float roll_limit_factor;
  float roll_limit_angle;          // radians
  float steering_damping;
  float steering_strength;
  float max_steering_force;
  float direct_steering;
  float slow_damping_speed;
  float slow_damping_factor;
  float land_damping_falloff;
  float land_damping_factor;
  float auto_clutch_rpms;
  float brake_torque;              // front
  float rear_brake_torque;
  float max_dab_speed;             // ft/s
  float full_lock_speed;
  float restricted_lock_speed;
  float restricted_lock;           // radians

  // Assets; null or 0 = none. Models stay owned by the model cache, textures by the texture cache.
  mesh_part* frame_model;
  collision_shape* frame_shape;    // private shape copies, owned by the record
  texture_id skin_texture;
  texture_id skin_normal_map;
  texture_id skin_specular_map;
  mesh_part* fork_upper_model;
  collision_shape* fork_upper_shape;
  mesh_part* fork_lower_model;
  collision_shape* fork_lower_shape;
  mesh_part* swingarm_model;
  collision_shape* swingarm_shape;
  mesh_part* front_wheel_model;
  collision_shape* front_wheel_shape;
  mesh_part* rear_wheel_model;
  collision_shape* rear_wheel_shape;
  texture_id wheels_texture;
  texture_id wheels_normal_map;
  texture_id wheels_specular_map;
  mesh_part* head_model;
  mesh_part* rider_body_model;
  mesh_part* rider_body_fp_model;
  collision_shape* rider_shape;
  texture_id helmet_texture;
  texture_id helmet_normal_map;
  texture_id helmet_specular_map;
  texture_id gear_texture;
  texture_id gear_normal_map;
  texture_id gear_specular_map;
  mesh_part* side_plates_model;
  mesh_part* front_plate_model;
  mesh_part* rider_plate_model;
  texture_id plate_texture;        // owned by the record (deleted at teardown)

  char number[8];                  // race number text, at most 7 characters
  int32_t slot;                    // rider slot 0..159
  int32_t last_rider_contact_tick; // -1 at reset
  int32_t touchdown_state;         // 0 not yet, 1 a part other than the frame touched ground, 2 counted
  float landing_damping;           // 1 at reset
  int32_t fall_timer;              // ticks the rider stays down; > 0 = down
  int32_t crash_count;
  float fallen_feet[4][3];         // foot 1 position, foot 1 velocity, foot 2 position, foot 2 velocity
  float velocity_history[4][3];    // rider body velocity of the last four ticks, entry = tick mod 4
  int32_t finished;
  float knockdown;                 // ticks
  float assist_output;
  float saved_positions[BIKE_BODY_COUNT][3];
  // The last version-5 frame that posed the bike or that the bike was encoded to, with the pose it stands for (each
  // body's position and quaternion, then fall timer, gear, foot blend, throttle and engine speed) and the terrain
  // size and height origin it was scaled by: while the bike stands exactly so, rider_state_encode gives cached_frame.
  // Valid only while cached_frame_valid is 1.
  uint8_t cached_frame[39];
  double cached_pose[BIKE_BODY_COUNT * 7 + 5];
  float cached_scales[2];
  uint8_t cached_frame_valid;
  // The steering and swingarm turns the state decoder made last (axis x, y, z and angle, then the quaternion made
  // from them), used again only while axis and angle match bit for bit; valid where decode_turns_valid is 1.
  float decode_turn_keys[2][4];
  double decode_turns[2][4];
  uint8_t decode_turns_valid[2];
  float saved_linear_velocities[BIKE_BODY_COUNT][3];
  float saved_angular_velocities[BIKE_BODY_COUNT][3];
  erosion_point erosion_ring[EROSION_RING_POINTS];
  int32_t erosion_read;            // 0..1023
  int32_t erosion_write;           // 0..1023
  uint8_t assist_flags;            // riding-assist bits, 0x8d after creation
  uint8_t arcade_flags;            // bit 0 arcade physics
};

// The bodies and joints by index.
inline dBodyID& bike_body(bike_record* b, int32_t i) {
  static constexpr dBodyID bike_record::*members[BIKE_BODY_COUNT] = {
      &bike_record::frame_body,      &bike_record::front_wheel_body, &bike_record::rear_wheel_body,
      &bike_record::fork_upper_body, &bike_record::fork_lower_body,  &bike_record::swingarm_body,
      &bike_record::rider_body};
  QUAV_CHECK(b != nullptr && i >= 0 && i < BIKE_BODY_COUNT);
  return b->*members[i];
}
inline dJointID& bike_joint(bike_record* b, int32_t i) {
  static constexpr dJointID bike_record::*members[BIKE_JOINT_COUNT] = {
      &bike_record::front_axle,  &bike_record::rear_axle,      &bike_record::steering_hinge,
      &bike_record::fork_slider, &bike_record::swingarm_hinge, &bike_record::rider_joint};
  QUAV_CHECK(b != nullptr && i >= 0 && i < BIKE_JOINT_COUNT);
  return b->*members[i];
}

// A new record for the stock bike name (or the fallback bike, with a message), in its build pose with the default
// setup. The texture names may be null for the stock ones; only "@" names without ".." are used.
bike_record* bike_create(const char* name, int32_t slot, const char* number, const char* gear_texture,
                         const char* helmet_texture, const char* skin_texture, const char* wheels_texture);
// Destroys the bodies, joints, lists, number plate and shape copies, then the record.
void bike_free(bike_record* bike);
// The build pose with the rider joint attached, and the running state cleared; setup, masses and assets stay.
void bike_reset(bike_record* bike);
// A hub sphere at the centre and 16 rim spheres on the circle of wheel_radius about the x axis.
void wheel_set_mass(dBodyID body, float wheel_radius, float tube_radius, float rim_mass, float hub_radius,
                    float hub_mass);
// Attaches the rider joint between rider and frame, anchored and aligned for the frame's current pose; the rider
// body must already sit at its build offset from the frame with the frame's orientation.
void bike_rider_joint_attach(bike_record* bike);
// Number-plate colours from a skin's information string: white background and black foreground unless
// "[numberbackground:" or "[numberforeground:" is followed by three numbers "r,g,b" (each 0..1, clamped).
void bike_plate_colours(const char* info, uint8_t background[3], uint8_t foreground[3]);
// Every body at its build position with identity orientation and no velocity, force or torque.
void bike_build_pose(bike_record* bike);
