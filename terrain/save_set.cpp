// Saving track files as one set: temporaries in the user folder, renamed over the old files once all were written.
#include "terrain/save_set.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "base/data_folders.h"
#include "platform/quav_check.h"
#include "platform/quav_log.h"
#include "terrain/terrain_files.h"

// Builds target paths under the user folder and carries a set of files from temporaries to their
// final names. The caller writes to each path from save_set_begin, then ends with save_set_commit
// or save_set_abandon. Both walk the entries below count and reset it to 0, so the set can be
// refilled. A path that would be cut short is refused.
int track_user_path(const char* file, char* out, int32_t size) {
  QUAV_CHECK(file && out && size > 0);
  const char* user = user_folder_dir();
  if (!user || !current_track_dir || !data_name_is_safe(current_track_dir) || !data_name_is_safe(file)) return 0;
  int n = std::snprintf(out, size_t(size), "%s%s/%s", user, current_track_dir, file);
  return n > 0 && n < size;
}

const char* save_set_begin(save_set* set, const char* file) {
  QUAV_CHECK(set && set->count >= 0 && set->count <= SAVE_SET_FILES);
  if (set->count >= SAVE_SET_FILES) return nullptr;
  char* path = set->paths[set->count];
  char* temp = set->temps[set->count];
  if (!track_user_path(file, path, SAVE_SET_PATH_BYTES)) return nullptr;
  std::error_code error;
  std::filesystem::file_status status = std::filesystem::status(path, error);
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) return nullptr;  // never replaced
  static const char ending[] = ".~save~";
  size_t length = std::strlen(path);
  // sizeof ending is 8, terminator included, so the copy below also ends the string.
  if (length + sizeof ending > size_t(SAVE_SET_PATH_BYTES)) return nullptr;
  std::memcpy(temp, path, length);
  std::memcpy(temp + length, ending, sizeof ending);
  // Raised only here, so a refused file leaves the set unchanged.
  ++set->count;
  return temp;
}

// A failed rename drops that temporary and the loop goes on, so 0 means at least one target was
// not replaced while others may have been.
int save_set_commit(save_set* set) {
  int ok = 1;
  for (int32_t i = 0; i < set->count; ++i)
    if (std::rename(set->temps[i], set->paths[i]) != 0) {
      quav_log("Could not replace '%.900s'\n", set->paths[i]);
      std::remove(set->temps[i]);
      ok = 0;
    }
  set->count = 0;
  return ok;
}

void save_set_abandon(save_set* set) {
  for (int32_t i = 0; i < set->count; ++i) std::remove(set->temps[i]);
  set->count = 0;
}
