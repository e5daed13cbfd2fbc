// A rider against the track each tick: the terrain first, then the statues near its frame.
#include "race/track_collide.h"

#include <ode/ode.h>

#include "base/array.h"
#include "bike/bike_record.h"
#include "bike/rider_contacts.h"
#include "race/race_services.h"
#include "track/statue_grid.h"
#include "track/statues.h"

namespace {

growable_array collide_scratch_lists[2] = {};  // 32-bit statue indices, the statue grid's merge space

}  // namespace

void track_collide_rider(bike_record* bike) {
  bike_terrain_contacts(bike);
  track_collide_statues(bike);
}

void track_collide_statues(bike_record* bike) {
  const dReal* p = dBodyGetPosition(bike->frame_body);
  const growable_array* near = statue_grid_near(float(p[0]), float(p[2]), STATUE_SEARCH_RANGE, collide_scratch_lists);
  static const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  for (int32_t k = 0; k < near->count; ++k) {
    statue& s = array_get<statue>(&statue_table, array_get<int32_t>(near, k));
    if (!s.shape) continue;
    float position[3] = {s.x, s.y, s.z};
    if (bike_object_collision(bike, s.shape, nullptr, position, s.far_size != 0.0f ? identity : s.frame))
      s.contact_tick = sim_tick;
  }
}

void track_collide_forget() {
  for (growable_array& list : collide_scratch_lists) array_free(&list);
}
