// Heap sort of fixed-size records, exchanging them byte by byte in place.
#include "base/heap_sort.h"

#include "platform/quav_check.h"

namespace {

void exchange(char* a, char* b, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    char t = a[i];
    a[i] = b[i];
    b[i] = t;
  }
}

// Assumes both subtrees under p are already heaps; the larger child moves up until neither child
// belongs after the sinking record.
void sift_down(char* base, int32_t p, int32_t m, size_t size, int32_t (*compare)(const void*, const void*)) {
  for (;;) {
    // Computed in 64 bits because 2 * p + 1 can exceed int32_t.
    int64_t c = 2 * static_cast<int64_t>(p) + 1;
    if (c >= m) return;
    if (c + 1 < m && compare(base + (c + 1) * size, base + c * size) > 0) ++c;
    if (compare(base + c * size, base + p * size) <= 0) return;
    exchange(base + c * size, base + p * size, size);
    p = static_cast<int32_t>(c);
  }
}

}  // namespace

void heap_sort(void* records, int32_t count, size_t record_size, int32_t (*compare)(const void* a, const void* b)) {
  QUAV_CHECK(count >= 0 && record_size > 0 && compare != nullptr && (count == 0 || records != nullptr));
  char* base = static_cast<char*>(records);
  int32_t n = count;
  // Records from n / 2 on have no children; with n = 5, building starts at p = 1.
  for (int32_t p = n / 2 - 1; p >= 0; --p) sift_down(base, p, n, record_size, compare);
  while (n > 0) {
    --n;
    // The root is the largest record left, and slot n now lies outside the shrunken heap.
    exchange(base, base + static_cast<size_t>(n) * record_size, record_size);
    sift_down(base, 0, n, record_size, compare);
  }
}
