// Driving a robot along its own line: the wanted speed and lean, riders ahead, steering by leaning, throttle,
// brakes and clutch; the launch controls, the target point of the realign assist, and the geometric helpers.
#pragma once
#include <cstdint>

#include "autopilot/autopilot_services.h"
#include "base/vec3.h"

struct bike_record;

// The velocity frame of a rider: back axis u (minus the normalised frame velocity, (0, 0, 1) standing still),
// right axis (u.z, 0, -u.x), up (0, 1, 0).
struct velocity_axes {
  vec3 right;
  vec3 up;
  vec3 back;
};
velocity_axes rider_velocity_axes(bike_record* bike);

// The driving step while recovery_state is 0.
void autopilot_drive(bike_record* bike);
// Throttle, brakes and clutch toward target_speed at speed v (ft/s); pitch control while the rear wheel is airborne.
void autopilot_speed_control(bike_record* bike, float v, float target_speed);
// The launch s seconds after the launch moment; returns the clutch value it set.
float autopilot_start_controls(bike_record* bike, float s);
// A point the rider should head for, sections_ahead further on (the realign assist passes 0): 1 when written.
int autopilot_target_point_of(bike_record* bike, int32_t sections_ahead, float out[3]);

// The rider's position along own_line: the integer part is the first point ahead, the fraction how much of the
// segment leading to it is behind. 0 for an empty line.
float line_progress(bike_record* bike);
// Signed radius of the arc from the frame toward target, the current turn's radius offset given; +-10 behind.
float turn_radius_to(bike_record* bike, vec3 target, float offset, const velocity_axes& axes);
// Centre of the circle through a, b, c seen from above (far out along the perpendicular when they are in a line);
// y is a's.
vec3 circle_center_xz(vec3 a, vec3 b, vec3 c);
// Corners of the rectangle x0..x1 (along right) by z0..z1 (along back) about centre.
void box_corners(vec3 out[4], vec3 centre, const velocity_axes& axes, float x0, float z0, float x1, float z1);
// True when two rectangles (corners in order round each, as box_corners gives them) overlap seen from above,
// touching included: no side of either separates them. Whatever their headings, one inside the other included.
bool boxes_overlap(const vec3 a[4], const vec3 b[4]);
// True when the box rider_ahead lays out for a rider at position at moving at vel (4 ft wide, from 4 ft behind to
// 4 + its speed ahead) surely lies apart from the rectangle own (corners as box_corners gives them), found from at
// and vel alone: never where boxes_overlap would find the two overlapping; false whenever in doubt.
bool rider_box_surely_apart(const vec3 own[4], vec3 at, vec3 vel);
// The nearest other rider in front whose box overlaps the own one (4 ft wide, from 4 ft behind to 4 + v ahead in
// the velocity frame m; the other's from its own frame and speed), or null.
bike_record* rider_ahead(bike_record* bike, const velocity_axes& m, float v);
// The target speed after looking at a rider ahead whose box overlaps the own one.
float avoid_rider(bike_record* bike, float turn_radius, const velocity_axes& axes, float v, float target_speed,
                  bike_record* other);

// The frame's position and forward axis (the negated third column of its rotation).
vec3 frame_position(bike_record* bike);
vec3 frame_forward(bike_record* bike);
// own_line's point i, i clamped into the line (the line must not be empty).
const line_point& own_point(bike_record* bike, int32_t i);
