// The platform clock and the frame sleep: a coarse sleep to just before the target, then a spin.
#include "platform/quav_time.h"

#include "platform/host/host_clock.h"

int quav_time(int32_t* seconds, int32_t* microseconds) {
  quav_stamp_from_milliseconds(host_milliseconds(), seconds, microseconds);
  return 1;
}

void quav_stamp_from_milliseconds(uint32_t ms, int32_t* seconds, int32_t* microseconds) {
  *seconds = static_cast<int32_t>(ms / 1000);
  *microseconds = static_cast<int32_t>((ms % 1000) * 1000);
}

int quav_stamp_at_or_before(int32_t a_seconds, int32_t a_microseconds, int32_t b_seconds, int32_t b_microseconds) {
  int64_t d = static_cast<int32_t>(static_cast<uint32_t>(b_seconds) - static_cast<uint32_t>(a_seconds));
  if (b_microseconds < a_microseconds) d -= 1;
  return d >= 0;
}

void quav_sleep(int32_t seconds, int32_t microseconds) {
  // Measured as elapsed milliseconds from the start, so a wrap of the clock cannot stretch the wait.
  uint32_t start = host_milliseconds();
  uint64_t wanted_us = static_cast<uint64_t>(seconds) * 1000000u + static_cast<uint64_t>(microseconds);
  uint64_t coarse = static_cast<uint64_t>(seconds) * 1000u + static_cast<uint64_t>(microseconds) / 1000u;
  if (coarse >= 2) coarse -= 1;
  if (coarse > 0) host_sleep_milliseconds(static_cast<uint32_t>(coarse));
  while (static_cast<uint64_t>(static_cast<uint32_t>(host_milliseconds() - start)) * 1000u < wanted_us) host_yield();
}
