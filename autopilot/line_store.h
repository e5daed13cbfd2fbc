// The line store's rooms: sections and their slots, the "ct03" lines files read and written, the slot costs, the
// eviction choice and the pruning of crowded first-lap sections.
#pragma once
#include <cstdint>

#include "autopilot/autopilot_services.h"

struct stream;

constexpr int32_t LINES_KINDS = 3;                  // robot skills: novice, amateur, expert
constexpr int32_t LINE_POINTS_MAX = 100000;         // a file entry with more points (or fewer than 0) is refused
constexpr int32_t LINE_COUNTER_MAX = 65535;         // tests and failures after reading
constexpr int32_t LINE_SUM_MAX = 100000000;         // sums of section and pair times after reading
constexpr int32_t EVICTION_PENALTY_TICKS = 640;     // 5 s: the price of a failure
constexpr int32_t LINE_PICKED_NEVER = -1000000;     // picked_tick of every slot at race start

extern const char* const lines_file_names[LINES_KINDS];  // "lines_novice", "lines_amateur", "lines_expert"
extern int32_t learning_enabled;  // 1: the store is written back to its lines file ("--learn"); off by default

// Sections of the store (first + normal lap), 0 while the track has no store.
int32_t line_store_sections();
// The 45 slots of line section s, or null when there is no store or s is out of range.
line_slot* line_section_slots(int32_t s);
// A race section folded into the lap: below first_lap_sections as it is, later ones round the normal lap.
int32_t line_section(int32_t race_section);
// Frees the points and sets the slot empty with no times, no tests and serial 0; picked_tick stays.
void line_slot_clear(line_slot* slot);
// Slots of a section with points.
int32_t line_section_used(const line_slot* slots);

// c and d lie on opposite sides of the line through a and b, seen from above (a point on it is on the plus side).
bool straddles_line(const line_point& a, const line_point& b, const line_point& c, const line_point& d);

// One entry of a lines file into slot (read past when slot is null). 1 when the entry was read whole; 0 when its
// counts were unreadable or refused, or its point list broke off (the slot then keeps no points): the caller stops.
int read_line_slot(stream* s, line_slot* slot);
// Writes the whole store to the track's lines file of that name when learning is enabled and the store exists,
// through a temporary that replaces the old file only when every write succeeded.
void autopilot_save_lines(const char* file);
// Race start's steps: save (when lines_kind >= 0) and empty every slot; read the file of a kind into the store.
void line_store_save_and_empty_store(int32_t lines_kind);
void line_store_read_file(int32_t lines_kind);
// A lines file's text into the (emptied) store: nothing unless its header names the store's section count.
void line_store_read_stream(stream* s);
// The expected pair time of a slot in ticks.
int32_t line_slot_cost(const line_slot* slot);
// The slot of line section s to clear when it is crowded: 0..44, or -1 when none qualifies.
int32_t pick_slot_to_evict(int32_t s);
// One pruning pass over line section s: the slot crossing the most others, then the eviction choice.
void line_store_prune_section(int32_t s);
// The pass for every first-lap section with more than 43 used slots.
void line_store_prune_first_lap_sections();
// picked_tick of every slot back to LINE_PICKED_NEVER.
void line_store_reset_picks();
