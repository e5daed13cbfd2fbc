// The physics world, contact group and small GL window (bikes upload their number plates) the bike and race
// benchmarks share: made once by the first setup and closed at exit. A headless world opens no window and sets
// gl_headless, for races that nothing draws.
#pragma once
#include <ode/ode.h>

#include <cstdint>
#include <cstdlib>

#include "graphics/gl_probe.h"
#include "physics/physics_world.h"
#include "platform/quav_gl_window.h"
#include "terrain/terrain.h"

struct bench_world {
  quav_window* window = nullptr;
  bool ready = false;  // the window opened and its first frame began, or headless
  explicit bench_world(const char* title, bool headless = false) {
    if (headless) {
      gl_headless = 1;
      ready = true;
    } else {
      window = quav_gl_window_create(title, 64, 64, 24, 0, 16, 0, 0);
      ready = window && quav_frame_begin(window);
      if (ready) gl_probe();
    }
    dInitODE2(0);
    physics_world = dWorldCreate();
    dWorldSetGravity(physics_world, 0, -32, 0);
    contact_group = dJointGroupCreate(0);
  }
  ~bench_world() {
    dJointGroupDestroy(contact_group);
    dWorldDestroy(physics_world);
    dCloseODE();
    if (window) quav_gl_window_destroy(window);
  }
  bench_world(const bench_world&) = delete;
  bench_world& operator=(const bench_world&) = delete;
};

// A new flat terrain at height 0 of size exponent n with cells of cs ft and one tile, 0 everywhere, whose grip the
// caller sets; kept until exit.
inline terrain_record* bench_flat_terrain(int n, float cs) {
  terrain_record* t = static_cast<terrain_record*>(std::calloc(1, sizeof(terrain_record)));
  t->size_exponent = n;
  t->grid_side = 2 * (1 << n) + 1;
  t->cell_size = cs;
  t->tile_size = 2 * cs;
  t->terrain_size = float(t->grid_side - 1) * cs;
  t->heights = static_cast<float*>(std::calloc(size_t(t->grid_side) * size_t(t->grid_side), sizeof(float)));
  t->tile_map = static_cast<uint8_t*>(std::calloc(size_t(1) << (2 * n), 1));
  t->tile_count = 1;
  return t;
}
