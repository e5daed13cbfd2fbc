// Recursive mutexes of the host, behind the platform's quav_mutex.
#pragma once

struct host_mutex;

host_mutex* host_mutex_create();  // null when it cannot be made
void host_mutex_lock(host_mutex* m);
void host_mutex_unlock(host_mutex* m);
void host_mutex_destroy(host_mutex* m);
