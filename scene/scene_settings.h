// The settings the scene frame reads that no lower floor keeps; the game shell writes them from its configuration
// and command line. (Field of view, "Hide 1st Person Rider" and "Ghost Fade Distance" are the shell's records.)
#pragma once
#include <cstdint>

struct scene_settings_record {
  int32_t billboard_optimize_lookahead;  // "billboard_optimize_lookahead" (8); 1 or less keeps pure depth order
  int32_t fugly;                         // 1 for "--fugly": no sky box, the colour buffer is cleared instead
};
extern scene_settings_record scene_settings;
