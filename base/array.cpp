// Operations on growable_array besides the platform's append.
#include "base/array.h"

#include <cstdlib>
#include <cstring>

#include "base/xmalloc.h"
#include "platform/quav_check.h"

// Creates, edits and frees arrays of fixed-size elements, handled as raw bytes. An array starts
// with room for 16 elements, and later growth is left to the platform's append, which array_insert
// also uses to gain its extra slot. Whatever the elements point to is not freed here, so the
// caller releases it before a pop, a remove or a free.
growable_array array_create(int32_t element_size) {
  QUAV_CHECK(element_size > 0);
  growable_array a;
  a.data = xmalloc(16 * static_cast<size_t>(element_size));
  a.capacity = 16;
  a.count = 0;
  a.element_size = element_size;
  return a;
}

void array_pop(growable_array* a) {
  if (a->count > 0) --a->count;
}

int array_insert(growable_array* a, int32_t index, const void* element) {
  QUAV_CHECK(index >= 0 && index <= a->count);
  if (!quav_array_append(a, nullptr)) return 0;
  size_t size = static_cast<size_t>(a->element_size);
  char* at = static_cast<char*>(array_at(a, index));
  // The append already counted the new slot: inserting at 2 into 5 elements makes count 6, so 6 -
  // 1 - 2 = 3 elements move up.
  std::memmove(at + size, at, static_cast<size_t>(a->count - 1 - index) * size);
  if (element)
    std::memcpy(at, element, size);
  else
    std::memset(at, 0, size);
  return 1;
}

void array_remove(growable_array* a, int32_t index) {
  QUAV_CHECK(index >= 0 && index < a->count);
  size_t size = static_cast<size_t>(a->element_size);
  char* at = static_cast<char*>(array_at(a, index));
  std::memmove(at, at + size, static_cast<size_t>(a->count - 1 - index) * size);
  --a->count;
}

void array_free(growable_array* a) {
  std::free(a->data);
  a->data = nullptr;
  a->capacity = 0;
  a->count = 0;
}
