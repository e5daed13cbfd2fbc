// The search folders (user folder, then ZV_HOME or the program's folder), path joining and directory creation.
#include "base/data_folders.h"

#include <cstdlib>
#include <cstring>

#include "base/xmalloc.h"
#include "platform/host/host_folders.h"

namespace {

// Builds a list of at most two folders on the first request and keeps it until search_dirs_forget.
// The accessors share search_dir_total, which is both the entry count and, at -1, the sign that
// the list must be built. Every folder passes through path_join, so the texts use "/" and end in
// exactly one.
constexpr size_t HOST_PATH_BYTES = 4096;
constexpr size_t MAX_CREATED_PATH = 1024;  // make_path_directories leaves paths this long or longer alone

char* search_dirs[MAX_SEARCH_DIRS + 1];  // heap texts ending in "/", then null
int32_t search_dir_total = -1;           // entries in search_dirs; -1 until built
bool user_dir_listed = false;            // search_dirs[0] is the user folder

// Takes ownership of dir: it is either stored in the list or freed at once.
void add_search_dir(char* dir) {
  if (dir && search_dir_total < MAX_SEARCH_DIRS) search_dirs[search_dir_total++] = dir;
  else std::free(dir);
}

void build_search_dirs() {
  // Must leave -1 before the first add, because add_search_dir uses the total as its index.
  search_dir_total = 0;
  static char buffer[HOST_PATH_BYTES];
  user_dir_listed = false;
  if (host_local_data_folder(buffer, sizeof buffer)) {
    add_search_dir(path_join(buffer, "/Tarvex/"));
    // Without a user folder, entry 0 is the data folder, so this flag is what keeps
    // user_folder_dir from handing that out.
    user_dir_listed = search_dir_total == 1;
  }
  const char* home = std::getenv("ZV_HOME");
  // An empty ZV_HOME counts as unset; a filled one means the program's folder is not consulted.
  if (home && home[0]) {
    add_search_dir(path_join(home, "/"));
  } else if (host_program_file(buffer, sizeof buffer)) {
    // Cuts the file name off; a program at "/game" leaves "", which joins with "/" to the root
    // folder.
    char* slash = std::strrchr(buffer, '/');
    if (slash) {
      *slash = 0;
      add_search_dir(path_join(buffer, "/"));
    }
  }
  search_dirs[search_dir_total] = nullptr;
}

}  // namespace

const char* search_dir(int32_t i) {
  if (search_dir_total < 0) build_search_dirs();
  if (i < 0 || i >= search_dir_total) return nullptr;
  return search_dirs[i];
}

const char* user_folder_dir() {
  if (search_dir_total < 0) build_search_dirs();
  return user_dir_listed ? search_dirs[0] : nullptr;
}

int32_t search_dir_count() {
  if (search_dir_total < 0) build_search_dirs();
  return search_dir_total;
}

char* path_join(const char* a, const char* b) {
  if (!a || !b) return nullptr;
  size_t la = std::strlen(a), lb = std::strlen(b);
  char* out = static_cast<char*>(xmalloc(la + lb + 1));
  size_t n = 0;
  for (size_t i = 0; i < la + lb; ++i) {
    char c = i < la ? a[i] : b[i - la];
    if (c == '\\') c = '/';
    // Looks at the output, not the input, so runs across the seam or mixed with "\" also shrink:
    // "a\" and "/b" give "a/b".
    if (c == '/' && n > 0 && out[n - 1] == '/') continue;
    out[n++] = c;
  }
  out[n] = 0;
  return out;
}

void make_path_directories(const char* path) {
  size_t length = std::strlen(path);
  if (length >= MAX_CREATED_PATH) return;
  char text[MAX_CREATED_PATH];
  for (size_t i = 0; i < length; ++i) {
    // Skips a leading "/" and repeats. The text after the last "/" is not created:
    // "saves/a//b.txt" makes "saves" and "saves/a".
    if (path[i] != '/' || i == 0 || path[i - 1] == '/') continue;
    std::memcpy(text, path, i);
    text[i] = 0;
    host_make_directory(text);
  }
}

int data_name_is_safe(const char* name) {
  if (name[0] == '/' || name[0] == '\\') return 0;
  const char* part = name;
  for (const char* c = name;; ++c) {
    if (*c == '/' || *c == '\\' || *c == 0) {
      // Only a part of exactly two dots is refused, so "a..b" passes; testing before the end check
      // also catches a trailing "..".
      if (c - part == 2 && part[0] == '.' && part[1] == '.') return 0;
      if (*c == 0) return 1;
      part = c + 1;
    }
  }
}

void search_dirs_forget() {
  for (int32_t i = 0; i < search_dir_total; ++i) std::free(search_dirs[i]);
  search_dirs[0] = nullptr;
  search_dir_total = -1;
}
