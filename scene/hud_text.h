// The small rules the HUD panels share: texts from outside cut clean, the riders' names from the server, gaps between result rows, laps of a step
// count, best laps and clock texts.
#pragma once
#include <cstddef>
#include <cstdint>

#include "race/race_services.h"

struct bike_record;

// Copies at most field characters of text (null gives "") into out (capacity > 0), leaving out control characters
// and whole escape sequences (ESC, an optional "[", up to the first byte from "@" to "~"), so a name from the
// network cannot change how the line is drawn or run past its field.
void hud_clean_text(char* out, size_t capacity, const char* text, size_t field);
// The name the server gave the rider of slot while the game is online; null offline, for a slot outside 0..159
// and while the client does not know it.
const char* hud_rider_name(int32_t slot);
// The name line of a viewed rider: that rider's own name while online when slot is not the client's own and the
// client knows the name; null when no line is drawn.
const char* hud_name_line(int32_t slot);
// The ticks rider ahead is in front of row (ahead's tick minus row's): compared at the last step both passed when
// their step counts differ; 0 when a tick is not above 0 or a rider is missing.
int32_t hud_gap_ticks(const result_row& ahead, const result_row& row);
// The same in seconds.
float hud_gap_seconds(const result_row& ahead, const result_row& row);
// The lap a rider is on by steps passed: 0 in the first lap, else (steps - first) / normal + 1 (1 on a track
// without normal-lap steps).
int32_t hud_lap_of_steps(int32_t steps);
// The best lap among laps 2 to the completed ones: the lowest non-zero time in seconds (earlier wins ties), its
// lap number in *lap; 0 (and lap 0) with fewer than 2 completed laps.
float hud_best_lap(const bike_record* bike, int32_t* lap);
