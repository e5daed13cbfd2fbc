// Storage of the race's own state; race start sets it and the race step, the timing and the results change it.
#include "race/race_state.h"

int32_t viewed_slot = 0;
int32_t race_length_ticks = 0;
int32_t race_laps = 0;
int32_t half_distance_lap = NOT_SET_LAP;
int32_t warmup_ticks = WARMUP_TICKS;
int32_t time_trial_mode = 0;
int32_t time_trial_best_lap = 0;
int32_t time_trial_last_lap = 0;
int32_t lines_kind = -1;
int32_t forced_reload = 0;
float start_gate_drop[MAX_START_SLOTS] = {};
float false_start_origin[3] = {0.0f, 0.0f, 0.0f};
int32_t false_start_hold = 0;
result_row final_results[MAX_RIDERS] = {};
int32_t final_result_count = 0;
int32_t results_final = 0;
float off_course_bias = 10.0f;
float off_course_scale = 1.5f;
