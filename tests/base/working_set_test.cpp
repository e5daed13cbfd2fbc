// The working-set range worked out from the physical memory, as the log reports it.
#include <gtest/gtest.h>

#include <cstdio>

#include "base/working_set.h"
#include "support/child_process.h"
#include "support/log_text.h"

namespace {

// The hook is a plain function pointer and cannot capture a case's value, so the fake function
// reads it from this global.
uint64_t fake_memory = 0;
uint64_t fake_physical_memory() { return fake_memory; }

struct MemoryCase {
  uint64_t physical;
  // At 64 MiB and 512 MiB both ends of the range are the physical memory less 32 MiB: 536870912 -
  // 33554432 = 503316480. From 4096 MiB up the ends stay at 1 GiB and 2016 MiB.
  const char* lines;  // what the log holds after its banner, prefixes removed
};
// googletest finds this by its name and prints the size in failure messages, where it would
// otherwise dump the struct's raw bytes.
void PrintTo(const MemoryCase& c, std::ostream* out) { *out << c.physical << " bytes"; }

constexpr uint64_t MiB = 1024 * 1024;

class WorkingSet : public ::testing::TestWithParam<MemoryCase> {};

}  // namespace

TEST_P(WorkingSet, LogsRangeAndNeverClaimsASetting) {
  const MemoryCase& c = GetParam();
  std::string path = scratch_dir("working_set") + "/log.txt";
  // The environment and the memory hook are changed in the child alone, so the host test below
  // still calls the default hook.
  ASSERT_EQ(run_in_child([&] {
              setenv("QUAV_LOGFILE", path.c_str(), 1);
              unsetenv("QUAV_LOGFILE_FLAGS");
              fake_memory = c.physical;
              working_set_physical_memory = fake_physical_memory;
              working_set_setup();
              return 0;
            }), 0);
  std::string text = replace_log_prefixes(read_whole_file(path), "");
  std::string banner = "Logfile \"" + path + "\" opened\nQUAV 0.31\n";
  // This must stop the test on a mismatch: with a text shorter than the banner, the substr below
  // would throw.
  ASSERT_EQ(text.substr(0, banner.size()), banner);
  // Compares everything after the banner, so one extra line in the log fails too.
  EXPECT_EQ(text.substr(banner.size()), c.lines);
}

INSTANTIATE_TEST_SUITE_P(
    PhysicalMemory, WorkingSet,
    ::testing::Values(
        MemoryCase{0, "Working set left alone - less than 64 MB physical memory\n"},  // the system would not say
        MemoryCase{48 * MiB, "Working set left alone - less than 64 MB physical memory\n"},
        MemoryCase{64 * MiB - 1, "Working set left alone - less than 64 MB physical memory\n"},
        MemoryCase{64 * MiB, "Setting working set range to 33554432 - 33554432\nWorking set left to the system\n"},
        MemoryCase{512 * MiB, "Setting working set range to 503316480 - 503316480\nWorking set left to the system\n"},
        MemoryCase{4096 * MiB,
                   "Setting working set range to 1073741824 - 2113929216\nWorking set left to the system\n"},
        // Above the old 32-bit figure: no wrap-around to a small machine.
        MemoryCase{4096 * MiB + 48 * MiB,
                   "Setting working set range to 1073741824 - 2113929216\nWorking set left to the system\n"},
        MemoryCase{64 * 1024 * MiB,
                   "Setting working set range to 1073741824 - 2113929216\nWorking set left to the system\n"}),
    [](const ::testing::TestParamInfo<MemoryCase>& param_info) {
      // Test names must be unique and made of letters, digits and underscores; the sizes all
      // differ, giving names such as bytes_67108864.
      return "bytes_" + std::to_string(param_info.param.physical);
    });

TEST(WorkingSetHost, PhysicalMemoryIsReported) {
  EXPECT_GT(working_set_physical_memory(), 64 * MiB);  // the host's own figure, by default
}
