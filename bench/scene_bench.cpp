// One scene frame of "rabbithill" at 1280x720 with 0, 1, 20 and 160 riders on the start grid, beside the
// terrain-only frame (sky and ground) from the same camera: 20 riders are to add at most half the terrain-only
// frame's cost, which BM_riders_beside_terrain gives as a ratio. Mesa's renderer under Xvfb is a software one
// (LP_NUM_THREADS=0 keeps all of its work on one thread, the steadier measure).
#include <GL/gl.h>
#include <benchmark/benchmark.h>
#include <ode/ode.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "base/data_folders.h"
#include "base/file_index.h"
#include "base/vec3.h"
#include "bike/bike_record.h"
#include "bike/ode_vec.h"
#include "graphics/font.h"
#include "graphics/gl_probe.h"
#include "graphics/model_lod.h"
#include "graphics/shader_programs.h"
#include "platform/quav_gl_window.h"
#include "race/race_services.h"
#include "race/race_start.h"
#include "scene/scene_doors.h"
#include "scene/scene_frame.h"
#include "scene/scene_services.h"
#include "shell/shell_services.h"
#include "terrain/terrain.h"
#include "terrain/terrain_height.h"
#include "track/timing_gates.h"
#include "physics/physics_world.h"
#include "track/track_list.h"
#include "track/track_load.h"

namespace {

constexpr int FRAME_WIDTH = 1280, FRAME_HEIGHT = 720;
const char* TRACK_FOLDERS[] = {"rabbithill"};
const char* TRACK_NAMES[] = {"Rabbit Hill"};

// The window, the world and the stock data, made once.
bool setup() {
  static bool ready = [] {
    setenv("ZV_HOME", TARVEX_BINARY_DIR "/data", 0);
    search_dirs_forget();
    file_index_forget();
    quav_window* w = quav_gl_window_create("Tarvex scene benchmark", FRAME_WIDTH, FRAME_HEIGHT, 24, 0, 24, 0, 0);
    if (!w || !quav_frame_begin(w)) return false;
    gl_probe();
    glEnable(GL_CULL_FACE);  // as the game's start-up leaves it
    frame_width = FRAME_WIDTH, frame_height = FRAME_HEIGHT;
    fonts_load();
    shaders_in_use = gl_caps.has_fragment_shader && gl_caps.has_vertex_shader && shaders_init();
    scene_doors_install();
    dInitODE2(0);
    physics_world = dWorldCreate();
    dWorldSetGravity(physics_world, 0, -32, 0);
    contact_group = dJointGroupCreate(0);
    current_terrain = &terrain_instance;
    track_list = {TRACK_FOLDERS, TRACK_NAMES, 1, 0};
    return true;
  }();
  return ready;
}

// A race of n riders (the player and robots) on the grid; false when the track did not load.
bool start_race(int n) {
  int32_t kinds[MAX_RIDERS] = {};
  kinds[0] = n > 0 ? SLOT_LOCAL : SLOT_FROM_DEMO;
  for (int s = 1; s < n; ++s) kinds[s] = SLOT_ROBOT;
  if (n == 0) kinds[0] = SLOT_ROBOT;  // race start puts a robot in an all-empty race: taken out below
  race_start(kinds, 0, 0, 0, 3, 0);
  if (!current_track_name) return false;
  if (n == 0) {
    bike_free(rider_slots[0]);
    rider_slots[0] = nullptr;
  }
  return true;
}

// From behind the middle of the first 20 start gates (where the riders stand), looking along the grid.
void grid_camera(float eye[3], float rotation[9]) {
  vec3 centre = {0, 0, 0}, ahead = {0, 0, 0};
  int count = 0;
  for (int32_t s = 0; s < 20 && s < start_slot_count; ++s, ++count)
    centre = centre + vec3{start_slots[s].x, 0, start_slots[s].z};
  centre = centre * (1.0f / float(count > 0 ? count : 1));
  centre.y = terrain_height_at(current_terrain, centre.x, centre.z);
  float heading = count > 0 ? start_slots[0].heading : 0.0f;
  ahead = {-std::sin(heading), 0, -std::cos(heading)};
  vec3 e = centre - ahead * 38.0f + vec3{0, 14, 0};
  vec3 f = vec3_normalize(centre + ahead * 12.0f - e);
  vec3 right = vec3_normalize(vec3_cross(f, {0, 1, 0})), up = vec3_cross(right, f);
  const vec3 columns[3] = {right, up, -f};
  for (int c = 0; c < 3; ++c) rotation[c] = columns[c].x, rotation[3 + c] = columns[c].y, rotation[6 + c] = columns[c].z;
  eye[0] = e.x, eye[1] = e.y, eye[2] = e.z;
}

void frame_loop(benchmark::State& state) {
  float eye[3], rotation[9];
  grid_camera(eye, rotation);
  for (int warm = 0; warm < 3; ++warm) scene_draw(eye, rotation, 75, NO_SLOT);  // ground blocks drawn first
  glFinish();
  for (auto _ : state) {
    scene_draw(eye, rotation, 75, NO_SLOT);
    glFinish();
  }
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["triangles"] = render_stats.model_triangles;
}

void BM_scene_frame(benchmark::State& state) {
  if (!setup() || !start_race(int(state.range(0)))) {
    state.SkipWithError("no display or no stock track");
    return;
  }
  frame_loop(state);
  state.SetLabel(shaders_in_use ? "programs" : "fixed function");
}
BENCHMARK(BM_scene_frame)->Arg(0)->Arg(1)->Arg(20)->Arg(160)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same 20 riders all drawn at full detail, as if every one stood next to the camera.
void BM_scene_frame_full_detail(benchmark::State& state) {
  if (!setup() || !start_race(int(state.range(0)))) {
    state.SkipWithError("no display or no stock track");
    return;
  }
  const float saved = lod_scale;
  lod_scale = 0;
  frame_loop(state);
  lod_scale = saved;
}
BENCHMARK(BM_scene_frame_full_detail)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peer: the same camera with only the sky and the ground.
void no_rider(bike_record*, int32_t, const float*) {}
void no_riders(bike_record* const*, const int32_t*, int32_t, const float*) {}
void no_statues(const float*) {}
void no_billboards(const float*, const float*, int32_t) {}
void no_flares(const float*, const float*) {}

void BM_terrain_only_frame(benchmark::State& state) {
  if (!setup() || !start_race(0)) {
    state.SkipWithError("no display or no stock track");
    return;
  }
  const scene_passes_record saved = scene_passes;
  scene_passes.bike = no_rider, scene_passes.riders = no_riders, scene_passes.statues = no_statues;
  scene_passes.billboards = no_billboards, scene_passes.flares = no_flares;
  frame_loop(state);
  scene_passes = saved;
}
BENCHMARK(BM_terrain_only_frame)->Unit(benchmark::kMillisecond)->UseRealTime();

// The calling thread's processor time in ms.
double thread_cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

double median_of(std::vector<double>& v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// What 20 riders cost beside the terrain-only frame, the frames taken in turn so that the machine's load weighs on
// each alike: the terrain only, then the statues, the billboards and the flares added one by one (the whole frame
// without its riders, as a race of no riders draws it), then the riders. The counters give the medians in ms of the
// terrain-only frame, of the frame without riders and of the whole frame, what each addition costs, and
// riders_per_terrain: what the riders add, over the terrain-only frame (the goal: at most 0.5). Statues, billboards
// and flares are there with or without riders, so the riders' cost is taken over the frame without them.
void BM_riders_beside_terrain(benchmark::State& state) {
  if (!setup() || !start_race(20)) {
    state.SkipWithError("no display or no stock track");
    return;
  }
  const scene_passes_record all = scene_passes;
  scene_passes_record kinds[5] = {all, all, all, all, all};
  for (int k = 0; k < 4; ++k) kinds[k].riders = no_riders, kinds[k].bike = no_rider;
  for (int k = 0; k < 3; ++k) kinds[k].flares = no_flares;
  for (int k = 0; k < 2; ++k) kinds[k].billboards = no_billboards;
  kinds[0].statues = no_statues;
  float eye[3], rotation[9];
  grid_camera(eye, rotation);
  for (int warm = 0; warm < 3; ++warm) scene_draw(eye, rotation, 75, NO_SLOT);
  glFinish();
  std::vector<double> ms[5], cpu_ms[5];
  for (auto _ : state)
    for (int k = 0; k < 5; ++k) {
      scene_passes = kinds[k];
      const auto start = std::chrono::steady_clock::now();
      const double cpu_start = thread_cpu_ms();
      scene_draw(eye, rotation, 75, NO_SLOT);
      glFinish();
      cpu_ms[k].push_back(thread_cpu_ms() - cpu_start);
      ms[k].push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
  scene_passes = all;
  double median[5];
  for (int k = 0; k < 5; ++k) median[k] = median_of(ms[k]);
  state.counters["terrain_ms"] = median[0];
  state.counters["statues_ms"] = median[1] - median[0];
  state.counters["billboards_ms"] = median[2] - median[1];
  state.counters["flares_ms"] = median[3] - median[2];
  state.counters["no_riders_ms"] = median[3];
  state.counters["frame_ms"] = median[4];
  state.counters["riders_ms"] = median[4] - median[3];
  state.counters["riders_per_terrain"] = median[0] > 0 ? (median[4] - median[3]) / median[0] : 0;
  // The drawing thread's own processor time for the riders (the driver sets up and bins their triangles there),
  // steadier than the wall clock on a loaded machine.
  state.counters["riders_cpu_ms"] = median_of(cpu_ms[4]) - median_of(cpu_ms[3]);
}
// Some 15 rounds of five frames: enough for steady medians, short enough for the smoke run.
BENCHMARK(BM_riders_beside_terrain)->MinTime(2.0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
