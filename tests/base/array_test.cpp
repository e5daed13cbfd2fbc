// Growable arrays: doubling growth, failed growth, zeroed appends, ordered insert and remove.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "base/array.h"

namespace {
// Arrays of small integers are grown, edited and read back, with capacity and order checked on the
// way. One helper has the signature of realloc and returns null, so that it can be put in
// quav_array_realloc to make growth fail; another copies an array into a vector for comparison.
// Each test frees its own array.
void* refuse(void*, size_t) { return nullptr; }

std::vector<int32_t> contents(const growable_array& a) {
  std::vector<int32_t> out;
  for (int32_t i = 0; i < a.count; ++i) out.push_back(array_get<int32_t>(&a, i));
  return out;
}
}  // namespace

TEST(GrowableArray, CapacityDoublesOnThe17thAnd33rdElement) {
  growable_array a = array_create(sizeof(int32_t));
  EXPECT_EQ(a.capacity, 16);
  EXPECT_EQ(a.count, 0);
  for (int32_t i = 0; i < 33; ++i) {
    ASSERT_EQ(array_append(&a, &i), 1);
    // Here i is the index before the append: i = 15 fills the last of 16 places, i = 16 doubles to
    // 32 and i = 32 to 64.
    EXPECT_EQ(a.capacity, i < 16 ? 16 : i < 32 ? 32 : 64) << "after element " << i + 1;
  }
  for (int32_t i = 0; i < 33; ++i) EXPECT_EQ(array_get<int32_t>(&a, i), i);
  array_free(&a);
}

TEST(GrowableArray, FailedGrowthKeepsTheElements) {
  growable_array a = array_create(sizeof(int32_t));
  // Fills the capacity of 16 exactly, so the next append has to grow.
  for (int32_t i = 0; i < 16; ++i) array_append(&a, &i);
  void* data = a.data;
  quav_array_realloc = refuse;
  int32_t extra = 99;
  EXPECT_EQ(array_append(&a, &extra), 0);
  // Put back before the checks, since the hook is global and later tests need real growth.
  quav_array_realloc = std::realloc;
  EXPECT_EQ(a.data, data);
  EXPECT_EQ(a.count, 16);
  EXPECT_EQ(a.capacity, 16);
  EXPECT_EQ(array_get<int32_t>(&a, 15), 15);
  array_free(&a);
}

TEST(GrowableArray, AppendWithoutElementZeroesItAndEmptyRecordGrows) {
  // Skips array_create: only the element size is set, so capacity and data start at zero.
  growable_array a{};
  a.element_size = 8;
  ASSERT_EQ(array_append(&a, nullptr), 1);  // a record never created still gets storage
  EXPECT_EQ(a.capacity, 16);
  EXPECT_EQ(array_get<int64_t>(&a, 0), 0);
  array_free(&a);
}

TEST(GrowableArray, InsertAndRemoveKeepOrder) {
  growable_array a = array_create(sizeof(int32_t));
  for (int32_t v : {1, 2, 4}) array_append(&a, &v);
  int32_t three = 3, zero = 0, five = 5;
  array_insert(&a, 2, &three);
  array_insert(&a, 0, &zero);
  // An index equal to the count is allowed and appends.
  array_insert(&a, a.count, &five);
  EXPECT_EQ(contents(a), (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
  array_remove(&a, 0);
  // Indices refer to the array as already shortened: {1, 2, 3, 4, 5} loses the 3 here, and the
  // next call drops the 5.
  array_remove(&a, 2);
  array_remove(&a, a.count - 1);
  EXPECT_EQ(contents(a), (std::vector<int32_t>{1, 2, 4}));
  array_pop(&a);
  array_pop(&a);
  array_pop(&a);
  array_pop(&a);  // nothing left: stays empty
  EXPECT_EQ(a.count, 0);
  array_free(&a);
}

#if QUAV_CHECKS_ON
// Only the checked (sanitizer) build has the checks to stop at.
TEST(GrowableArray, IndicesOutsideTheCountStopTheCheckedBuild) {
  // This style runs the test program afresh for each death test instead of continuing in a forked
  // copy.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  growable_array a = array_create(sizeof(int32_t));
  int32_t seven = 7;
  array_append(&a, &seven);
  EXPECT_EQ(array_get<int32_t>(&a, 0), 7);
  EXPECT_DEATH(array_at(&a, 1), "check failed: .*i < a->count");
  EXPECT_DEATH(array_at(&a, -1), "check failed");
  EXPECT_DEATH(array_remove(&a, 1), "check failed: index >= 0 && index < a->count");
  // With one element, insert accepts index 1, so 2 is the first it refuses, while remove already
  // refuses 1.
  EXPECT_DEATH(array_insert(&a, 2, &seven), "check failed: index >= 0 && index <= a->count");
  array_free(&a);
}
#endif
