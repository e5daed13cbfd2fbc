// The physics world, contact group and small GL window (bikes upload their number plates) the bike and race
// benchmarks share: made once by the first setup and closed at exit.
#pragma once
#include <ode/ode.h>

#include "graphics/gl_probe.h"
#include "physics/physics_world.h"
#include "platform/quav_gl_window.h"

struct bench_world {
  quav_window* window = nullptr;
  bool ready = false;  // the window opened and its first frame began
  explicit bench_world(const char* title) {
    window = quav_gl_window_create(title, 64, 64, 24, 0, 16, 0, 0);
    ready = window && quav_frame_begin(window);
    if (ready) gl_probe();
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
