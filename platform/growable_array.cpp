// The platform's append on growable_array: doubling growth, zeroed or copied element.
#include "platform/growable_array.h"

#include <cstdlib>
#include <cstring>

#include "platform/quav_check.h"

void* (*quav_array_realloc)(void* data, size_t bytes) = std::realloc;

int quav_array_append(growable_array* array, const void* element) {
  QUAV_CHECK(array != nullptr && array->count >= 0 && array->count <= array->capacity);
  QUAV_CHECK(array->capacity == 0 || array->data != nullptr);
  if (array->element_size <= 0) return 0;
  if (array->count >= array->capacity) {
    // An all-zero record has no storage yet: it starts at the created size instead of doubling nothing.
    int64_t places = array->count > 0 ? 2 * static_cast<int64_t>(array->count) : 16;
    if (places > INT32_MAX) return 0;
    size_t bytes = static_cast<size_t>(places) * static_cast<size_t>(array->element_size);
    void* grown = quav_array_realloc(array->data, bytes);
    if (!grown) return 0;
    array->data = grown;
    array->capacity = static_cast<int32_t>(places);
  }
  char* slot = static_cast<char*>(array->data) + static_cast<size_t>(array->count) * static_cast<size_t>(array->element_size);
  if (element)
    std::memcpy(slot, element, static_cast<size_t>(array->element_size));
  else
    std::memset(slot, 0, static_cast<size_t>(array->element_size));
  ++array->count;
  return 1;
}
