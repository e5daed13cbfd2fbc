// The platform mutexes over the host's recursive mutexes.
#include "platform/quav_mutex.h"

#include "platform/host/host_mutex.h"

// Passes host mutexes through under an opaque type: quav_mutex_create casts the host_mutex pointer
// itself, the other calls cast it back, and no quav_mutex object is ever built.
struct quav_mutex {
  host_mutex* m;
};

quav_mutex* quav_mutex_create() { return reinterpret_cast<quav_mutex*>(host_mutex_create()); }

int quav_mutex_lock(quav_mutex* m) {
  host_mutex_lock(reinterpret_cast<host_mutex*>(m));
  return 1;
}

void quav_mutex_unlock(quav_mutex* m) { host_mutex_unlock(reinterpret_cast<host_mutex*>(m)); }

void quav_mutex_close(quav_mutex* m) {
  if (m) host_mutex_destroy(reinterpret_cast<host_mutex*>(m));
}
