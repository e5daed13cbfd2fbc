// libFuzzer target: rider state frames decoded into a real bike on a flat terrain, with the physics world and a
// small GL window of its own for the number plate (run it on an X display, e.g. under xvfb-run).
#include <ode/ode.h>

#include <cstdio>
#include <cstdlib>

#include "fuzz/state_frame_harness.h"
#include "physics/physics_world.h"
#include "tests/support/test_gl_window.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("QUAV_OPTIONS", "[messagebox:no]", 0);
  if (!test_gl_window("Tarvex state frame fuzz", 64, 64, 16)) {
    std::fprintf(stderr, "fuzz_state_frame needs an X display with OpenGL\n");
    std::exit(1);
  }
  dInitODE2(0);
  physics_world = dWorldCreate();
  dWorldSetGravity(physics_world, 0, -32, 0);
  contact_group = dJointGroupCreate(0);

  // A flat terrain of size exponent 7: 256 ft a side, cells of 1 ft.
  static terrain_record terrain{};
  terrain.size_exponent = 7;
  terrain.grid_side = 2 * (1 << 7) + 1;
  terrain.cell_size = 1.0f;
  terrain.tile_size = 2.0f;
  terrain.terrain_size = float(terrain.grid_side - 1);
  terrain.heights = static_cast<float*>(std::calloc(size_t(terrain.grid_side) * size_t(terrain.grid_side), sizeof(float)));
  terrain.tile_map = static_cast<uint8_t*>(std::calloc(size_t(1) << 14, 1));
  terrain.tile_count = 1;
  current_terrain = &terrain;
  rider_state_height_origin = 0;  // the flat terrain's height, as the track loader would take it
  fuzz_state_frame_bike() = bike_create("crf450(2013)", 0, "7", nullptr, nullptr, nullptr, nullptr);
  if (!fuzz_state_frame_bike()) return 1;
  std::atexit([] {  // runs before the window goes
    bike_free(fuzz_state_frame_bike());
    dJointGroupDestroy(contact_group);
    dWorldDestroy(physics_world);
    dCloseODE();
    current_terrain = nullptr;
    std::free(terrain.heights);
    std::free(terrain.tile_map);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return fuzz_state_frame(data, size); }
