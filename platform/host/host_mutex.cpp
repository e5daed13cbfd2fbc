// Recursive mutexes of the host over std::recursive_mutex.
#include "platform/host/host_mutex.h"

#include <mutex>
#include <new>

// Wraps a heap-allocated recursive mutex: the holding thread may lock it again, and must unlock it
// as many times.
struct host_mutex {
  std::recursive_mutex m;
};

host_mutex* host_mutex_create() { return new (std::nothrow) host_mutex; }
void host_mutex_lock(host_mutex* m) { m->m.lock(); }
void host_mutex_unlock(host_mutex* m) { m->m.unlock(); }
void host_mutex_destroy(host_mutex* m) { delete m; }
