// One scene frame of "rabbithill" at 1280x720 with 0, 1, 20 and 160 riders on the start grid, beside the
// terrain-only frame (sky and ground) from the same camera: 20 riders are to add at most half the terrain-only
// frame's cost. Mesa's renderer under Xvfb is a software one.
#include <GL/gl.h>
#include <benchmark/benchmark.h>
#include <ode/ode.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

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

}  // namespace

BENCHMARK_MAIN();
