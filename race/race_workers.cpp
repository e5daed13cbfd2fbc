// The per-rider work of a tick, on the game thread or shared out to the workers and joined in slot order.
#include "race/race_workers.h"

#include "bike/bike_physics_step.h"
#include "race/race_state.h"
#include "race/track_collide.h"
#include "track/statue_grid.h"

namespace {
int32_t worker_count = 0;
}  // namespace

void race_set_worker_threads(int32_t count) { worker_count = count < 0 ? 0 : count; }
int32_t race_worker_threads() { return worker_count; }

void race_collide_riders(const int32_t* slots, int32_t count) {
  for (int32_t i = 0; i < count; ++i) track_collide_rider(rider_slots[slots[i]]);
}

void race_physics_steps(const int32_t* slots, int32_t count) {
  for (int32_t i = 0; i < count; ++i)
    bike_physics_step(rider_slots[slots[i]], rider_control[slots[i]] != CONTROL_REPLAYED);
}
