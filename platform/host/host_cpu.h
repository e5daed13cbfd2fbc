// The processor's identification instruction.
#pragma once
#include <cstdint>

// Runs CPUID with leaf into regs (eax, ebx, ecx, edx); 0 when the processor has no such leaf (or no CPUID).
int host_cpuid(uint32_t leaf, uint32_t regs[4]);
