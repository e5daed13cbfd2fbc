// Sizing the process's working set from the physical memory, done at the end of every race start.
#pragma once
#include <cstdint>

// Works out the working-set range from the physical memory and logs it; below 64 MiB it leaves it alone.
// This system has no call to set the range, so the range is logged and left to the system.
void working_set_setup();

// Where the physical memory comes from (the host's figure); tests replace it.
extern uint64_t (*working_set_physical_memory)();
