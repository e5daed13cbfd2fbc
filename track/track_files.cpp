// The data names of the loaded track's files, and the line reader of their text.
#include "track/track_files.h"

#include <cstdlib>
#include <cstring>

#include "base/stream.h"
#include "base/xmalloc.h"
#include "terrain/save_set.h"
#include "terrain/terrain_files.h"

char* track_data_name(const char* file) {
  if (!current_track_dir) return nullptr;
  size_t folder = std::strlen(current_track_dir), name = std::strlen(file);
  char* text = static_cast<char*>(xmalloc(folder + name + 3));
  text[0] = '@';
  std::memcpy(text + 1, current_track_dir, folder);
  text[folder + 1] = '/';
  std::memcpy(text + folder + 2, file, name + 1);
  return text;
}

stream* track_data_open(const char* file, const char* mode) {
  if (mode[0] != 'r' || std::strchr(mode, '+')) {  // writing: only into the user folder, never the data folder
    char path[SAVE_SET_PATH_BYTES];
    return track_user_path(file, path, sizeof path) ? file_open(path, mode) : nullptr;
  }
  char* name = track_data_name(file);
  if (!name) return nullptr;
  stream* s = file_open(name, mode);
  std::free(name);
  return s;
}

char* track_read_line(stream* s, char* buffer, int n) {
  if (!stream_gets(s, buffer, n)) return nullptr;
  size_t length = std::strlen(buffer);
  if (length > 0 && int(length) == n - 1 && buffer[length - 1] != '\n')
    for (int c = stream_getc(s); c >= 0 && c != '\n'; c = stream_getc(s)) {
    }
  return buffer;
}
