// The robot riders' line store that the track loader sizes, clears and frees with the track.
#pragma once
#include <cstdint>

constexpr int32_t LINE_SLOTS = 45;            // learned lines kept per track section
constexpr int32_t LINE_TIME_NONE = 1000000;   // a section or pair time that was never taken
constexpr int32_t ROUTE_PLANS = 3;            // route plans, one per scoring mode 0..2

// One point of a learned line.
struct line_point {
  float x, y, z;  // world position, feet
  float speed;    // ground speed, ft/s; its sign bit set when both wheels were off the ground
  float lean;     // roll angle of the bike frame, radians
};

// One learned line of a section and the record of the robot runs on it.
struct line_slot {
  line_point* points;          // owned array of point_count points, or null
  int32_t point_count;         // 0: the slot is empty
  int32_t section_ticks;       // learned time of the section (LINE_TIME_NONE when empty)
  int32_t pair_ticks;          // learned time of the section and the next one together
  int32_t tests;               // completed robot runs on the slot
  int32_t best_section_ticks;  // least section time of those runs (LINE_TIME_NONE = none)
  int32_t best_pair_ticks;     // least pair time of those runs (LINE_TIME_NONE = none)
  int32_t sum_section_ticks;   // sums of the runs' times
  int32_t sum_pair_ticks;
  int32_t failures;            // runs on the slot that ended badly
  int32_t picked_tick;         // sim_tick at which the slot was last picked
  int32_t serial;              // tag of the slot's contents, unique within the run of the track (0 none)
};

extern int32_t first_lap_sections;   // switch points of the first-lap list of the gate sequence
extern int32_t normal_lap_sections;  // switch points of the normal-lap list
extern line_slot* line_store;        // (first + normal sections) x LINE_SLOTS, slot j of section s at s * 45 + j;
                                     // null while the track has no sections
extern int32_t* route_plans;         // ROUTE_PLANS arrays of one entry per section in one block, or null
extern int32_t line_serial_counter;  // the last serial handed out

// A world point a short way ahead of the rider along the track, sections_ahead further on (the dab and realign
// assist passes 0 and uses x and z): 1 when written. The robot riders point it at their own code; until then
// there is no point to aim at and it gives 0.
struct bike_record;
extern int (*autopilot_target_point)(bike_record* bike, int32_t sections_ahead, float out[3]);
