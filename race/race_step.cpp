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

bool simulated(int32_t slot) { return rider_slots[slot] && rider_control[slot] != REPLAYED; }

// Every unordered pair of simulated riders once, in slot order; pairs whose reach spheres are apart cannot touch
// and are passed over.
void collide_rider_pairs() {
  float centre[MAX_RIDERS][3];
  float reach[MAX_RIDERS];
  int32_t slots[MAX_RIDERS];
  int32_t n = 0;
  for (int32_t s = 0; s < MAX_RIDERS; ++s) {
    if (!simulated(s)) continue;
    reach[n] = bike_reach(rider_slots[s], centre[n]);
    slots[n++] = s;
  }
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

  for (int32_t s = 0; s < MAX_RIDERS; ++s)
    if (simulated(s)) track_collide_rider(rider_slots[s]);  // the terrain, then the statues near the rider
  collide_rider_pairs();

  // Dirt in a rotating order, so that a full particle pool does not always starve the same riders.
  const int32_t first = sim_tick % MAX_RIDERS;
  for (int32_t k = 0; k < MAX_RIDERS; ++k) {
    const int32_t s = (first + k) % MAX_RIDERS;
    if (rider_slots[s]) bike_roost(rider_slots[s], rider_control[s] != REPLAYED);
  }

  dWorldStep(physics_world, 1.0 / TICKS_PER_SECOND);
  dJointGroupEmpty(contact_group);

  if (erode_amount > 0)
    for (int32_t s = 0; s < MAX_RIDERS; ++s)
      if (simulated(s)) bike_erosion_step(rider_slots[s]);

  for (int32_t s = 0; s < MAX_RIDERS; ++s)
    if (rider_slots[s]) bike_physics_step(rider_slots[s], rider_control[s] != REPLAYED);

  sim_tick += 1;
}
