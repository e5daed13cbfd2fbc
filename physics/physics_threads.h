// The world step on a worker pool: a threading implementation for the physics library whose calls run on the
// pool's threads and the stepping thread, each call's sub-calls on the thread that made them.
#pragma once
#include <cstdint>

#include "platform/quav_workers.h"

struct dxWorld;  // dWorldID
struct physics_threads;

// Threads for the world step: the pool's workers and the thread that steps the world, threads in all (at least 2).
// Null when it could not be made.
physics_threads* physics_threads_start(quav_workers* pool, int32_t threads);
// Steps world on these threads from now on; null threads gives it back its own single-threaded stepping.
void physics_threads_attach(dxWorld* world, physics_threads* threads);
// The threads the next world steps may use, 1 to those it started with: a world of few islands is stepped on fewer
// threads than it could wake. One steps the world on the calling thread alone.
void physics_threads_limit(physics_threads* threads, int32_t count);
// Work that may run beside the start of the next world step and must be done before any of its islands is: done
// (context) is called once, on the stepping thread, as that step is about to hand out its islands, and forgotten.
// A step that hands out none may never call it; its caller then sees to the work and clears it with a null done.
void physics_threads_before_islands(physics_threads* threads, void (*done)(void* context), void* context);
// Null does nothing; no world may be attached to it any more.
void physics_threads_stop(physics_threads* threads);
