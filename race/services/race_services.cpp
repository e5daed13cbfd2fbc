// Storage of the race globals that lower floors read; the race step itself sets them.
#include "race/race_services.h"

int32_t sim_tick = 0;
int32_t race_start_tick = 0;
bike_record* rider_slots[MAX_RIDERS] = {};
int32_t rider_control[MAX_RIDERS] = {};
result_row race_results[MAX_RIDERS] = {};
int32_t race_result_count = 0;
int32_t final_lap = 1000000;

namespace {
int no_touchdown(bike_record*) { return 0; }
}  // namespace
int (*rider_touched_down)(bike_record* bike) = no_touchdown;
