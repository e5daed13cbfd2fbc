// The built-in bike descriptions: geometry, masses, suspension ranges, gearing, torque curves and asset names.
#pragma once
#include <cstdint>

// Units: feet, slugs, radians, lbf/ft for springs, lbf ft for torque, rpm. Build pose: y up, facing -z, +x right.
struct stock_bike {
  const char* name;        // lookup key, unique in the table
  const char* bike_class;  // "450f", "250f", "250", "125" or "50"

  float front_wheel_pos[3];  // wheel centre
  float front_wheel_radius;  // radius of the tyre torus' centre circle; outer radius adds the tube radius
  float front_tube_radius;
  float front_rim_mass;
  float front_hub_radius;
  float front_hub_mass;
  float rear_wheel_pos[3];
  float rear_wheel_radius;
  float rear_tube_radius;
  float rear_rim_mass;
  float rear_hub_radius;
  float rear_hub_mass;

  float frame_pos[3];
  float frame_mass;        // frame alone; two thirds of the rider mass is added at creation
  float frame_box[3];      // side lengths of the box giving the frame its inertia
  float fork_upper_pos[3]; // also the steering hinge anchor
  float swingarm_pos[3];
  float swingarm_pivot[3]; // swingarm hinge anchor on the frame
  float fork_lower_pos[3]; // fork_lower_pos -> fork_upper_pos is the steering and sliding axis
  float fork_leg_spacing;
  float fork_length;
  float fork_mass;
  float fork_spring_min, fork_spring_max;    // both legs together
  float fork_preload_min, fork_preload_max;
  float fork_oil_min, fork_oil_max;          // min is the level at setting 0 and is the larger
  float fork_compression_base, fork_rebound_base;  // damping at the middle setting
  float fork_travel;
  float swingarm_mass;
  float shock_spring_min, shock_spring_max;
  float shock_preload_min, shock_preload_max;
  float shock_compression_base, shock_rebound_base;
  float swingarm_travel;                     // radians the swingarm may swing up from its build angle
  float shock_ratio_extended, shock_ratio_compressed;  // linkage ratio at build angle and at full travel
  float primary_ratio;
  float countershaft_teeth, rear_sprocket_teeth;  // whole numbers
  float gear_ratio[6];     // gears 1..6; <= 0 marks a gear the bike does not have
  float engine_inertia;    // divisor turning net engine torque into engine acceleration
  float drive_stiffness;   // per radian of wind-up between engine and rear wheel
  float drive_damping;     // per unit of speed difference
  float torque_closed[50]; // throttle shut; entry i at i * 500 rpm
  float torque_open[50];   // full throttle, same sampling
  float downshift_rpm, upshift_rpm;
  float max_rpm;           // stored only; no step reads it
  float legacy_rider_base[3];  // direction of the rider offset in version 4 state frames
  float rider_pos[3];      // rider body build position; y is the rider joint anchor height
  float legacy_lean_min, legacy_lean_max;  // range of a version 4 frame's rider byte
  float rider_mass;        // whole rider, split between frame and rider body at creation

  const char* frame_model;
  const char* frame_shape;
  const char* bike_texture;
  const char* fork_upper_model;
  const char* fork_upper_shape;
  const char* fork_lower_model;
  const char* fork_lower_shape;
  const char* swingarm_model;
  const char* swingarm_shape;
  const char* front_wheel_model;
  const char* front_wheel_shape;
  const char* rear_wheel_model;
  const char* rear_wheel_shape;
  const char* wheels_texture;
  const char* head_model;
  const char* head_texture;
  const char* rider_body_model;
  const char* rider_body_fp_model;
  const char* rider_shape;
  const char* rider_body_texture;
  const char* side_plates_model;
  const char* front_plate_model;
  const char* rider_plate_model;

  float head_point[3];       // neck pivot, rider-body coordinates
  float shoulder_left[3], shoulder_right[3];  // rider-body coordinates
  float hip_left[3], hip_right[3];            // rider-body coordinates
  float grip_left[3], grip_right[3];          // fork-upper-body coordinates
  float peg_left[3], peg_right[3];            // frame coordinates
  float upper_arm_length, forearm_length, thigh_length, shin_length;
  const float (*rest_pose)[3];  // nine shared joints: elbows, shoulders, knees, hips (left, right), pelvis
};

constexpr int STOCK_BIKE_COUNT = 45;

// The 45 descriptions in their fixed order, then a null entry (name null).
extern const stock_bike stock_bike_table[STOCK_BIKE_COUNT + 1];

// The first description whose name equals name exactly; null when none does.
const stock_bike* stock_bike_find(const char* name);

// Setup-menu display values for a setting s, clamped to 0..1.
float stock_bike_fork_spring_kg_mm(const stock_bike* bike, float s);  // one leg
float stock_bike_fork_preload_mm(const stock_bike* bike, float s);
float stock_bike_fork_oil_level_mm(const stock_bike* bike, float s);
float stock_bike_shock_spring_kg_mm(const stock_bike* bike, float s);
float stock_bike_shock_preload_mm(const stock_bike* bike, float s);

float stock_bike_countershaft_teeth(const stock_bike* bike);
float stock_bike_rear_sprocket_teeth(const stock_bike* bike);
