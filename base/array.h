// Operations on growable_array: create, append, index, pop, insert and remove keeping order, free.
#pragma once
#include "platform/growable_array.h"
#include "platform/quav_check.h"

growable_array array_create(int32_t element_size);  // capacity 16, count 0 (out-of-memory stop on failure)
inline int array_append(growable_array* a, const void* element) { return quav_array_append(a, element); }
inline void* array_at(const growable_array* a, int32_t i) {  // 0 <= i < count
  QUAV_CHECK(a != nullptr && i >= 0 && i < a->count);
  return static_cast<char*>(a->data) + static_cast<size_t>(i) * static_cast<size_t>(a->element_size);
}
template <typename T> T& array_get(const growable_array* a, int32_t i) { return *static_cast<T*>(array_at(a, i)); }
void array_pop(growable_array* a);                                       // count - 1 when above 0
int array_insert(growable_array* a, int32_t index, const void* element); // 0 <= index <= count; 1 or 0 as append
void array_remove(growable_array* a, int32_t index);                     // 0 <= index < count
void array_free(growable_array* a);                                      // frees data; the record becomes empty
