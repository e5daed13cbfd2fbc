// Race start: from one slot kind per rider slot to riders standing on the start gates, with the race clock, the
// race length and the demos set; and the time trial's reset before the lap line.
#pragma once
#include <cstdint>

struct bike_record;

// Slot kinds: what race start puts into a slot.
constexpr int32_t SLOT_FROM_DEMO = 0;      // empty, or the next rider of the demo being played
constexpr int32_t SLOT_LOCAL = 1;          // the player (at most one; later ones become SLOT_FROM_DEMO)
constexpr int32_t SLOT_ROBOT = 2;          // the next robot of the lineup
constexpr int32_t SLOT_ROBOT_125 = 3;      // the next robot on a "125" bike, when one is left in the lineup
constexpr int32_t SLOT_ROBOT_250 = 4;      // the same for "250"
constexpr int32_t SLOT_REMOTE = 5;         // a rider on the race server
constexpr int32_t SLOT_ROBOT_NUMBER = 1000;  // 1000 + N: the robot with race number N
constexpr int32_t LINEUP_ROWS = 80;

extern int32_t lineup[LINEUP_ROWS];  // the last race start's shuffled order of robot roster rows

// Starts a race. slot_kinds: 160 kinds, or null for a time trial; the multiplayer client's own array makes the
// race an online one. play_demo opens the chosen demo for playback, record_demo records one; race_length_ticks is
// the time limit (0: by laps only), laps the laps after it; lines_kind picks the robot lines file. When the track
// cannot be loaded it returns with every slot empty and no race.
void race_start(const int32_t* slot_kinds, int32_t play_demo, int32_t record_demo, int32_t race_length_ticks_arg,
                int32_t laps, int32_t lines_kind_arg);

// Time trial: frees every rider but slot 0 and puts it two gate steps before the lap line, facing the gate.
void race_reset_to_start();

// The ground height race start places riders on: the height-grid value nearest (x, z), clamped into the grid.
float race_grid_height(float x, float z);
// Puts the rider at (x, z) facing heading, at the lowest height in steps of 0.25 ft above y where nothing touches.
void race_place_rider(bike_record* bike, float x, float y, float z, float heading);
