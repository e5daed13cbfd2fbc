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
// at most, a small field none but the game thread.
void race_share_world_step(int32_t riders);
// The fewest riders whose per-rider work is shared out, and the riders per thread of the world step: fewer are done
// sooner on the game thread than the workers wake.
constexpr int32_t RIDERS_PER_THREAD = 8;

// The riders of these slots (in slot order) against the terrain, then each against the statues near it.
void race_collide_riders(const int32_t* slots, int32_t count);
// bike_physics_step of the riders of these slots, simulated unless their control is replayed.
void race_physics_steps(const int32_t* slots, int32_t count);
