// The heap sort: ascending order, and exactly the order its steps give to equal keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "base/heap_sort.h"

namespace {
// Records carry a key to sort by and a tag that the comparison ignores, so the tags show where
// records with equal keys end up. One test fixes that order exactly, the other compares the keys
// with std::sort.
struct Tagged {
  int32_t key;
  char tag;
};

int32_t by_key(const void* a, const void* b) {
  // Plain subtraction is enough for the small keys used here; keys far apart could overflow.
  return static_cast<const Tagged*>(a)->key - static_cast<const Tagged*>(b)->key;
}

std::string tags(const std::vector<Tagged>& v) {
  std::string s;
  for (const Tagged& t : v) s += t.tag;
  return s;
}
}  // namespace

TEST(HeapSort, EqualKeysEndWhereTheStepsPutThem) {
  struct Case { std::vector<Tagged> in; const char* out; };
  // With five equal keys, the top is exchanged with the last unsorted record each time: a goes to
  // the end, then e, d and c before it, leaving b first.
  const Case cases[] = {
      {{}, ""},
      {{{7, 'a'}}, "a"},
      {{{2, 'a'}, {1, 'b'}, {2, 'c'}, {1, 'd'}}, "bdca"},
      {{{3, 'a'}, {3, 'b'}, {3, 'c'}, {3, 'd'}, {3, 'e'}}, "bcdea"},  // extraction still exchanges equal records
      {{{1, 'a'}, {2, 'b'}}, "ab"},
      {{{2, 'a'}, {1, 'b'}}, "ba"},
  };
  for (const Case& c : cases) {
    std::vector<Tagged> v = c.in;
    heap_sort(v.data(), static_cast<int32_t>(v.size()), sizeof(Tagged), by_key);
    EXPECT_EQ(tags(v), c.out);
  }
}

TEST(HeapSort, SortsRandomRecordsAscending) {
  std::mt19937 gen(12345);
  for (int n : {2, 3, 16, 17, 100, 1001}) {
    std::vector<Tagged> v(n);
    for (Tagged& t : v) t = {static_cast<int32_t>(gen() % 50), 'x'};
    std::vector<int32_t> want;
    for (const Tagged& t : v) want.push_back(t.key);
    std::sort(want.begin(), want.end());
    heap_sort(v.data(), n, sizeof(Tagged), by_key);
    std::vector<int32_t> got;
    for (const Tagged& t : v) got.push_back(t.key);
    EXPECT_EQ(got, want) << n;
  }
}
