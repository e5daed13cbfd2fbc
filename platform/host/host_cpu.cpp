// CPUID through the compiler's <cpuid.h>; processors without it report no leaves.
#include "platform/host/host_cpu.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

int host_cpuid(uint32_t leaf, uint32_t regs[4]) {
  regs[0] = regs[1] = regs[2] = regs[3] = 0;
#if defined(__x86_64__) || defined(__i386__)
  unsigned eax, ebx, ecx, edx;
  if (!__get_cpuid(leaf, &eax, &ebx, &ecx, &edx)) return 0;
  regs[0] = eax;
  regs[1] = ebx;
  regs[2] = ecx;
  regs[3] = edx;
  return 1;
#else
  (void)leaf;
  return 0;
#endif
}
