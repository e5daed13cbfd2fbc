// The host's monotonic millisecond clock over std::chrono::steady_clock, and sleeps over std::this_thread.
#include "platform/host/host_clock.h"

#include <chrono>
#include <thread>

namespace {
// Filled in during static initialization, so a clock reading made by an earlier static initializer
// would not count from process start.
const std::chrono::steady_clock::time_point process_start = std::chrono::steady_clock::now();
}

uint32_t host_milliseconds() {
  auto elapsed = std::chrono::steady_clock::now() - process_start;
  // The cast keeps the low 32 bits, so 4294967297 ms reads as 1.
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

void host_sleep_milliseconds(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

void host_yield() { std::this_thread::yield(); }
