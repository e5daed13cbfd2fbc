// Loading the stock track "rabbithill" from a cold start to its first drawn frame, beside reading the same folder's
// bytes with plain stdio.
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_track_load.h"
#include "base/array.h"
#include "base/data_folders.h"
#include "base/file_index.h"
#include "base/math_constants.h"
#include "base/stream.h"
#include "graphics/gl_probe.h"
#include "platform/quav_gl_window.h"
#include "shell/shell_services.h"
#include "terrain/ground_synth.h"
#include "tests/support/view_matrix.h"
#include "terrain/terrain.h"
#include "terrain/terrain_draw.h"
#include "terrain/terrain_files.h"
#include "terrain/terrain_height.h"
#include "track/statue_draw.h"
#include "track/track_load.h"

namespace {

constexpr int FRAME_WIDTH = 1280, FRAME_HEIGHT = 720;

// The data folder: ZV_HOME, else the build's stock data.
std::string data_folder() {
  const char* home = std::getenv("ZV_HOME");
  std::string folder = home && home[0] ? home : std::string(TARVEX_BINARY_DIR) + "/data";
  setenv("ZV_HOME", folder.c_str(), 1);
  return folder;
}

// The window, without a frame open: the load draws its own loading frame.
quav_window* window() {
  static quav_window* w = nullptr;
  static bool tried = false;
  if (!tried) {
    tried = true;
    w = quav_gl_window_create("Tarvex track benchmark", FRAME_WIDTH, FRAME_HEIGHT, 24, 0, 24, 0, 0);
    if (w && quav_frame_begin(w)) {
      gl_probe();
      quav_frame_end(w);
      frame_width = FRAME_WIDTH, frame_height = FRAME_HEIGHT;
    } else {
      w = nullptr;
    }
  }
  return w;
}

bool ready(benchmark::State& state) {
  std::string folder = data_folder();
  if (!std::filesystem::exists(folder + "/rabbithill") && !std::filesystem::exists(folder + "/zzzz.saf")) {
    state.SkipWithError("the data folder holds no rabbithill");
    return false;
  }
  if (!window()) {
    state.SkipWithError("no window (run under xvfb-run)");
    return false;
  }
  return true;
}

// Looks from eye at target with the given field of view.
void look_at(const float eye[3], const float target[3], float fov_degrees) {
  float m[16];
  view_matrix_at(eye, target, m);
  double h = 0.25 * std::tan(fov_degrees * PI / 360.0);
  glViewport(0, 0, FRAME_WIDTH, FRAME_HEIGHT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glFrustum(-h, h, -h * FRAME_HEIGHT / FRAME_WIDTH, h * FRAME_HEIGHT / FRAME_WIDTH, 0.25, 5000.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixf(m);
}

// The first frame of the loaded track: ground and statues from above one end, looking across.
void draw_first_frame() {
  quav_frame_surface* surface = quav_frame_begin(main_window);
  if (!surface) return;
  terrain_record* t = current_terrain;
  float s = t->terrain_size;
  float eye[3] = {s * 0.1f, 0.0f, s * 0.1f}, target[3] = {s * 0.5f, 0.0f, s * 0.5f};
  eye[1] = terrain_height_at(t, eye[0], eye[2]) + 40.0f;
  target[1] = terrain_height_at(t, target[0], target[2]);
  for (int i = 0; i < 3; ++i) {
    t->view_position[i] = eye[i];
    t->view_direction[i] = target[i] - eye[i];
  }
  ground_texture_update(t);
  look_at(eye, target, 90.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  terrain_draw(t);
  statues_draw(eye);
  glFinish();
  quav_frame_end(main_window);
}

// Cold start: a fresh file index, no textures or models of the track in the caches. Timed: building the index,
// the track load with its loading frame, and the first drawn frame.
void BM_track_load_to_first_frame(benchmark::State& state) {
  if (!ready(state)) return;
  main_window = window();
  current_terrain = &terrain_instance;
  for (auto _ : state) {
    state.PauseTiming();
    bench_caches_cold();
    state.ResumeTiming();
    if (!bench_track_load("rabbithill")) {
      state.SkipWithError("rabbithill did not load");
      return;
    }
    draw_first_frame();
    state.PauseTiming();
    track_unload();
    state.ResumeTiming();
  }
  state.SetLabel("rabbithill");
}
BENCHMARK(BM_track_load_to_first_frame)->Unit(benchmark::kMillisecond)->Iterations(10);

// The peer: every byte of the track's files read with fread, loose or from their archive, nothing made of them.
void BM_read_track_folder(benchmark::State& state) {
  if (!ready(state)) return;
  search_dirs_forget();
  file_index_forget();
  file_index_build();
  struct piece {
    std::string path;
    int64_t offset;
    int32_t size;
  };
  std::vector<piece> pieces;
  for (int32_t i = 0; i < file_index.count; ++i) {
    const file_index_entry* e = file_index_at(i);
    if (std::strncmp(e->name, "rabbithill/", 11) == 0) pieces.push_back({e->path, e->offset, e->size});
  }
  std::vector<char> buffer(1 << 16);
  int64_t bytes = 0;
  for (auto _ : state) {
    for (const piece& p : pieces) {
      FILE* f = std::fopen(p.path.c_str(), "rb");
      if (!f) continue;
      std::fseek(f, long(p.offset), SEEK_SET);
      int64_t left = p.size;
      while (left > 0) {
        size_t n = std::fread(buffer.data(), 1, size_t(std::min<int64_t>(left, int64_t(buffer.size()))), f);
        if (n == 0) break;
        left -= int64_t(n);
        bytes += int64_t(n);
      }
      std::fclose(f);
    }
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(bytes);
  state.counters["files"] = double(pieces.size());
}
BENCHMARK(BM_read_track_folder)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
