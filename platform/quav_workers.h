// Worker threads for work that splits into independent pieces: a pool that runs one job's indices at a time.
#pragma once
#include <cstdint>

struct host_workers;
using quav_workers = host_workers;

// Starts count worker threads; null when none could start (the caller then runs its work itself).
quav_workers* quav_workers_start(int32_t count);
// job(context, i) for every i in 0..count-1 on the workers and the calling thread; returns when all returned.
void quav_workers_run(quav_workers* pool, int32_t count, void (*job)(void* context, int32_t index), void* context);
// The same in two halves: the post returns at once, the workers already at the job; the finish takes what is left
// on the calling thread and returns when all returned. The posting thread finishes each post before its next.
void quav_workers_post(quav_workers* pool, int32_t count, void (*job)(void* context, int32_t index), void* context);
void quav_workers_finish(quav_workers* pool);
// Between a post and its finish, the posting thread may take one index no worker took yet: true when it ran one.
bool quav_workers_help(quav_workers* pool);
void quav_workers_stop(quav_workers* pool);  // null does nothing
int32_t quav_processor_count();              // at least 1
