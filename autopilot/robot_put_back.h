// A robot that has stood stuck for a while (lying on its side, resting on its frame, blocked by a wall or a pile of
// fallen riders) put back on its own line, standing, clear of the other riders.
#pragma once
#include <cstdint>

struct bike_record;

constexpr float STILL_RADIUS = 10.0f;  // ft: a robot whose frame stayed this near its place for...
constexpr int32_t STILL_SECONDS = 8;   // ...this long (sampled once a second) is put back
constexpr float PUT_BACK_CLEARANCE = 8.0f;  // ft: the least distance to any other rider's frame
constexpr float PUT_BACK_AHEAD = 45.0f;     // ft along the line it may be put ahead (never past a gate)
constexpr float PUT_BACK_BEHIND = 40.0f;    // ft along the line it may be put behind

// The standing watch of one tick: true when the robot was put back this tick. Once a second it notes where the
// frame is, and a robot whose last STILL_SECONDS + 1 places all lie within STILL_RADIUS of the newest is put back.
// It watches robots that have a line and have not finished, from a second after the gate drop on.
bool robot_standing_watch(bike_record* bike);
// Puts the robot back on its own line at once: at the line point nearest the frame among those up to its target,
// or the first one after it within PUT_BACK_AHEAD (else before it within PUT_BACK_BEHIND) that lies clear of every
// other rider, standing and facing along the line; it then drives on from there. False when it has no line.
bool robot_put_back(bike_record* bike);
