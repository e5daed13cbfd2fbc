// Steering and stability assists: the torque about the steering head each tick, and arcade steering.
#pragma once
#include <cstdint>

struct bike_record;

// Adds torque about the steering axis (turned into the world by the frame) to the front wheel, the opposite to the
// frame. A torque that is not finite is dropped.
void apply_steering_torque(bike_record* bike, float torque);
// The angle between the front wheel's path and the fork's plane; 0 at or below 1 unit per second.
float bike_front_slip_angle(bike_record* bike);
// A steering command in -2/3..2/3 driving the steering hinge toward target.
float bike_steer_servo(bike_record* bike, float target);
// The full assist, every tick with arcade physics off; leaves assist_output for the dab assist.
void steering_assist(bike_record* bike);
// The arcade scheme: a lean motor toward a lean chosen by the steer input, bars following the slip, a tail drag.
void bike_arcade_steering(bike_record* bike);

// The formulas of the assist over plain values.

// The lock limit at front wheel speed sf on ground of grip (first friction coefficient of the tile): pi/4 at or
// below full_lock_speed, restricted_lock / max(grip, 1/8) (at most pi/4) from max(full_lock_speed + 1,
// restricted_lock_speed) on, linear in 1 / speed between.
float steering_lock(float sf, float full_lock_speed, float restricted_lock_speed, float restricted_lock, float grip);
// The servo's command from the angle error (target minus hinge angle) and the hinge rate.
float steer_servo_command(float error, float rate);
// The lean that speed allows: 0 standing, 2 pi from max_dab_speed on, rising from roll_limit_angle above 15 ft/s;
// below that (1 - (1 - v^2 / max_dab_speed^2)^exponent) x roll_limit_angle (exponent 4 for steering, 32 for the
// upright help).
float assist_lean_allowance(float v2, float max_dab_speed, float roll_limit_angle, int32_t exponent);
// The roll rate the servo asks for: (-steer x allowance - lean) x 2.5, at most 5 pi / 4 away from upright and
// 25 pi / 8 back toward it.
float target_roll_rate(float steer, float allowance, float lean);
// The damping torque after a collision: reversed from a knockdown of 192 on (fully at 256), limited to
// +-200 x (192 - k) / 192 between 0 and 192, unchanged otherwise.
float knockdown_damping(float knockdown, float damping);
// The landing damping of the next tick: falls toward 1 by (factor - 1) / 128 / falloff a tick (at once without a
// falloff), never below 1.
float landing_damping_next(float current, float factor, float falloff);
// How far (0..1) the front wheel slides or the bars are turned toward the side of the lean (assist_output).
float assist_slide_measure(float sf, float lock, float lean, float slip, float steer_angle);
