// Falls, crashes and recovery: impact tests, the fall timer's leashes, the fallen feet, dab and realign.
#pragma once
#include <ode/ode.h>

#include <cstdint>

struct bike_record;

constexpr int32_t CRASH_DOWN_TICKS = 512;     // the base time a crashed rider stays down (4 s)
constexpr int32_t KNOCKOUT_MAX_TICKS = 7680;  // a knock-out entry from the server counts at most one minute

// The body's roll angle from upright in radians, signed by the side; 0 for a body whose forward axis has no
// horizontal part (pointing straight up or down).
float body_lean_angle(dBodyID body);
// A horizontal force at the centre of mass that drives the body's velocity toward target: none below an error of
// 0.25, the full strength from 1.5 on.
void body_pull_toward(dBodyID body, float strength, const float target[3]);
// A soft pull (spring 5000, damper 500) between the body points pa of a and pb of b when they are farther apart
// than length.
void leash_points(dBodyID a, const float pa[3], dBodyID b, const float pb[3], float length);

// The two impact tests (speed relative to the bike above 31, deceleration above 1376), only while the rider is up.
void bike_impact_crash(bike_record* bike);
// The crash: the rider joint lets go, the fallen feet start from the feet of the upright rider, the fall timer
// starts at CRASH_DOWN_TICKS plus the knock-out entry of the crash count, and the crash count grows.
void bike_crash(bike_record* bike);
// The extra down ticks of a crash by crash count (entry min(count, 15) of knockout_table), clamped to
// 0..KNOCKOUT_MAX_TICKS.
int32_t knockout_ticks(int32_t crash_count);

// The leashes that draw the fallen rider back to the saddle as the fall timer runs below 512, and the push of the
// foot on the low side toward its peg from 319 on.
void fallen_rider_recovery(bike_record* bike);
// Puts the rider body at its rest point with the frame's orientation and joins it to the frame again.
void bike_rider_reattach(bike_record* bike);
// Seeds fallen_feet with the feet of the upright rider (positions, and the rider body's velocity there).
void bike_seed_fallen_feet(bike_record* bike);
// Stands the bike on its wheels at (x, z) facing heading (0 faces -z), at the lowest height in steps of 0.25 ft
// above y where nothing touches the ground, still, with the rider in the saddle and the fall over; gates, lines and
// the rest of the race state stay. False, leaving the bike where it was put, when no height up to 64 ft clears.
bool bike_put_back(bike_record* bike, float x, float y, float z, float heading);

// The rider's foot down when slow, the upright help and, with realign on, the turn of a fallen bike toward the
// track; or, while down, the feet going to the ground.
void dab_and_align_assist(bike_record* bike);
// The fallen feet's motion: gravity, the ground, the leg's reach from the hip and the plane below the hips.
void fallen_feet_step(bike_record* bike);
// Keeps point within length of the body point anchor (world), taking on the body's velocity along the leg.
void constrain_distance(dBodyID body, const float anchor[3], float length, float point[3], float velocity[3]);
// Keeps point on the positive side of the plane through q with unit normal n, taking on the body's velocity
// across the plane.
void constrain_half_space(dBodyID body, const float q[3], const float n[3], float point[3], float velocity[3]);

// Extra down ticks of a crash by crash count (entry min(count, 15)); all 0 until the race server's "knockout"
// command fills them.
extern int32_t knockout_table[16];
