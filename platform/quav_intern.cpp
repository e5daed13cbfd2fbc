// The platform's interned texts: a singly linked list of copies in ascending byte order.
#include "platform/quav_intern.h"

#include <cstdlib>
#include <cstring>

namespace {

struct intern_entry {
  intern_entry* next;  // the next greater text, or null
  char* text;          // the copy, ended by a zero byte, stored right behind the entry
};

intern_entry* interned = nullptr;  // the smallest text first

}  // namespace

const char* quav_intern(const char* text) {
  intern_entry** link = &interned;
  while (*link) {
    int order = std::strcmp((*link)->text, text);
    if (order == 0) return (*link)->text;
    if (order > 0) break;
    link = &(*link)->next;
  }
  size_t length = std::strlen(text);
  auto* entry = static_cast<intern_entry*>(std::malloc(sizeof(intern_entry) + length + 1));
  if (!entry) return nullptr;
  entry->text = reinterpret_cast<char*>(entry + 1);
  std::memcpy(entry->text, text, length + 1);
  entry->next = *link;
  *link = entry;
  return entry->text;
}
