// Storage of the robot riders' line store; the track loader sizes it and the robot riders fill it.
#include "autopilot/autopilot_services.h"

// Defines the line store's counts and pointers, all empty at start, and a set of function pointers
// that callers go through for the robot riders' work. Each pointer starts on a do-nothing function
// from this file, so a call made before another function is assigned has no effect instead of
// jumping through null.
int32_t first_lap_sections = 0;
int32_t normal_lap_sections = 0;
line_slot* line_store = nullptr;
int32_t* route_plans = nullptr;
int32_t line_serial_counter = 0;

namespace {
// Returns 0 and leaves out unwritten.
int no_target(bike_record*, int32_t, float*) { return 0; }
}  // namespace
int (*autopilot_target_point)(bike_record* bike, int32_t sections_ahead, float out[3]) = no_target;

namespace {
void no_kind(int32_t) {}
void nothing() {}
void no_bike(bike_record*) {}
void no_switch(bike_record*, int32_t, int32_t) {}
// Answers false for every bike until another function is assigned.
bool not_own(const bike_record*) { return false; }
}  // namespace
void (*line_store_save_and_empty)(int32_t lines_kind) = no_kind;
void (*line_store_read)(int32_t lines_kind) = no_kind;
void (*line_store_prune_first_lap)() = nothing;
void (*build_route_plans)() = nothing;
void (*autopilot_step)(bike_record* bike) = no_bike;
bool (*autopilot_step_own)(const bike_record* bike) = not_own;
void (*line_learning_tick)(bike_record* bike) = no_bike;
void (*line_learning_at_switch)(bike_record* bike, int32_t step, int32_t offset) = no_switch;
void (*robot_finished)(bike_record* bike) = no_bike;
