// The MMX test: CPUID leaf 1, bit 23 of EDX.
#include "base/cpu_mmx.h"

#include "platform/host/host_cpu.h"

int32_t cpu_mmx = 0;

void cpu_detect_mmx() {
  uint32_t regs[4];
  if (host_cpuid(1, regs) && (regs[3] & (1u << 23))) cpu_mmx = 1;
}
