// The intern table: one heap copy of each distinct name, kept for the whole run.
#include "base/intern.h"

#include <cstdlib>
#include <cstring>

#include "base/array.h"
#include "base/xmalloc.h"
#include "platform/quav_check.h"

namespace {
bool table_made = false;
growable_array table;  // const char* entries, each owning its copy
}

const char* intern_string(const char* text) {
  QUAV_CHECK(text != nullptr);
  if (!table_made) {
    table = array_create(sizeof(char*));
    table_made = true;
  }
  for (int32_t i = 0; i < table.count; ++i) {
    const char* stored = array_get<const char*>(&table, i);
    if (std::strcmp(stored, text) == 0) return stored;
  }
  size_t n = std::strlen(text) + 1;
  char* copy = static_cast<char*>(std::malloc(n));
  if (!copy) out_of_memory_stop();
  std::memcpy(copy, text, n);
  array_append(&table, &copy);  // when the table cannot grow the copy is still handed out, only not shared
  return copy;
}
