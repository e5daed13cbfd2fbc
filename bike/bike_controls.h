// The rider's control inputs: a clamping setter per channel, the gear shift, and the readers of the controls.
#pragma once
#include <cstdint>

struct bike_record;

// Throttle, sit/dab, back up and lean read 0 while the rider is down; the clutch, brakes and steering are stored.
void bike_set_throttle(bike_record* bike, float value);     // 0..1
void bike_set_clutch(bike_record* bike, float value);       // 0..1, 1 = engaged
void bike_set_front_brake(bike_record* bike, float value);  // 0..1
void bike_set_rear_brake(bike_record* bike, float value);   // 0..1
void bike_set_steer(bike_record* bike, float value);        // -1..1
void bike_set_sit_dab(bike_record* bike, float value);      // 0..1
void bike_set_back_up(bike_record* bike, float value);      // 0..1
void bike_set_lean(bike_record* bike, float value);         // -1..1
// step -1, 0 or 1; a held step shifts once, 0 re-arms it. Ignored while the rider is down.
void bike_shift_gear(bike_record* bike, int32_t step);
// Selects gear index (clamped 0..5, stepped down past missing gears) without the latch or the fall check.
void set_gear(bike_record* bike, int32_t index);

float bike_throttle(const bike_record* bike);
float bike_clutch(const bike_record* bike);
int32_t bike_gear(const bike_record* bike);
// Forward speed of the frame in mph (the bike faces -z).
float bike_speed_mph(const bike_record* bike);
