// Looking a track folder up in the track list.
#include "track/track_list.h"

#include <cstring>


track_list_record track_list = {nullptr, nullptr, 0, 0};

const char* track_long_name(const char* folder) {
  for (int32_t i = 0; i < track_list.count; ++i)
    if (track_list.folders[i] && std::strcmp(track_list.folders[i], folder) == 0) return track_list.long_names[i];
  return folder;
}
