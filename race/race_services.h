// The race's globals that the lower floors read: the tick length, the running tick count and the start tick.
#pragma once
#include <cstdint>

constexpr int32_t TICKS_PER_SECOND = 128;  // the fixed physics step is 1 / TICKS_PER_SECOND seconds

extern int32_t sim_tick;         // ticks of the race, advanced at the end of every race step; 0 before the clock starts
extern int32_t race_start_tick;  // the tick at which the start gate drops
