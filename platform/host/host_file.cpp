// Host file services over POSIX.
#include "platform/host/host_file.h"

#include <unistd.h>

void host_file_commit(FILE* f) { fsync(fileno(f)); }
