// The per-rider work of a tick that is independent from rider to rider: each rider's contacts with the track, and
// each rider's physics step. It may run on a small pool of worker threads; its effects are joined in slot order,
// so every result is the same as on one thread.
#pragma once
#include <cstdint>

// Worker threads besides the game thread for the per-rider work: 0 (the default) runs it all on the game thread.
// With workers, the world step of the physics world current at the call runs on them too; set 0 before destroying
// that world, and again after making a new one.
void race_set_worker_threads(int32_t count);
int32_t race_worker_threads();
// The current physics world steps on the workers.
bool race_world_step_threaded();
// Before the world step of a race of this many riders: the step uses one thread for every RIDERS_PER_THREAD riders
// at most, a field of fewer than two threads' worth none but the game thread.
void race_share_world_step(int32_t riders);
// The riders per thread of the world step: each rider is an island of its own, stepped on one thread, so that two
// keep a thread from standing idle while another steps a third (ten riders go 3, 3, 2, 2 over four threads).
constexpr int32_t RIDERS_PER_THREAD = 2;
// The fewest riders whose contacts and physics steps are shared out: below it the work is stepped sooner on the game
// thread than handed over.
constexpr int32_t RIDERS_TO_SHARE = 8;

// work(), then step(), which steps the current physics world: offline with workers and at least RIDERS_TO_SHARE
// riders, work runs on a worker while the game thread sets the world step up (the library's search for islands and
// its memory), and ends before any island is stepped. work may read the bodies' places and speeds and nothing else
// of the physics world; nothing step does before the islands may touch what work writes.
void race_beside_world_step(void (*work)(), void (*step)(), int32_t riders);
// The riders of these slots (in slot order) against the terrain, then each against the statues near it.
void race_collide_riders(const int32_t* slots, int32_t count);
// bike_physics_step of the riders of these slots, simulated unless their control is replayed; shared out, a fallen
// rider's step still runs on the game thread, in slot order among the others' joints.
void race_physics_steps(const int32_t* slots, int32_t count);
// The controllers of the riders of these slots (control(slot), in slot order, on this thread), then their physics
// steps as race_physics_steps makes them; shared out, each rider's step starts on the workers as soon as his
// controller has run, and the controllers of the riders for whom own(slot) holds (asked of all before any runs:
// their controllers read of the others only their bodies' places and speeds and change only their own riders) run
// on the workers too, each just before his step.
void race_controls_and_physics_steps(const int32_t* slots, int32_t count, void (*control)(int32_t slot),
                                     bool (*own)(int32_t slot));
