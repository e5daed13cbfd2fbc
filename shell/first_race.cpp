// The race start-up begins, and the slot kinds the frame loop's "--warp" rotation and the menus pass to race start.
#include "shell/first_race.h"

#include "race/race_start.h"
#include "race/race_state.h"
#include "terrain/terrain_files.h"

int32_t race_slot_kinds[MAX_RIDERS] = {};

void first_race_start(int32_t playing_demo, int32_t lines) {
  for (int32_t i = 0; i < MAX_RIDERS; ++i) {
    rider_slots[i] = nullptr;
    rider_control[i] = CONTROL_REPLAYED;
    race_slot_kinds[i] = SLOT_FROM_DEMO;
  }
  race_result_count = 0;
  if (!playing_demo) race_slot_kinds[0] = SLOT_ROBOT;
  if (!current_track_dir) return;
  current_track_dir = nullptr;  // the race start sees a new track and loads it
  local_rider_from_settings();
  race_start(race_slot_kinds, playing_demo, 0, 0, 1000, lines);
}

void race_start_with_kinds(int32_t record_demo, int32_t length_ticks, int32_t laps, int32_t lines) {
  race_start(race_slot_kinds, 0, record_demo, length_ticks, laps, lines);
}

void time_trial_reset() { race_reset_to_start(); }
