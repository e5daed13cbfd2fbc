// The race start the multiplayer client calls when the server starts a race (race_start unless a test looks on).
#pragma once
#include <cstdint>

extern void (*net_race_start)(const int32_t* slot_kinds, int32_t play_demo, int32_t record_demo,
                              int32_t length_ticks, int32_t laps, int32_t lines_kind);
