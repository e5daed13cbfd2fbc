// The per-tick dynamics of one bike: the forces, motors and soft joints that the next world step applies.
#pragma once
#include <cstdint>

struct bike_record;

// Speed bands of the riding assists and of the rider's foot placement, feet per second.
constexpr float STOP_SPEED = 5.0f;
constexpr float SLOW_SPEED = 15.0f;

// One tick of a bike, after the tick's contacts and world step. A replayed rider (simulate 0) only has its
// accumulated forces cleared (and the start check made).
void bike_physics_step(bike_record* bike, int32_t simulate);
// Removes the net force and torque that the joints' drift put on the bike in the last world step.
void cancel_joint_reactions(bike_record* bike);
