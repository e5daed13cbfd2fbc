// Storage of the robot riders' line store; the track loader sizes it and the robot riders fill it.
#include "autopilot/autopilot_services.h"

int32_t first_lap_sections = 0;
int32_t normal_lap_sections = 0;
line_slot* line_store = nullptr;
int32_t* route_plans = nullptr;
int32_t line_serial_counter = 0;

namespace {
int no_target(bike_record*, int32_t, float*) { return 0; }
}  // namespace
int (*autopilot_target_point)(bike_record* bike, int32_t sections_ahead, float out[3]) = no_target;
