// The growable array record behind nearly every list of the game, and the platform's append.
#pragma once
#include <cstddef>
#include <cstdint>

struct growable_array {
  void* data;            // element storage from the heap, elements back to back in index order
  int32_t capacity;      // element places in data; 16 when created, only ever doubles
  int32_t count;         // elements in use from index 0; 0 <= count <= capacity
  int32_t element_size;  // bytes of one element, > 0
};

// Appends a copy of element (or element_size zero bytes when element is null). When count equals capacity
// the storage grows to 2 * count elements first; 0 and no change when that fails.
int quav_array_append(growable_array* array, const void* element);

// The reallocation that arrays grow with; tests replace it to make growth fail.
extern void* (*quav_array_realloc)(void* data, size_t bytes);
