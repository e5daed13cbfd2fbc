// The race start-up begins, and the slot kinds the frame loop's "--warp" rotation and the menus pass to race start.
#pragma once
#include <cstdint>

#include "race/race_services.h"

extern int32_t race_slot_kinds[MAX_RIDERS];  // the slot kinds of the next race start

// The local rider's description from the rider settings (bike, texture choices, number).
void local_rider_from_settings();

// Empties the 160 slots and, when current_track_dir is set, starts the race on it: the command-line demo's riders
// when one is playing, else one robot rider in slot 0; 1000 laps, no time limit, the lines of the skill.
void first_race_start(int32_t playing_demo, int32_t lines_kind);

// A race of race_slot_kinds with no demo played: recorded or not, its time limit in ticks, laps and lines kind.
void race_start_with_kinds(int32_t record_demo, int32_t length_ticks, int32_t laps, int32_t lines_kind);

// The time trial's reset of slot 0 before the lap line.
void time_trial_reset();
