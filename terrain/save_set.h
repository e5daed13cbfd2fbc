// A set of track files saved together: all of them are written first, and they replace the old ones only then.
#pragma once
#include <cstdint>

struct stream;

constexpr int32_t SAVE_SET_FILES = 8;
constexpr int32_t SAVE_SET_PATH_BYTES = 1100;

// The files of one save of the current track. Each is written to a temporary ("<file>.~save~") beside its file
// in the user folder; save_set_commit renames them over the files only once every one was written, and
// save_set_abandon removes them, so that a save that fails part way leaves the old files as they were.
struct save_set {
  int32_t count;                                    // files begun, 0..SAVE_SET_FILES
  char paths[SAVE_SET_FILES][SAVE_SET_PATH_BYTES];  // the file each replaces
  char temps[SAVE_SET_FILES][SAVE_SET_PATH_BYTES];  // where it is written until the commit
};

// The path of file in the current track's folder below the user folder (never the data folder): 1, or 0 when there
// is no user folder, no track folder, the folder is no safe data name or the path does not fit in size bytes.
int track_user_path(const char* file, char* out, int32_t size);

// Starts file of the set: the plain path of its temporary, to be written whole before the commit. Null (and the
// set unchanged) when the set is full, the file has no place in the user folder, or something other than a
// regular file (a folder, a device) stands at its path.
const char* save_set_begin(save_set* set, const char* file);
// Renames every temporary over its file; 1 when all were renamed.
int save_set_commit(save_set* set);
// Removes every temporary written so far; the old files stay.
void save_set_abandon(save_set* set);
