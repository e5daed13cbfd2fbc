// Race ticks with 1, 20 and 160 riders on scripted inputs (the whole race step: contacts, dirt, world step, ruts,
// physics steps, gates and results), on the game thread alone and with worker threads for the per-rider work,
// beside a bare physics world of the same bikes, joints and contacts stepped alone. Each run is long enough to
// leave the full-throttle start. Goals: at most 1.25 times the bare world on one thread, at most 1.05 times with
// the machine's cores.
#include <benchmark/benchmark.h>
#include <ode/ode.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "base/data_folders.h"
#include "base/file_index.h"
#include "base/mt_random.h"
#include "bench_world.h"
#include "bike/bike_bodies.h"
#include "bike/bike_controls.h"
#include "bike/bike_record.h"
#include "bike/rider_state_frame.h"
#include "base/stream.h"
#include "physics/physics_world.h"
#include "platform/quav_workers.h"
#include "race/demo_read_ahead.h"
#include "race/demo_record_behind.h"
#include "race/race_services.h"
#include "race/race_step.h"
#include "race/race_workers.h"
#include "terrain/terrain.h"
#include "track/timing_gates.h"

namespace {

constexpr double TICK = 1.0 / TICKS_PER_SECOND;
constexpr int MAP_EXPONENT = 8;      // 1024 x 1024 ft of 2 ft cells
constexpr int SCRIPT_TICKS = 512;    // the scripted inputs repeat every 4 s
constexpr int REPLACE_TICKS = 2048;  // the riders go back to their start places every 16 s (not timed)
constexpr int RUN_TICKS = 640;       // every run times 5 s of ticks: the start and well beyond it

// The stock data (for the stock bike's shapes), then the shared world, made once.
bool setup() {
  static const bool stock_data = [] {
    setenv("ZV_HOME", TARVEX_BINARY_DIR "/data", 0);
    search_dirs_forget();
    file_index_forget();
    return true;
  }();
  static bench_world world("Tarvex race benchmark");
  return stock_data && world.ready;
}

// Flat ground at height 0; every tile grips like dirt.
terrain_record* flat_terrain() {
  static terrain_record* t = nullptr;
  if (!t) {
    t = bench_flat_terrain(MAP_EXPONENT, 2.0f);
    const float friction[3][2] = {{0.95f, 0.5f}, {1.1f, 3}, {0.8f, 12}};
    for (int i = 0; i < 3; ++i) {
      t->friction_coefficient[0][i] = friction[i][0];
      t->friction_slip[0][i] = friction[i][1];
    }
    t->roll_resist[0][0][0] = 4;
    t->roll_resist[0][0][1] = 14;
    t->roll_resist_speed[0][0] = 10;
  }
  current_terrain = t;
  return t;
}

// Start places in rows of 16, 12 ft apart across and 40 ft apart along, all facing the same way.
void start_place(bike_record* b, int i) {
  bike_reset(b);
  bike_rotate(b, 0, 1, 0, 0.25f);
  bike_translate(b, 150 + 12.0f * float(i % 16), 0.2f, 900 - 40.0f * float(i / 16));
}

// Gates across the riders' way every 100 ft, so that the gate tests and the results run as in a race.
void lay_gates() {
  timing_gates_free();
  constexpr int32_t gates = 8;
  timing_gate_table = static_cast<timing_gate*>(std::calloc(gates, sizeof(timing_gate)));
  gate_sequence = static_cast<int32_t*>(std::calloc(2 * gates, sizeof(int32_t)));
  for (int32_t g = 0; g < gates; ++g) {
    timing_gate& t = timing_gate_table[g];
    t.position[0] = 150 + 100 * std::sin(-0.25f) * float(g + 1) + 90;
    t.position[2] = 900 - 100 * std::cos(0.25f) * float(g + 1) - 150;
    t.direction[0] = -std::sin(0.25f);
    t.direction[2] = -std::cos(0.25f);
    t.radius = 400;
    gate_sequence[g] = gate_sequence[gates + g] = g;
  }
  timing_gate_count = gates;
  first_lap_steps = normal_lap_steps = gates;
}

struct riders {
  std::vector<bike_record*> bikes;
  explicit riders(int n) {
    flat_terrain();
    lay_gates();
    for (int i = 0; i < n; ++i) {
      bike_record* b = bike_create("crf450(2013)", i, "1", nullptr, nullptr, nullptr, nullptr);
      start_place(b, i);
      rider_slots[i] = b;
      rider_control[i] = CONTROL_LOCAL;
      bikes.push_back(b);
    }
    for (int i = n; i < MAX_RIDERS; ++i) {
      rider_slots[i] = nullptr;
      rider_control[i] = 1;
    }
  }
  ~riders() {
    timing_gates_free();
    for (size_t i = 0; i < bikes.size(); ++i) {
      rider_slots[i] = nullptr;
      bike_free(bikes[i]);
    }
    dJointGroupEmpty(contact_group);
  }
};

// The scripted inputs of tick t for rider i: ride off weaving, shift up, ease off, brake hard, shift down, and
// ride on before the bike slows to a walk.
void script(bike_record* b, int t) {
  const int s = t % SCRIPT_TICKS;
  const float weave = 0.15f * std::sin(float(s) * 0.05f);  // all in step: the field keeps its order
  const bool braking = s >= 380 && s < 440;
  bike_set_clutch(b, 1);
  bike_set_steer(b, braking ? 0 : weave);
  bike_set_throttle(b, braking ? 0 : (s < 300 ? 0.7f : 0.3f));
  bike_set_front_brake(b, braking ? 0.6f : 0);
  bike_set_rear_brake(b, braking ? 0.6f : 0);
  bike_shift_gear(b, s == 200 ? 1 : (s == 450 ? -1 : 0));
}

// A digest (64-bit FNV-1a) of every rider's state frame: runs of the same riders on any number of workers end with
// the same one.
std::string state_digest(const riders& field) {
  uint64_t h = 14695981039346656037ull;
  uint8_t frame[RIDER_STATE_FRAME_BYTES];
  for (bike_record* b : field.bikes) {
    rider_state_encode(b, frame);
    for (uint8_t byte : frame) h = (h ^ byte) * 1099511628211ull;
  }
  char text[24];
  std::snprintf(text, sizeof text, "state %016llx", static_cast<unsigned long long>(h));
  return text;
}

// Worker threads of a run: the benchmark's second argument, -1 for one fewer than the processors.
int32_t threads_of(int64_t arg) { return arg >= 0 ? int32_t(arg) : quav_processor_count() - 1; }

// When the race step last began its world step (stage 5) and the stage after it.
std::chrono::steady_clock::time_point world_step_clock[2];

void BM_race_tick(benchmark::State& state) {
  if (!setup()) return state.SkipWithError("no GL window");
  const int n = int(state.range(0));
  race_set_worker_threads(threads_of(state.range(1)));
  riders field(n);
  sim_tick = 0;
  race_start_tick = 0;
  mt_seed(0);
  for (int t = 0; t < 2 * TICKS_PER_SECOND; ++t) race_step();  // settle on the ground
  // The tick beside its own world step, of the very bodies, joints and contacts and in the same run, so that a busy
  // machine slows both alike.
  race_step_stage = [](int32_t step) {
    if (step == 5 || step == 6) world_step_clock[step - 5] = std::chrono::steady_clock::now();
  };
  double world = 0, whole = 0;
  int t = 0;
  for (auto _ : state) {
    for (int i = 0; i < n; ++i) script(field.bikes[size_t(i)], t);
    const auto start = std::chrono::steady_clock::now();
    race_step();
    whole += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    world += std::chrono::duration<double>(world_step_clock[1] - world_step_clock[0]).count();
    if (++t % REPLACE_TICKS == 0) {
      state.PauseTiming();
      for (int i = 0; i < n; ++i) start_place(field.bikes[size_t(i)], i);
      dJointGroupEmpty(contact_group);
      state.ResumeTiming();
    }
  }
  race_step_stage = [](int32_t) {};
  race_set_worker_threads(0);
  state.SetLabel(state_digest(field));
  state.counters["x_world_step"] = world > 0 ? whole / world : 0;
  state.counters["workers"] = threads_of(state.range(1));
  state.counters["ticks_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["x_real_time"] =
      benchmark::Counter(double(state.iterations()) / TICKS_PER_SECOND, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_race_tick)
    ->ArgNames({"riders", "workers"})
    ->Args({1, 0})
    ->Args({10, 0})
    ->Args({20, 0})
    ->Args({40, 0})
    ->Args({160, 0})
    ->Args({10, 3})
    ->Args({20, 3})
    ->Args({40, 3})
    ->Args({160, 3})
    ->Args({1, -1})
    ->Args({20, -1})
    ->Args({160, -1})
    ->Iterations(RUN_TICKS)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

// The bare world: the same bikes with their seven bodies and six joints, and each tick the joints a riding bike
// gets (a soft contact with grip under each tyre, the rider's two soft seat contacts, the rider joint as a damper,
// the fork and shock motors), made straight from the bodies' poses, then the world step.
void bare_contacts(bike_record* b) {
  for (wheel_record* w : {&b->front_wheel, &b->rear_wheel}) {
    const dReal* p = dBodyGetPosition(w->body);
    const dReal depth = w->wheel_radius + w->tube_radius - p[1];
    if (depth <= 0) continue;
    dContact c = {};
    c.surface.mode = dContactApprox1 | dContactSoftERP | dContactSoftCFM | dContactFDir1;
    c.surface.mu = 1;
    c.surface.soft_cfm = 1.0 / (2500 + TICK * 25000);
    c.surface.soft_erp = TICK * 25000 * c.surface.soft_cfm;
    c.geom.pos[0] = p[0], c.geom.pos[1] = 0, c.geom.pos[2] = p[2];
    c.geom.normal[1] = 1;
    c.geom.depth = depth;
    dVector3 axle;
    dBodyVectorToWorld(w->body, 1, 0, 0, axle);
    c.fdir1[0] = -axle[2], c.fdir1[2] = axle[0];  // along the ground, across the axle
    dJointAttach(dJointCreateContact(physics_world, contact_group, &c), w->body, nullptr);
  }
  const dReal* r = dBodyGetPosition(b->rider_body);
  dVector3 y, z;
  dBodyVectorToWorld(b->frame_body, 0, 1, 0, y);
  dBodyVectorToWorld(b->frame_body, 0, 0, 1, z);
  for (const dReal* n : {static_cast<const dReal*>(y), static_cast<const dReal*>(z)}) {
    dContact c = {};
    c.surface.mode = dContactSoftERP | dContactSoftCFM;
    c.surface.soft_cfm = 1.0 / (TICK * 350 + 58);
    c.surface.soft_erp = TICK * 350 * c.surface.soft_cfm;
    for (int k = 0; k < 3; ++k) c.geom.pos[k] = r[k], c.geom.normal[k] = n[k];
    c.geom.depth = 0.05;
    dJointAttach(dJointCreateContact(physics_world, contact_group, &c), b->rider_body, b->frame_body);
  }
  dJointSetHinge2Param(b->rider_joint, dParamSuspensionERP, 0);
  dJointSetHinge2Param(b->rider_joint, dParamSuspensionCFM, 1.0 / 23.3);
  dJointSetSliderParam(b->fork_slider, dParamVel, 100);
  dJointSetSliderParam(b->fork_slider, dParamFMax, 150);
  dJointSetHingeParam(b->swingarm_hinge, dParamVel, 100);
  dJointSetHingeParam(b->swingarm_hinge, dParamFMax, 900);
}

void BM_bare_world_step(benchmark::State& state) {
  if (!setup()) return state.SkipWithError("no GL window");
  const int n = int(state.range(0));
  riders field(n);
  for (int t = 0; t < 2 * TICKS_PER_SECOND; ++t) {
    for (bike_record* b : field.bikes) bare_contacts(b);
    dWorldStep(physics_world, TICK);
    dJointGroupEmpty(contact_group);
  }
  for (auto _ : state) {
    for (bike_record* b : field.bikes) bare_contacts(b);
    dWorldStep(physics_world, TICK);
    dJointGroupEmpty(contact_group);
  }
  state.counters["ticks_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["x_real_time"] =
      benchmark::Counter(double(state.iterations()) / TICKS_PER_SECOND, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_bare_world_step)->Arg(1)->Arg(20)->Arg(160)->Iterations(RUN_TICKS)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The demo's own work in a tick of the scripted 20-rider race, beside the whole race tick measured in the same run
// (counter tick_share: the demo's time over the tick's): recording (each rider's frame encoded and handed to the
// thread that writes the file), timed inside the race step between its recording and playing stages (counter
// writer_share: that thread's processor time over the tick's); and playing (each replayed rider's record read and
// decoded into it), timed around the playing of each tick's records after a race step of the replayed riders, the
// poses of the records read ahead worked out by the playback's own thread (counter prepare_share: its processor time
// over the tick's; ticks_ahead: the share of ticks that found their poses made; served_us: the playing of such a tick,
// in microseconds). Goal: each at most 2% of the race tick.
std::string demo_scratch_file() {
  const char* tmp = std::getenv("TMPDIR");
  return std::string(tmp && tmp[0] ? tmp : "/tmp") + "/tarvex_demo_bench." + std::to_string(getpid()) + ".zvdemo";
}

using bench_clock = std::chrono::steady_clock;

double seconds_between(bench_clock::time_point a, bench_clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

double cpu_seconds(clockid_t clock) {
  timespec t = {};
  clock_gettime(clock, &t);
  return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}
double process_seconds() { return cpu_seconds(CLOCK_PROCESS_CPUTIME_ID); }
double thread_seconds() { return cpu_seconds(CLOCK_THREAD_CPUTIME_ID); }

bench_clock::time_point stage_clock[14];  // when the race step last began each of its stages 11..13

void BM_demo_record_tick(benchmark::State& state) {
  if (!setup()) return state.SkipWithError("no GL window");
  const int n = int(state.range(0));
  riders field(n);
  sim_tick = 0;
  race_start_tick = 0;
  mt_seed(0);
  for (int t = 0; t < 2 * TICKS_PER_SECOND; ++t) race_step();
  const std::string path = demo_scratch_file();
  demo_recording = file_open_recording(path.c_str());  // as the game records: in place, written behind
  if (!demo_recording) return state.SkipWithError("no scratch file");
  const bool behind = stream_write_behind(demo_recording);
  demo_behind_open(demo_recording);  // the frames made and written by the recording's worker, as the game does
  race_step_stage = [](int32_t step) {
    if (step >= 11 && step <= 13) stage_clock[step] = bench_clock::now();
  };
  double demo = 0, ticks = 0;
  int t = 0;
  const double process_from = process_seconds(), thread_from = thread_seconds();
  for (auto _ : state) {
    for (int i = 0; i < n; ++i) script(field.bikes[size_t(i)], t);
    const bench_clock::time_point start = bench_clock::now();
    race_step();
    const double tick = seconds_between(start, bench_clock::now());
    const double record = seconds_between(stage_clock[11], stage_clock[12]);
    state.SetIterationTime(record);
    demo += record;
    ticks += tick;
    ++t;
  }
  // The writing thread's time: the process's processor time beside the game thread's (no workers run here).
  const double others = (process_seconds() - process_from) - (thread_seconds() - thread_from);
  race_step_stage = [](int32_t) {};
  demo_behind_close();
  file_close(demo_recording);
  demo_recording = nullptr;
  std::remove(path.c_str());
  state.counters["tick_share"] = ticks > 0 ? demo / ticks : 0;
  state.counters["writer_share"] = behind && ticks > 0 ? others / ticks : 0;
}
BENCHMARK(BM_demo_record_tick)->ArgNames({"riders"})->Arg(20)->Iterations(RUN_TICKS)->UseManualTime()->Unit(
    benchmark::kMicrosecond);

void BM_demo_play_tick(benchmark::State& state) {
  if (!setup()) return state.SkipWithError("no GL window");
  const int n = int(state.range(0));
  riders field(n);
  sim_tick = 0;
  race_start_tick = 0;
  mt_seed(0);
  // RUN_TICKS ticks of the scripted race recorded, then played into the same bikes, now replayed riders.
  std::string frames;
  uint8_t frame[RIDER_STATE_FRAME_BYTES];
  double ticks = 0;
  for (int t = 0; t < RUN_TICKS + 1; ++t) {
    for (int i = 0; i < n; ++i) script(field.bikes[size_t(i)], t);
    const bench_clock::time_point start = bench_clock::now();
    race_step();
    ticks += seconds_between(start, bench_clock::now());
    for (bike_record* b : field.bikes) {
      rider_state_encode(b, frame);
      frames.append(reinterpret_cast<const char*>(frame), sizeof frame);
    }
  }
  const std::string path = demo_scratch_file();
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(frames.data(), 1, frames.size(), f);
    std::fclose(f);
  }
  demo_playback = {};
  stream* demo = file_open(path.c_str(), "rb");
  if (!demo) return state.SkipWithError("no scratch file");
  demo_playback.version = 5;
  demo_playback.record_bytes = RIDER_STATE_FRAME_BYTES;
  demo_playback.rider_count = n;
  demo_ahead_open(demo, path.c_str());  // as the playback opens a demo
  for (int i = 0; i < n; ++i) {
    demo_playback.riders[i].slot = i;
    rider_control[i] = CONTROL_REPLAYED;
    bike_disable(field.bikes[size_t(i)]);
  }
  double play = 0, served_time = 0;
  int64_t served_ticks = 0;
  const int64_t served_from = demo_ahead_served;
  const double process_from = process_seconds(), thread_from = thread_seconds();
  for (auto _ : state) {
    demo_playback.file = nullptr;  // the race step of the replayed riders, without their records
    race_step();
    demo_playback.file = demo;
    const bench_clock::time_point start = bench_clock::now();
    const int64_t was_served = demo_ahead_served;
    race_play_demo_frame();
    const double took = seconds_between(start, bench_clock::now());
    state.SetIterationTime(took);
    play += took;
    if (demo_ahead_served != was_served) served_time += took, ++served_ticks;
  }
  // The thread that works out the poses of the ticks read ahead: the process's processor time beside the game
  // thread's (no workers run here).
  const double others = (process_seconds() - process_from) - (thread_seconds() - thread_from);
  demo_ahead_stop();
  file_close(demo);
  demo_playback = {};
  std::remove(path.c_str());
  const double tick = ticks / (RUN_TICKS + 1);
  state.counters["tick_share"] = tick > 0 ? play / (tick * double(state.iterations())) : 0;
  state.counters["prepare_share"] = tick > 0 ? others / (tick * double(state.iterations())) : 0;
  state.counters["ticks_ahead"] = double(demo_ahead_served - served_from) / double(state.iterations());
  state.counters["served_us"] = served_ticks ? 1e6 * served_time / double(served_ticks) : 0;
}
BENCHMARK(BM_demo_play_tick)->ArgNames({"riders"})->Arg(20)->Iterations(RUN_TICKS)->UseManualTime()->Unit(
    benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
