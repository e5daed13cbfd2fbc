// The race's globals that the lower floors read: the tick length, the tick counts, the rider slots and the results.
#pragma once
#include <cstdint>

constexpr int32_t TICKS_PER_SECOND = 128;  // the fixed physics step is 1 / TICKS_PER_SECOND seconds

extern int32_t sim_tick;         // ticks of the race, advanced at the end of every race step; 0 before the clock starts
extern int32_t race_start_tick;  // the tick at which the start gate drops

constexpr int32_t MAX_RIDERS = 160;  // rider slots 0..159
constexpr int32_t NO_SLOT = 160;     // no slot

struct bike_record;
extern bike_record* rider_slots[MAX_RIDERS];  // the rider of each slot, null when empty
extern int32_t rider_control[MAX_RIDERS];     // 0 local input, 1 states replayed from a demo or the network, 2 robot

// One line of the race order: more gates passed first, then the earlier tick, then the lower slot.
struct result_row {
  int32_t slot;          // 0..159
  int32_t gates_passed;  // steps of the gate sequence passed
  int32_t tick;          // tick of the last step passed, 0 when none
};
extern result_row race_results[MAX_RIDERS];  // the current order, best first
extern int32_t race_result_count;            // rows in use, 0..160

// 1 when the rider has touched the ground with something other than its frame and has not finished. The race
// points it at its own code; until then no rider has touched down.
extern int (*rider_touched_down)(bike_record* bike);

extern int32_t final_lap;  // 0 or the number of the last lap; 1000000 while unset
