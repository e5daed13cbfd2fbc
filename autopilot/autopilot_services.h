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

// The robot riders' rooms that race start and the race step call. The robot riders point them at their own code;
// until then nothing is saved or read, no route plan is built, every robot keeps its hold at the gate (its controls
// are not touched) and nothing is learned.
extern void (*line_store_save_and_empty)(int32_t lines_kind);  // saves (when learning is on, lines_kind >= 0) and
                                                               // empties every slot of every section
extern void (*line_store_read)(int32_t lines_kind);            // the track's lines file of that kind into the store
extern void (*line_store_prune_first_lap)();                   // the first-lap sections with more than 43 used slots
extern void (*build_route_plans)();
extern void (*autopilot_step)(bike_record* bike);              // once a tick for each robot, before its physics
// True when this tick's autopilot_step of the robot, made now, reads of the other riders only their frames' places
// and speeds and changes only its own rider (its fields, and forces on its own bodies), so that it may run beside
// the other robots' steps; false when it may pick a line, draw random numbers or move its bodies. Asked before any
// rider's step of the tick runs. Until the robot riders point it at their own code, false.
extern bool (*autopilot_step_own)(const bike_record* bike);
// Line learning at the gates: once a tick before the gate test (path samples, and the failure a robot is charged
// while its touch-down state is 1); at a switch point the rider passed at step, found with the offset from its
// passed count; and when a robot has just finished (its line fades out).
extern void (*line_learning_tick)(bike_record* bike);
extern void (*line_learning_at_switch)(bike_record* bike, int32_t step, int32_t offset);
extern void (*robot_finished)(bike_record* bike);
