// The platform clock: time stamps of (seconds, microseconds) on one monotonic millisecond clock, and the frame sleep.
#pragma once
#include <cstdint>

// Fills the current time stamp; microseconds are whole milliseconds (0..999000). Returns 1.
int quav_time(int32_t* seconds, int32_t* microseconds);
// The time stamp of a reading ms of the host's millisecond clock, which quav_time reads.
void quav_stamp_from_milliseconds(uint32_t ms, int32_t* seconds, int32_t* microseconds);

// 1 when stamp a is at or before stamp b, compared by their 32-bit difference.
int quav_stamp_at_or_before(int32_t a_seconds, int32_t a_microseconds, int32_t b_seconds, int32_t b_microseconds);

// Returns once the clock has reached now + (seconds, microseconds); microseconds 0..999999.
void quav_sleep(int32_t seconds, int32_t microseconds);
