// The race start the menus call: the menus' track chosen, the rider described from the settings, then race start.
#include "race/race_start.h"
#include "shell/first_race.h"
#include "shell/menu.h"
#include "track/track_list.h"

extern choice_setting track_setting;  // shell/settings.h, whose slot names race_start.h's clash with

namespace {

void start_race(const int32_t* slot_kinds, int32_t play_demo, int32_t record_demo, int32_t length_ticks,
                int32_t laps, int32_t lines_kind) {
  if (track_setting.index >= 0 && track_setting.index < track_list.count) track_list.selected = track_setting.index;
  local_rider_from_settings();
  race_start(slot_kinds, play_demo, record_demo, length_ticks, laps, lines_kind);
}

}  // namespace

void (*menu_race_start)(const int32_t*, int32_t, int32_t, int32_t, int32_t, int32_t) = start_race;
