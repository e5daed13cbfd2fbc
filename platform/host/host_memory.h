// The machine's physical memory.
#pragma once
#include <cstdint>

// Total physical memory in bytes, or 0 when the system does not say.
uint64_t host_physical_memory();
