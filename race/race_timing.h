// Race timing on gate steps: each rider's step ticks, laps and lap times, the finish, the off-course test, the
// running order and the final results with their cut-track penalties.
#pragma once
#include <cstdint>

#include "race/race_services.h"

struct bike_record;

// The lap order unrolled: step k < first_lap_steps is entry k of the gate sequence, later steps run through the
// normal lap again and again. A track has timing gates when it has gates and a first lap or a normal lap of steps.
bool race_has_gates();
int32_t step_entry(int32_t k);   // the gate-sequence entry of step k >= 0; -1 without gates or past a lone first lap
int32_t step_gate(int32_t k);    // that entry without its switch-point mark; -1 as above
bool step_is_switch_point(int32_t k);
int64_t lap_end_step(int64_t n);  // E(n): the lap line step of lap n >= 1 (the first lap's last step for n <= 1)
bool step_ends_lap(int32_t k);    // step k is the last step of a lap
int32_t step_group(int32_t k);    // 0 in the first lap, else the lap number - 1 of step k

// One rider's gate record. rider_set_gate_time ignores a step beyond what the race can reach (the first lap and
// race_laps + 3 normal laps, never above 65536): the server's datagrams feed it.
int32_t rider_gates_passed(const bike_record* bike);
int32_t rider_gate_time(const bike_record* bike, int32_t k);  // -1: k < 0, beyond the record, or missed
void rider_set_gate_time(bike_record* bike, int32_t k, int32_t tick);
void rider_truncate_gates(bike_record* bike, int32_t n);
int32_t rider_laps_completed(const bike_record* bike);
int32_t rider_step_in_lap(const bike_record* bike);
float rider_lap_time(const bike_record* bike, int32_t n);  // seconds of lap n, n < 0 the last completed; 0 none
int32_t count_switch_points(int32_t n);                    // switch points among the first n steps
int rider_has_finished(bike_record* bike);                 // latches the finished flag
int race_rider_touched_down(bike_record* bike);            // what rider_touched_down points at during a race
int rider_off_course(const bike_record* bike, int32_t k);  // 1: the rider took too long over step k

// Result rows: more gates passed first, then the earlier tick, then the lower slot (a heap_sort comparator).
int32_t compare_results(const void* a, const void* b);
// The mean ticks the riders who have both steps took from step a to step b (step -1: the gate drop); 0 when none.
int32_t race_average_gap_ticks(int32_t a, int32_t b);
// Rebuilds race_results, fixes the half-distance and final laps, and when every rider is done makes the final
// results, writes "@results.txt" (when the winner finished) and ends the series event. Rests once results_final.
void race_update_results();
// Writes "@results.txt" from final_results; the old file is replaced only when every write succeeded (1).
int race_write_results_file();
