// The host's monotonic millisecond clock, counted from process start, and the operating system's sleeps.
#pragma once
#include <cstdint>

uint32_t host_milliseconds();        // wraps after 2^32 ms; compare by unsigned difference
void host_sleep_milliseconds(uint32_t ms);
void host_yield();                   // gives up the rest of the time slice
