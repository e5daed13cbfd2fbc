// The data names of the loaded track's files: "@" + track folder + "/" + file name.
#pragma once

struct stream;

// "@" + current_track_dir + "/" + file on the heap (free it with std::free); null when no track folder is set.
char* track_data_name(const char* file);

// Opens the track's file with mode; null when it does not open or no track folder is set.
stream* track_data_open(const char* file, const char* mode);
