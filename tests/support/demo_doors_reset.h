// Back from the real demo doors to the ones that do nothing, for the tests that installed them.
#pragma once
#include "race/race_services.h"

// Closes whatever demo the installed doors hold open (played or recorded), points the demo doors back at the
// do-nothing ones the other race tests expect, and empties demo_playback.
inline void demo_doors_reset() {
  demo_play_close();
  demo_record_close();
  demo_play_open = [] { return 0; };
  demo_play_close = [] {};
  demo_record_open = [] {};
  demo_record_close = [] {};
  demo_write_delayed_frames = [] {};
  demo_playback = {};
}
