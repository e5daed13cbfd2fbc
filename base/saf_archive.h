// Reading the header of a ".saf" archive into file index entries for its members.
#pragma once
#include <cstdint>
#include <cstdio>

#include "platform/growable_array.h"

constexpr int SAF_LINE_BYTES = 1023;  // the longest header line, its line feed included

// Reads the header from the start of file (the archive at path, archive_size bytes long) and appends one
// file_index_entry per member, all with the given priority. 1 when the header was accepted; 0 when it was refused,
// and then nothing stays appended. A negative member size, or members reaching past the archive's end, refuse it
// with a log line; member names that begin with "/" or hold a ".." part are skipped with a log line.
int saf_archive_read(FILE* file, const char* path, int64_t archive_size, int32_t priority, growable_array* entries);
