// Bike benchmarks: one bike's ground contacts for a tick beside the physics library's own heightfield collider, and
// a tick (contacts and world step) with 1, 20 and 160 bikes at rest on flat ground, by the library's exact and
// iterative solvers.
#include <benchmark/benchmark.h>
#include <ode/ode.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/math_constants.h"
#include "bike/bike_bodies.h"
#include "bike/bike_record.h"
#include "bike/shape_contact.h"
#include "bike/wheel_contact.h"
#include "physics/collision_shape.h"
#include "physics/physics_world.h"
#include "race/race_services.h"
#include "terrain/terrain.h"
#include "bench_world.h"

namespace {

constexpr int MAP_EXPONENT = 7;  // a 256 x 256 ft terrain of 1 ft cells

bool setup() {
  static bench_world world("Tarvex bike benchmark");
  return world.ready;
}

// Flat ground at height 0 with the default grip on every tile.
terrain_record* flat_terrain() {
  static terrain_record* t = nullptr;
  if (!t) {
    t = bench_flat_terrain(MAP_EXPONENT, 1.0f);
    t->friction_coefficient[0][0] = 1;
    t->friction_slip[0][0] = 1;
    t->roll_resist[0][0][0] = 2;
    t->roll_resist[0][0][1] = 6;
    t->roll_resist_speed[0][0] = 1;
    current_terrain = t;
  }
  return t;
}

// A part shape of four spheres, as the stock frame, forks, swingarm and rider have a handful each.
collision_shape* part_shape() {
  static std::string path;
  if (path.empty()) {
    path = (std::filesystem::temp_directory_path() / ("tarvex_bench_part_" + std::to_string(getpid()) + ".shp"))
               .string();
    FILE* f = std::fopen(path.c_str(), "w");
    std::fputs("4  0 -0.8 0.6 0.4 0.8 4000 50   0 -0.8 -0.6 0.4 0.8 4000 50"
               "  0.3 0.2 0 0.3 0.8 4000 50   -0.3 0.2 0 0.3 0.8 4000 50\n",
               f);
    std::fclose(f);
  }
  collision_shape* s = shape_instance(path.c_str());
  std::remove(path.c_str());
  return s;
}

// A bike standing on the ground at (x, z), its rider held to the frame as the physics step's springs would.
struct standing_bike {
  bike_record* bike;
  dJointID rider_hold;
  collision_shape* parts[5];  // frame, fork upper, fork lower, swingarm, rider
};

standing_bike stand_bike(float x, float z) {
  standing_bike s;
  s.bike = bike_create("crf450(2013)", 0, "1", nullptr, nullptr, nullptr, nullptr);
  bike_translate(s.bike, x, 0.25f, z);
  s.rider_hold = dJointCreateFixed(physics_world, nullptr);
  dJointAttach(s.rider_hold, s.bike->rider_body, s.bike->frame_body);
  dJointSetFixed(s.rider_hold);
  for (collision_shape*& p : s.parts) p = part_shape();
  return s;
}

void free_bike(standing_bike& s) {
  for (collision_shape* p : s.parts) std::free(p);
  dJointDestroy(s.rider_hold);
  bike_free(s.bike);
}

// The bike's contacts with the ground for one tick: both tyres and the five part shapes.
void bike_ground_contacts(standing_bike& s, const terrain_record* t) {
  wheel_contact(t, &s.bike->front_wheel, 1);
  wheel_contact(t, &s.bike->rear_wheel, 1);
  const dBodyID bodies[5] = {s.bike->frame_body, s.bike->fork_upper_body, s.bike->fork_lower_body,
                             s.bike->swingarm_body, s.bike->rider_body};
  for (int i = 0; i < 5; ++i) {
    const dReal* p = dBodyGetPosition(bodies[i]);
    const dReal* r = dBodyGetRotation(bodies[i]);
    const float position[3] = {float(p[0]), float(p[1]), float(p[2])};
    const float rotation[9] = {float(r[0]), float(r[1]), float(r[2]), float(r[4]), float(r[5]),
                               float(r[6]), float(r[8]), float(r[9]), float(r[10])};
    shape_terrain_contact(s.parts[i], bodies[i], position, rotation, t);
  }
}

void settle(std::vector<standing_bike>& bikes, const terrain_record* t) {
  for (int tick = 0; tick < 2 * TICKS_PER_SECOND; ++tick) {
    for (standing_bike& s : bikes) bike_ground_contacts(s, t);
    dWorldStep(physics_world, TICK_SECONDS);
    dJointGroupEmpty(contact_group);
  }
}

void BM_bike_ground_contacts(benchmark::State& state) {
  if (!setup()) return state.SkipWithError("no GL window");
  const terrain_record* t = flat_terrain();
  std::vector<standing_bike> bikes = {stand_bike(128, 128)};
  settle(bikes, t);
  for (auto _ : state) {
    bike_ground_contacts(bikes[0], t);
    dJointGroupEmpty(contact_group);
  }
  free_bike(bikes[0]);
}
BENCHMARK(BM_bike_ground_contacts);

// The library's own way: a heightfield geom of the same grid, a cylinder for each tyre and a sphere geom for every
// part sphere, collided and turned into contact joints.
dReal grid_height(void* t, int x, int z) {
  const terrain_record* terrain = static_cast<const terrain_record*>(t);
  return terrain->heights[size_t(z) * size_t(terrain->grid_side) + size_t(x)];
}

void BM_library_heightfield_contacts(benchmark::State& state) {
  if (!setup()) return state.SkipWithError("no GL window");
  terrain_record* t = flat_terrain();
  std::vector<standing_bike> bikes = {stand_bike(128, 128)};
  settle(bikes, t);
  standing_bike& s = bikes[0];
  dHeightfieldDataID data = dGeomHeightfieldDataCreate();
  const dReal side = t->terrain_size;
  dGeomHeightfieldDataBuildCallback(data, t, grid_height, side, side, t->grid_side, t->grid_side, 1, 0, 4, 0);
  dGeomID ground = dCreateHeightfield(nullptr, data, 1);
  dGeomSetPosition(ground, side / 2, 0, side / 2);  // the geom is centred on its position
  std::vector<dGeomID> geoms;
  dMatrix3 across;
  dRFromAxisAndAngle(across, 0, 1, 0, PI / 2);  // a cylinder's length lies along z; a tyre's along x
  for (wheel_record* w : {&s.bike->front_wheel, &s.bike->rear_wheel}) {
    dGeomID g = dCreateCylinder(nullptr, w->wheel_radius + w->tube_radius, 2 * w->tube_radius);
    dGeomSetBody(g, w->body);
    dGeomSetOffsetRotation(g, across);
    geoms.push_back(g);
  }
  const dBodyID bodies[5] = {s.bike->frame_body, s.bike->fork_upper_body, s.bike->fork_lower_body,
                             s.bike->swingarm_body, s.bike->rider_body};
  for (int i = 0; i < 5; ++i)
    for (int k = 0; k < s.parts[i]->sphere_count; ++k) {
      const shape_sphere& sp = s.parts[i]->source->spheres[k];
      dGeomID g = dCreateSphere(nullptr, sp.radius);
      dGeomSetBody(g, bodies[i]);
      dGeomSetOffsetPosition(g, sp.centre[0], sp.centre[1], sp.centre[2]);
      geoms.push_back(g);
    }
  dContact contact = {};
  contact.surface.mode = dContactApprox1 | dContactSoftERP | dContactSoftCFM;
  contact.surface.mu = 1;
  contact.surface.soft_erp = 0.2;
  contact.surface.soft_cfm = 1e-3;
  for (auto _ : state) {
    for (dGeomID g : geoms) {
      dContactGeom found[4];
      int n = dCollide(g, ground, 4, found, sizeof(dContactGeom));
      for (int i = 0; i < n; ++i) {
        contact.geom = found[i];
        dJointAttach(dJointCreateContact(physics_world, contact_group, &contact), dGeomGetBody(g), nullptr);
      }
    }
    dJointGroupEmpty(contact_group);
  }
  for (dGeomID g : geoms) dGeomDestroy(g);
  dGeomDestroy(ground);
  dGeomHeightfieldDataDestroy(data);
  free_bike(s);
}
BENCHMARK(BM_library_heightfield_contacts);

// One tick of n bikes at rest: their ground contacts made afresh, the world step, the contact group emptied. The
// timer runs through the whole tick (pausing it inside each iteration costs more than a small step takes).
void world_step_bench(benchmark::State& state, bool iterative) {
  if (!setup()) return state.SkipWithError("no GL window");
  const terrain_record* t = flat_terrain();
  std::vector<standing_bike> bikes;
  for (int64_t i = 0; i < state.range(0); ++i) bikes.push_back(stand_bike(8 + float(i % 16) * 15, 8 + float(i / 16) * 20));
  settle(bikes, t);
  for (auto _ : state) {
    for (standing_bike& s : bikes) bike_ground_contacts(s, t);
    if (iterative)
      dWorldQuickStep(physics_world, TICK_SECONDS);
    else
      dWorldStep(physics_world, TICK_SECONDS);
    dJointGroupEmpty(contact_group);
  }
  for (standing_bike& s : bikes) free_bike(s);
}

void BM_world_step(benchmark::State& state) { world_step_bench(state, false); }
void BM_world_quick_step(benchmark::State& state) { world_step_bench(state, true); }
BENCHMARK(BM_world_step)->Arg(1)->Arg(20)->Arg(160)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_world_quick_step)->Arg(1)->Arg(20)->Arg(160)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
