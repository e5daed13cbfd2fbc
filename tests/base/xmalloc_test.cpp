// The out-of-memory stop: message box and exit code 1, with nothing open yet.
#include <gtest/gtest.h>

#include "base/intern.h"
#include "base/xmalloc.h"

namespace {
void* refuse(size_t) { return nullptr; }
}

TEST(XmallocDeathTest, RefusedAllocationEndsTheRunWithCodeOne) {
  setenv("QUAV_OPTIONS", "[messagebox:no]", 1);
  EXPECT_EXIT(
      {
        xmalloc_allocator = refuse;
        xmalloc(64);
      },
      ::testing::ExitedWithCode(1), "Error: Out of virtual memory");
}

TEST(Xmalloc, GivesUsableMemoryEvenForZeroBytes) {
  void* p = xmalloc(0);
  ASSERT_NE(p, nullptr);
  free(p);
  char* q = static_cast<char*>(xmalloc(100));
  q[99] = 1;
  free(q);
}
