// Worker threads: the host's pool behind the platform's names.
#include "platform/quav_workers.h"

#include "platform/host/host_workers.h"

// Forwards each call to the host's pool, keeping no state; quav_workers is an alias of
// host_workers, so handles need no conversion.
quav_workers* quav_workers_start(int32_t count) { return host_workers_start(count); }
void quav_workers_run(quav_workers* pool, int32_t count, void (*job)(void*, int32_t), void* context) {
  host_workers_run(pool, count, job, context);
}
// What context points to must outlive this call: the workers may use it until the matching finish
// returns.
void quav_workers_post(quav_workers* pool, int32_t count, void (*job)(void*, int32_t), void* context) {
  host_workers_post(pool, count, job, context);
}
void quav_workers_finish(quav_workers* pool) { host_workers_finish(pool); }
// False does not mean the job is done: indices the workers took may still be running.
bool quav_workers_help(quav_workers* pool) { return host_workers_help(pool); }
void quav_workers_stop(quav_workers* pool) { host_workers_stop(pool); }
int32_t quav_processor_count() { return host_processor_count(); }
