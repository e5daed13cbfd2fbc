// Physical memory from sysconf: page count times page size.
#include "platform/host/host_memory.h"

#include <unistd.h>

uint64_t host_physical_memory() {
  long pages = sysconf(_SC_PHYS_PAGES);
  long page_size = sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || page_size <= 0) return 0;
  return uint64_t(pages) * uint64_t(page_size);
}
