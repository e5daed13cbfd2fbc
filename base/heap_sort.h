// The one sorting routine: an in-place heap sort of fixed-size records.
#pragma once
#include <cstddef>
#include <cstdint>

// compare(a, b) > 0 means record a belongs after record b. Not stable.
void heap_sort(void* base, int32_t count, size_t record_size, int32_t (*compare)(const void* a, const void* b));
