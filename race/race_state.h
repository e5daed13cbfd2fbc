// The race's own state: the clock and length of the race, the start gates, false starts, the time trial and the
// final results.
#pragma once
#include <cstdint>

#include "race/race_services.h"
#include "shell/shell_services.h"
#include "track/timing_gates.h"

constexpr int32_t NOT_SET_LAP = 1000000;            // half_distance_lap and final_lap while not yet fixed
constexpr int32_t WARMUP_TICKS = 640;               // the first 5 s of the race clock
constexpr int32_t TIME_TRIAL_START_TICK = 38400;    // 300 s: a time trial's clock starts past any start delay
constexpr int32_t SPECTATOR_DELAY_TICKS = 127;      // online, what a spectator sees runs this far behind
constexpr int32_t SILENT_TICKS = TICKS_PER_SECOND;  // a remote rider without a frame for 1 s is silent

extern int32_t viewed_slot;         // the rider the cameras, HUD and local controls follow, 0..159
extern int32_t race_length_ticks;   // time limit, 0 = a race by laps only
extern int32_t race_laps;           // laps after the time limit (or the whole race)
extern int32_t half_distance_lap;   // NOT_SET_LAP until fixed
extern int32_t warmup_ticks;        // WARMUP_TICKS from every race start
extern int32_t time_trial_mode;     // 1 while the race was started without slot kinds
extern int32_t time_trial_best_lap; // ticks, 0 = none
extern int32_t time_trial_last_lap; // ticks, 0 = none
extern int32_t lines_kind;          // robot lines file in use: 0 novice, 1 amateur, 2 expert, -1 before the first race
extern int32_t forced_reload;       // 1: the next race start reloads the track even when its name is unchanged
extern float start_gate_drop[MAX_START_SLOTS];  // per start gate: 1 up, falling to 0 after the drop
extern float false_start_origin[3];  // the local rider's frame position after placement
extern int32_t false_start_hold;     // ticks the local online rider is still held by a false-start penalty

extern result_row final_results[MAX_RIDERS];  // filled once when every rider is done, penalties applied
extern int32_t final_result_count;            // rows of final_results, 0..160
extern int32_t results_final;                 // 1 once final_results were made; race_update_results then rests
extern float off_course_bias;                 // seconds (default 10); the server may change it
extern float off_course_scale;                // default 1.5; the server may change it

// Online: the client has a socket. The local rider of an online race is the slot of control 0.
inline bool race_online() { return net_client.socket != -1; }
