// Information strings: building them from chunk texts and side files, and looking for their settings.
#include "graphics/image_info.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/stream.h"
#include "base/xmalloc.h"

// Builds an information string in a doubling heap buffer, fed by chunk texts and then a side file,
// and searches it for settings. Each append leaves it terminated: 100 bytes into an empty builder
// need 101, so the capacity goes from 64 to 128.
void info_append(info_builder* info, const char* text, size_t n) {
  if (n > INFO_STRING_MAX - info->length) n = INFO_STRING_MAX - info->length;
  if (n == 0) return;
  if (info->length + n + 1 > info->capacity) {
    size_t capacity = info->capacity ? info->capacity : 64;
    while (capacity < info->length + n + 1) capacity *= 2;
    auto* grown = static_cast<char*>(xmalloc(capacity));
    if (info->text) std::memcpy(grown, info->text, info->length);
    std::free(info->text);
    info->text = grown;
    info->capacity = capacity;
  }
  std::memcpy(info->text + info->length, text, n);
  info->length += n;
  info->text[info->length] = 0;
}

void info_append_side_file(info_builder* info, const char* name) {
  size_t length = std::strlen(name);
  // The sizeof counts the terminator, 6 bytes in all, so the copy below also ends the name.
  auto* side_name = static_cast<char*>(xmalloc(length + sizeof ".info"));
  std::memcpy(side_name, name, length);
  std::memcpy(side_name + length, ".info", sizeof ".info");
  stream* s = file_open(side_name, "rb");
  std::free(side_name);
  if (!s) return;
  char piece[4096];
  while (info->length < INFO_STRING_MAX) {
    uint32_t n = stream_read(s, piece, sizeof piece);
    if (n == 0) break;
    info_append(info, piece, n);
  }
  file_close(s);
}

// A plain case-sensitive substring search, so a key without its closing bracket matches whatever
// values follow.
int info_has(const char* info, const char* key) { return info && std::strstr(info, key) != nullptr; }
