// The data names of the loaded track's files ("@" + track folder + "/" + file name), and their line reader.
#pragma once

struct stream;

// "@" + current_track_dir + "/" + file on the heap (free it with std::free); null when no track folder is set.
char* track_data_name(const char* file);

// Opens the track's file with mode; null when it does not open or no track folder is set. Files are written only
// into the track's folder below the user folder (null when there is none), never into the data folder.
stream* track_data_open(const char* file, const char* mode);
// One line of the track's text files: at most n - 1 characters with its line feed; the rest of a longer line is
// passed over, so that its tail is not taken for a line of its own. Null at the end of the stream.
char* track_read_line(stream* s, char* buffer, int n);
