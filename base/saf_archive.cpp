// The ".saf" archive header: member lines "<size> <name>", ended by a line "-", then the members back to back.
#include "base/saf_archive.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/data_folders.h"
#include "base/file_index.h"
#include "base/xmalloc.h"
#include "platform/quav_check.h"
#include "platform/quav_log.h"

namespace {

char* copy_text(const char* text) {
  size_t n = std::strlen(text) + 1;
  char* out = static_cast<char*>(xmalloc(n));
  std::memcpy(out, text, n);
  return out;
}

// A heap copy of text with each run of "/" reduced to one "/".
char* copy_single_slashes(const char* text) {
  char* out = copy_text(text);
  size_t n = 0;
  for (size_t i = 0; out[i]; ++i) {
    if (out[i] == '/' && n > 0 && out[n - 1] == '/') continue;
    out[n++] = out[i];
  }
  out[n] = 0;
  return out;
}

// Drops the entries appended from index first on and refuses the archive.
int refuse(growable_array* entries, int32_t first, const char* path, const char* why) {
  QUAV_CHECK(why != nullptr);
  for (int32_t i = first; i < entries->count; ++i) {
    file_index_entry& e = static_cast<file_index_entry*>(entries->data)[i];
    std::free(e.path);
    std::free(e.name);
  }
  entries->count = first;
  quav_log("Archive '%.900s' refused: %s\n", path, why);
  return 0;
}

}  // namespace

int saf_archive_read(FILE* file, const char* path, int64_t archive_size, int32_t priority, growable_array* entries) {
  int32_t first = entries->count;
  int64_t header = 0;  // bytes of the header lines so far, line feeds included
  int64_t data = 0;    // bytes of the members listed so far
  char line[SAF_LINE_BYTES + 1];
  for (;;) {
    size_t length = 0;
    int c = 0;
    while (length < SAF_LINE_BYTES && (c = std::getc(file)) != EOF) {
      line[length++] = static_cast<char>(c);
      if (c == '\n') break;
    }
    // A line without its line feed: too long, or the file ends inside the header.
    if (length == 0 || line[length - 1] != '\n')
      return refuse(entries, first, path, length == SAF_LINE_BYTES ? "header line too long" : "no \"-\" end line");
    header += static_cast<int64_t>(length);
    line[--length] = 0;
    char* end = line;
    errno = 0;
    long size = std::strtol(line, &end, 10);
    if (end == line) {
      if (length != 1 || line[0] != '-') return refuse(entries, first, path, "header line neither a member nor \"-\"");
      if (header + data > archive_size) return refuse(entries, first, path, "members reach past its end");
      for (int32_t i = first; i < entries->count; ++i) static_cast<file_index_entry*>(entries->data)[i].offset += header;
      return 1;
    }
    if (errno == ERANGE || size < 0 || size > INT32_MAX) return refuse(entries, first, path, "bad member size");
    if (end >= line + length) return refuse(entries, first, path, "member line without a name");
    char* name = copy_single_slashes(end + 1);
    int64_t member_offset = data;
    data += size;
    if (data > archive_size) {
      std::free(name);
      return refuse(entries, first, path, "members reach past its end");
    }
    if (!name[0] || !data_name_is_safe(name)) {
      quav_log("Archive '%.900s': member '%.200s' skipped\n", path, name);
      std::free(name);
      continue;
    }
    file_index_entry entry = {copy_text(path), name, member_offset, static_cast<int32_t>(size), priority};
    if (!quav_array_append(entries, &entry)) {
      std::free(entry.path);
      std::free(entry.name);
    }
  }
}
