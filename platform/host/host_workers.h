// A small pool of worker threads of the host that share out the indices of one job and return when all are done.
#pragma once
#include <cstdint>

struct host_workers;

// Starts count threads (at least 1); null when none could start.
host_workers* host_workers_start(int32_t count);
// Calls job(context, i) once for every i in 0..count-1, on the workers and on the calling thread, in no set order;
// returns when every call has returned, without waiting for workers that took none. Wakes no more sleeping workers
// than count - 1; workers still watching after the last job (for about 100 us) join in at once. Only one thread
// runs jobs on a pool at a time.
void host_workers_run(host_workers* pool, int32_t count, void (*job)(void* context, int32_t index), void* context);
// host_workers_run in two halves, for a caller with work of its own meanwhile: the post hands the job to the
// workers and returns at once; the finish runs the indices no worker took yet on the caller and returns when every
// call has returned. Every post is finished by the same thread before its next post; count 0 posts nothing.
void host_workers_post(host_workers* pool, int32_t count, void (*job)(void* context, int32_t index), void* context);
void host_workers_finish(host_workers* pool);
// For the posting thread between a post and its finish: runs one index of the job that no worker took yet, if one
// is left; returns whether it ran one.
bool host_workers_help(host_workers* pool);
// Joins the threads and frees the pool; null does nothing.
void host_workers_stop(host_workers* pool);
// The processors the host offers this process, at least 1.
int32_t host_processor_count();
