// Races of 10, 20 and 40 robot riders on the stock track "rabbithill" and its stock lines, the whole race step
// timed tick by tick from the gate drop on, with the robots' own work (the auto pilot and its driving, the gate
// crossings' line learning and tests) timed apart through their doors; beside the bare physics world of the same
// bikes stepped alone. Goal: the robots' own work at most a tenth of the tick. BM_robot_race_seconds runs a whole
// race of a given simulated length (its clock from 0, the wait at the gate included) for the comparison with
// other racing simulations by wall time. Nothing here draws: the races run headless, with no window.
#include <benchmark/benchmark.h>
#include <ode/ode.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "autopilot/autopilot_doors.h"
#include "autopilot/autopilot_services.h"
#include "base/array.h"
#include "base/data_folders.h"
#include "base/file_index.h"
#include "bench_world.h"
#include "bike/bike_bodies.h"
#include "bike/bike_record.h"
#include "bike/rider_state_frame.h"
#include "physics/physics_world.h"
#include "race/race_services.h"
#include "race/race_start.h"
#include "race/race_step.h"
#include "race/race_timing.h"
#include "race/race_workers.h"
#include "shell/shell_services.h"
#include "terrain/ground_settings.h"
#include "terrain/terrain.h"
#include "terrain/terrain_files.h"
#include "track/track_list.h"
#include "track/track_load.h"

namespace {

constexpr double TICK = 1.0 / TICKS_PER_SECOND;
constexpr int RUN_TICKS = 640;  // every run times 5 s of racing after the launch

const char* track_folders[1] = {"rabbithill"};
const char* track_names[1] = {"Rabbit Hill"};

// The stock data and the stock track, loaded once into the shared world, headless.
bool setup() {
  static bench_world world("Tarvex robot race benchmark", true);
  static const bool loaded = [] {
    if (!world.ready) return false;
    setenv("ZV_HOME", TARVEX_BINARY_DIR "/data", 0);
    search_dirs_forget();
    file_index_forget();
    net_client.socket = -1;
    current_terrain = &terrain_instance;
    render_texture = 0;
    track_list = {track_folders, track_names, 1, 0};
    autopilot_doors_install();
    current_track_dir = "rabbithill";
    return track_load() == 1;
  }();
  return loaded;
}

// The robots' own work, timed through their doors.
using clock_type = std::chrono::steady_clock;
clock_type::duration robot_time{};
void (*real_step)(bike_record*) = nullptr;
void (*real_tick)(bike_record*) = nullptr;
void (*real_switch)(bike_record*, int32_t, int32_t) = nullptr;
void timed_step(bike_record* b) {
  const auto t0 = clock_type::now();
  real_step(b);
  robot_time += clock_type::now() - t0;
}
void timed_tick(bike_record* b) {
  const auto t0 = clock_type::now();
  real_tick(b);
  robot_time += clock_type::now() - t0;
}
void timed_switch(bike_record* b, int32_t p, int32_t o) {
  const auto t0 = clock_type::now();
  real_switch(b, p, o);
  robot_time += clock_type::now() - t0;
}
void time_the_robots(bool on) {
  autopilot_doors_install();
  if (!on) return;
  real_step = autopilot_step, real_tick = line_learning_tick, real_switch = line_learning_at_switch;
  autopilot_step = timed_step, line_learning_tick = timed_tick, line_learning_at_switch = timed_switch;
}

// A race of n roster robots on the amateur lines, run to the launch's end (5 s after the drop).
void start_race(int n) {
  sim_tick = 0;
  std::vector<int32_t> kinds(MAX_RIDERS, SLOT_FROM_DEMO);
  for (int i = 0; i < n; ++i) kinds[size_t(i)] = SLOT_ROBOT;
  race_start(kinds.data(), 0, 0, 0, 3, 1);
  while (sim_tick < race_start_tick + 5 * TICKS_PER_SECOND) race_step();
}

// A digest (64-bit FNV-1a) of every rider's state frame: the same race on any number of workers ends with the same.
std::string state_digest() {
  uint64_t h = 14695981039346656037ull;
  uint8_t frame[RIDER_STATE_FRAME_BYTES];
  for (bike_record* b : rider_slots) {
    if (!b) continue;
    rider_state_encode(b, frame);
    for (uint8_t byte : frame) h = (h ^ byte) * 1099511628211ull;
  }
  char text[24];
  std::snprintf(text, sizeof text, "state %016llx", static_cast<unsigned long long>(h));
  return text;
}

void free_riders() {
  for (bike_record*& b : rider_slots) {
    if (b) bike_free(b);
    b = nullptr;
  }
  dJointGroupEmpty(contact_group);
}

void BM_robot_race_tick(benchmark::State& state) {
  if (!setup()) return state.SkipWithError("no rabbithill");
  const int n = int(state.range(0));
  time_the_robots(true);
  start_race(n);
  robot_time = {};
  const auto t0 = clock_type::now();
  for (auto _ : state) race_step();
  const double total = std::chrono::duration<double>(clock_type::now() - t0).count();
  const double robots = std::chrono::duration<double>(robot_time).count();
  time_the_robots(false);
  free_riders();
  state.counters["ticks_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["x_real_time"] =
      benchmark::Counter(double(state.iterations()) / TICKS_PER_SECOND, benchmark::Counter::kIsRate);
  state.counters["robot_share"] = total > 0 ? robots / total : 0;
}
BENCHMARK(BM_robot_race_tick)->Arg(10)->Arg(20)->Arg(40)->Iterations(RUN_TICKS)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The bare world: the same bikes where race start put them on the gates, their bodies and joints stepped with no
// contacts and no forces; every second they go back to where they stood (not timed), so they never fall far.
void BM_bare_world_step(benchmark::State& state) {
  if (!setup()) return state.SkipWithError("no rabbithill");
  const int n = int(state.range(0));
  std::vector<int32_t> kinds(MAX_RIDERS, SLOT_FROM_DEMO);
  for (int i = 0; i < n; ++i) kinds[size_t(i)] = SLOT_ROBOT;
  race_start(kinds.data(), 0, 0, 0, 3, 1);
  struct pose {
    dVector3 p;
    dQuaternion q;
  };
  std::vector<pose> poses;
  std::vector<dBodyID> bodies;
  for (int s = 0; s < n; ++s)
    for (int i = 0; i < BIKE_BODY_COUNT; ++i) {
      dBodyID body = bike_body(rider_slots[s], i);
      pose p;
      const dReal* at = dBodyGetPosition(body);
      const dReal* q = dBodyGetQuaternion(body);
      for (int k = 0; k < 3; ++k) p.p[k] = at[k];
      for (int k = 0; k < 4; ++k) p.q[k] = q[k];
      poses.push_back(p);
      bodies.push_back(body);
    }
  auto put_back = [&] {
    for (size_t i = 0; i < bodies.size(); ++i) {
      dBodySetPosition(bodies[i], poses[i].p[0], poses[i].p[1], poses[i].p[2]);
      dBodySetQuaternion(bodies[i], poses[i].q);
      dBodySetLinearVel(bodies[i], 0, 0, 0);
      dBodySetAngularVel(bodies[i], 0, 0, 0);
    }
  };
  dJointGroupEmpty(contact_group);
  int t = 0;
  for (auto _ : state) {
    dWorldStep(physics_world, TICK);
    if (++t % TICKS_PER_SECOND == 0) {
      state.PauseTiming();
      put_back();
      state.ResumeTiming();
    }
  }
  free_riders();
  state.counters["ticks_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["x_real_time"] =
      benchmark::Counter(double(state.iterations()) / TICKS_PER_SECOND, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_bare_world_step)->Arg(10)->Arg(20)->Arg(40)->Iterations(RUN_TICKS)->UseRealTime()->Unit(benchmark::kMicrosecond);

// A whole race from the start (its lines read, the riders made and placed) through the given simulated seconds
// of racing after the drop: for timing the whole process beside another simulation's race of the same length.
// The robots and seconds come from the arguments, or from TARVEX_RACE_ROBOTS and TARVEX_RACE_SECONDS when set;
// TARVEX_RACE_WORKERS gives the race's worker threads (none unless set). Its label is the riders' state digest at
// the end, the same on any number of workers.
void BM_robot_race_seconds(benchmark::State& state) {
  if (!setup()) return state.SkipWithError("no rabbithill");
  const char* robots_text = std::getenv("TARVEX_RACE_ROBOTS");
  const char* seconds_text = std::getenv("TARVEX_RACE_SECONDS");
  const int n = robots_text ? std::atoi(robots_text) : int(state.range(0));
  const double seconds = seconds_text ? std::atof(seconds_text) : double(state.range(1));
  if (n < 1 || n > MAX_RIDERS || !(seconds > 0)) return state.SkipWithError("bad robots or seconds");
  const char* workers_text = std::getenv("TARVEX_RACE_WORKERS");
  const int workers = workers_text ? std::atoi(workers_text) : 0;
  int32_t started = 0;
  for (auto _ : state) {
    sim_tick = 0;
    std::vector<int32_t> kinds(MAX_RIDERS, SLOT_FROM_DEMO);
    for (int i = 0; i < n; ++i) kinds[size_t(i)] = SLOT_ROBOT;
    race_start(kinds.data(), 0, 0, 0, 3, 1);  // the race clock starts at 0
    race_set_worker_threads(workers);  // the workers start with the racing, not while the race loads
    started = race_worker_threads();
    while (sim_tick < seconds * TICKS_PER_SECOND) race_step();
    state.SetLabel(state_digest());
    free_riders();
  }
  race_set_worker_threads(0);
  state.counters["robots"] = n;
  state.counters["workers"] = started;
  state.counters["simulated_s"] = seconds;
}
BENCHMARK(BM_robot_race_seconds)->Args({10, 20})->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
