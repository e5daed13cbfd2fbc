// What the robot riders read of a rider's gate record and of the lap order: switch points counted and gate ticks.
#pragma once
#include <cstdint>

struct bike_record;

// Switch points among the first n gate steps (0 without gates).
int32_t robot_switch_points(int32_t n);
// The tick at which the rider passed step k; -1 when missed, not yet passed, or k < 0.
int32_t robot_gate_tick(const bike_record* bike, int32_t k);
