// Dirt particles: a fixed pool of records, each shown by one of the track's particle billboards, on a live list
// and a free list.
#pragma once
#include <cstdint>

#include "scene/scene_services.h"

struct roost_type;

struct particle {
  float position[3];       // world, feet
  float velocity[3];       // ft/s
  int32_t billboard;       // index in billboard_table, fixed for the record's life; outside the table shows nothing
  const roost_type* kind;  // the dirt-spray type it was spawned with; null while free
  particle* next;          // next record of the list it is on, null at the end
};

// The pool: every record is on exactly one of the two lists.
struct particle_pool_record {
  particle records[PARTICLE_BILLBOARDS];
  particle* live;  // most recently spawned first
  particle* free;  // next to be spawned first
  int32_t ready;   // 0 until the first reset (the first spawn resets the pool)
};
extern particle_pool_record particle_pool;

// Empties the live list, puts every record back on the free list in order with its billboard from
// particle_billboard, and hides those billboards. Race start calls it; so does the first spawn.
void particle_pool_reset();
// Starts a particle of the kind at position with velocity: true when a record was free, false (nothing changed)
// when every record is live.
bool particle_pool_spawn(const float position[3], const float velocity[3], const roost_type* kind);
// One tick (1/128 s) for every live particle: moves, slows and drops it, grows and fades its billboard, and ends it
// once it falls below the ground.
void particle_pool_update();
// Live particles (a walk of the list).
int32_t particle_pool_live_count();
