// The settings the scene frame reads that no lower floor keeps; the game shell writes them from its settings.
#pragma once
#include <cstdint>

struct scene_settings_record {
  int32_t hide_first_person_rider;       // "Hide 1st Person Rider": 0 No (default), 1 Yes
  float ghost_fade_distance;             // "ghost_fade_distance", feet (10): a ghost is unseen within half of it
  int32_t billboard_optimize_lookahead;  // "billboard_optimize_lookahead" (8); 1 or less keeps pure depth order
  int32_t fugly;                         // 1 for "--fugly": no sky box, the colour buffer is cleared instead
};
extern scene_settings_record scene_settings;
