// Looking a track folder up in the list of tracks found at start-up.
#pragma once
#include <cstdint>

// The long name of the first listed track whose folder name equals folder exactly; folder itself when none does.
const char* track_long_name(const char* folder);

// The tracks found at start-up: folder names and long names side by side.
struct track_list_record {
  const char** folders;     // count folder names; null while the list is empty
  const char** long_names;  // count long names, in the same order
  int32_t count;            // >= 0
  int32_t selected;         // the menus' chosen track, 0..count-1 (0 when empty)
};
extern track_list_record track_list;
