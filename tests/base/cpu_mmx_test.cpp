// The MMX test on this processor.
#include <gtest/gtest.h>

#include "base/cpu_mmx.h"

TEST(CpuMmx, DetectSetsFlagOnX86AndNeverClearsIt) {
  cpu_mmx = 0;
  cpu_detect_mmx();
#if defined(__x86_64__)
  EXPECT_EQ(cpu_mmx, 1);  // every x86-64 processor has MMX
#else
  EXPECT_EQ(cpu_mmx, 0);
#endif
  cpu_mmx = 1;
  cpu_detect_mmx();
  EXPECT_EQ(cpu_mmx, 1);
}
