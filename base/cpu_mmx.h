// Whether the processor has MMX, for the ground synthesis's row routines.
#pragma once
#include <cstdint>

extern int32_t cpu_mmx;  // 1 when the processor has MMX (and "--nommx" did not clear it), else 0

// Sets cpu_mmx when CPUID leaf 1 reports MMX (bit 23 of EDX); never clears it.
void cpu_detect_mmx();
