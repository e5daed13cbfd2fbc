// Operations on all seven bodies of a bike at once: moving, turning, enabling, velocities, extrapolation, snapshots.
#pragma once
#include <cstdint>

struct bike_record;

constexpr int32_t BIKE_POSE_FLOATS = 51;  // seven positions and quaternions (w first), throttle, engine rpm

// saved_positions = the seven bodies' positions: what the next decoded state frame measures its velocities from
// and what extrapolation starts from. Reset, rotate, translate and every decoded frame take it.
void bike_positions_save(bike_record* bike);
// Moves every body by the offset; the moved pose is the saved one.
void bike_translate(bike_record* bike, float dx, float dy, float dz);
// Sets the rotation about the axis by angle as every body's orientation and turns every position about the world
// origin with it (meant for a bike in its build pose); the turned pose is the saved one.
void bike_rotate(bike_record* bike, float ax, float ay, float az, float angle);
void bike_disable(bike_record* bike);
void bike_enable(bike_record* bike);
void bike_velocities_save(bike_record* bike);
void bike_velocities_restore(bike_record* bike);
// Bodies at saved_positions moved on by the frame's velocity for ticks, lifted so the rear wheel is not below the
// current terrain. Orientations and velocities stay.
void bike_extrapolate(bike_record* bike, int32_t ticks);
void bike_pose_save(bike_record* bike, float out[BIKE_POSE_FLOATS]);
