// The rule for names read from a track's files (pictures, models, shapes): only data names inside the data folders.
#pragma once
#include <cstring>

// 1 when a name read from a track file may be loaded: an "@" data name without "..", so that a track can reach
// no file outside the user and data folders. Null is no name and fails.
inline int track_name_ok(const char* name) { return name && name[0] == '@' && !std::strstr(name, ".."); }
