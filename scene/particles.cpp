// Dirt particles: spawning from the free list, the per-tick flight and fade, and the end below the ground.
#include "scene/particles.h"

#include "base/array.h"
#include "race/race_services.h"
#include "terrain/terrain.h"
#include "terrain/terrain_height.h"
#include "terrain/tile_defs.h"
#include "track/billboards.h"

// Runs the dirt spray on a fixed set of records that move between a free and a live list, so
// nothing is allocated while riding. A spawn takes the head of the free list and sets up the
// record's billboard; each update moves the live ones and returns those that hit the ground. The
// billboards are the only output: texture 0 hides one. A record keeps its billboard when it
// changes lists.
particle_pool_record particle_pool;

namespace {

billboard* billboard_of(const particle* p) {
  if (p->billboard < 0 || p->billboard >= billboard_table.count || !billboard_table.data) return nullptr;
  return &array_get<billboard>(&billboard_table, p->billboard);
}

uint8_t add_clamped(uint8_t value, int8_t change) {
  // Added as int so that the sum cannot wrap: 250 + 10 is held at 255.
  int v = int(value) + int(change);
  return uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v));
}

}  // namespace

void particle_pool_reset() {
  particle_pool.live = nullptr;
  particle_pool.free = nullptr;
  // Pushed from last to first, which leaves record 0 at the head of the free list.
  for (int32_t i = PARTICLE_BILLBOARDS - 1; i >= 0; --i) {
    particle* p = &particle_pool.records[i];
    *p = {};
    p->billboard = particle_billboard[i];
    p->next = particle_pool.free;
    particle_pool.free = p;
    if (billboard* b = billboard_of(p)) b->texture = 0;
  }
  particle_pool.ready = 1;
}

bool particle_pool_spawn(const float position[3], const float velocity[3], const roost_type* kind) {
  if (!particle_pool.ready) particle_pool_reset();
  particle* p = particle_pool.free;
  if (!p || !kind) return false;
  particle_pool.free = p->next;
  p->kind = kind;
  for (int c = 0; c < 3; ++c) {
    p->position[c] = position[c];
    p->velocity[c] = velocity[c];
  }
  if (billboard* b = billboard_of(p)) {
    b->size = kind->size;
    b->texture = kind->texture;
    b->x = position[0], b->y = position[1], b->z = position[2];
    b->colour[0] = kind->r, b->colour[1] = kind->g, b->colour[2] = kind->b, b->colour[3] = kind->a;
  }
  p->next = particle_pool.live;
  particle_pool.live = p;
  return true;
}

void particle_pool_update() {
  // link is the address of the pointer leading to p, so p can be taken out without knowing the
  // record before it.
  particle** link = &particle_pool.live;
  while (particle* p = *link) {
    const roost_type* kind = p->kind;
    for (int c = 0; c < 3; ++c) p->position[c] += p->velocity[c] * TICK_SECONDS;
    float k = TICK_SECONDS * kind->drag;
    for (int c = 0; c < 3; ++c) p->velocity[c] -= p->velocity[c] * k;
    // Takes 0.25 ft/s off each tick, after the drag, so the drag does not act on this tick's fall.
    p->velocity[1] -= 32.0f * TICK_SECONDS;
    billboard* b = billboard_of(p);
    if (b) {
      b->x = p->position[0], b->y = p->position[1], b->z = p->position[2];
      b->size += TICK_SECONDS * kind->grow;
      b->colour[0] = add_clamped(b->colour[0], kind->fade_r);
      b->colour[1] = add_clamped(b->colour[1], kind->fade_g);
      b->colour[2] = add_clamped(b->colour[2], kind->fade_b);
      b->colour[3] = add_clamped(b->colour[3], kind->fade_a);
    }
    // Only falling particles are tested, so one thrown up from just below the surface is not ended
    // at once.
    if (p->velocity[1] < 0.0f && current_terrain &&
        terrain_height_at(current_terrain, p->position[0], p->position[2]) > p->position[1]) {
      if (b) b->texture = 0;
      *link = p->next;
      p->kind = nullptr;
      p->next = particle_pool.free;
      particle_pool.free = p;
      // link stays where it is: it already leads to the record after the one removed.
      continue;
    }
    link = &p->next;
  }
}

int32_t particle_pool_live_count() {
  int32_t n = 0;
  for (const particle* p = particle_pool.live; p; p = p->next) ++n;
  return n;
}
