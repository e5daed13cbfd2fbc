// The sorted index of every file below the search folders and of every member of their ".saf" archives.
#pragma once
#include <cstdint>

#include "platform/growable_array.h"
#include "platform/quav_check.h"

struct file_index_entry {
  char* path;        // heap: the file holding the bytes (the loose file itself, or the archive)
  char* name;        // heap: the name it is found by, relative to its search folder, "/" separators, one "/" per run
  int64_t offset;    // first byte in the file at path: 0 for a loose file, the member's place for an archive member
  int32_t size;      // bytes: the loose file's size (at most 2147483647 counted), or the member's size; >= 0
  int32_t priority;  // lower wins among equal names: search folder index for loose files, then one number per archive
};

// The index, ordered by file_index_compare; empty until built.
extern growable_array file_index;

// Names compared byte by byte with A-Z lowered (bytes as signed characters), then priority ascending, then the exact
// bytes, so entries that differ only in case keep one fixed order.
int32_t file_index_compare(const void* a, const void* b);

// Builds the index and the name list once; 1 when built (now or before), 0 when the list could not be allocated.
int file_index_build();

// The first entry of name, ignoring case (the lowest priority; of several such entries, the one spelled exactly as
// name when there is one); -1 when there is none. Does not build the index.
int32_t file_index_find(const char* name);

inline const file_index_entry* file_index_at(int32_t i) {
  QUAV_CHECK(i >= 0 && i < file_index.count);
  return static_cast<const file_index_entry*>(file_index.data) + i;
}

// The distinct names of the index in index order (spelled as in each name's first entry), ended by null; built on
// first use. Null when it could not be allocated.
const char* const* file_list();

// Frees the index and the list so the next use rebuilds them (tests only).
void file_index_forget();
