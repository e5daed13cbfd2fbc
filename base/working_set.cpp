// The working-set range: from the physical memory, at most 2 GiB less 32 MiB, at least 1 GiB where it fits.
#include "base/working_set.h"

#include <algorithm>

#include "platform/host/host_memory.h"
#include "platform/quav_log.h"

uint64_t (*working_set_physical_memory)() = host_physical_memory;

void working_set_setup() {
  constexpr uint64_t MiB = 1024 * 1024;
  // The figure was once a 32-bit count; anything from 4 GiB up counts as 4 GiB, with the sums in 64 bits.
  uint64_t physical = std::min<uint64_t>(working_set_physical_memory(), 4096 * MiB);
  if (physical < 64 * MiB) {
    quav_log("Working set left alone - less than 64 MB physical memory\n");
    return;
  }
  uint64_t maximum = std::min<uint64_t>(physical, 2048 * MiB) - 32 * MiB;
  uint64_t minimum = std::min<uint64_t>(1024 * MiB, maximum);
  quav_log("Setting working set range to %u - %u\n", unsigned(minimum), unsigned(maximum));
  // There is no working-set call here: the kernel sizes resident memory itself.
  quav_log("Working set left to the system\n");
}
