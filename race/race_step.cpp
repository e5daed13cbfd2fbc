// The race step: contacts, rider pairs, dirt, the world step, ruts and the bikes' physics steps, in their fixed order.
#include "race/race_step.h"

#include <ode/ode.h>

#include "bike/bike_physics_step.h"
#include "bike/bike_record.h"
#include "bike/dirt_spray.h"
#include "bike/rider_contacts.h"
#include "bike/wheel_ruts.h"
#include "race/race_services.h"
#include "shell/shell_services.h"
#include "track/statue_grid.h"

namespace {

constexpr int32_t REPLAYED = 1;  // rider_control: states replayed from a demo or the network

// The occupied slots of this tick in slot order, and those of them whose riders are simulated.
struct tick_riders {
  int32_t occupied[MAX_RIDERS];
  int32_t occupied_count = 0;
  int32_t simulated[MAX_RIDERS];
  int32_t simulated_count = 0;
};

tick_riders riders_of_tick() {
  tick_riders r;
  for (int32_t s = 0; s < MAX_RIDERS; ++s) {
    if (!rider_slots[s]) continue;
    r.occupied[r.occupied_count++] = s;
    if (rider_control[s] != REPLAYED) r.simulated[r.simulated_count++] = s;
  }
  return r;
}

// Every unordered pair of simulated riders once, in slot order; pairs whose reach spheres are apart cannot touch
// and are passed over.
void collide_rider_pairs(const tick_riders& r) {
  float centre[MAX_RIDERS][3];
  float reach[MAX_RIDERS];
  const int32_t n = r.simulated_count;
  const int32_t* slots = r.simulated;
  for (int32_t i = 0; i < n; ++i) reach[i] = bike_reach(rider_slots[slots[i]], centre[i]);
  for (int32_t i = 0; i < n; ++i)
    for (int32_t j = i + 1; j < n; ++j) {
      const float dx = centre[i][0] - centre[j][0], dy = centre[i][1] - centre[j][1], dz = centre[i][2] - centre[j][2];
      const float r = reach[i] + reach[j];
      if (dx * dx + dy * dy + dz * dz >= r * r) continue;
      bike_bike_collision(rider_slots[slots[i]], rider_slots[slots[j]], 0);
    }
}

}  // namespace

void race_step() {
  if (!physics_world || !contact_group) return;
  const tick_riders r = riders_of_tick();

  for (int32_t i = 0; i < r.simulated_count; ++i)
    track_collide_rider(rider_slots[r.simulated[i]]);  // the terrain, then the statues near the rider
  collide_rider_pairs(r);

  // Dirt in a rotating order, so that a full particle pool does not always starve the same riders.
  if (r.occupied_count > 0) {
    const int32_t first = sim_tick % r.occupied_count;
    for (int32_t k = 0; k < r.occupied_count; ++k) {
      const int32_t s = r.occupied[(first + k) % r.occupied_count];
      bike_roost(rider_slots[s], rider_control[s] != REPLAYED);
    }
  }

  dWorldStep(physics_world, 1.0 / TICKS_PER_SECOND);
  dJointGroupEmpty(contact_group);

  if (erode_amount > 0)
    for (int32_t i = 0; i < r.simulated_count; ++i) bike_erosion_step(rider_slots[r.simulated[i]]);

  for (int32_t i = 0; i < r.occupied_count; ++i) {
    const int32_t s = r.occupied[i];
    bike_physics_step(rider_slots[s], rider_control[s] != REPLAYED);
  }

  sim_tick += 1;
}
