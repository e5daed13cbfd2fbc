// Start-up of the game to its first drawn race frame on "rabbithill" from a cold file index, beside the track load
// alone to its first frame from the same cold start.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "bench_track_load.h"
#include "platform/quav_gl_window.h"
#include "shell/frame_loop.h"
#include "shell/game_run.h"
#include "shell/run_options.h"
#include "shell/shell_doors.h"
#include "shell/shell_services.h"
#include "terrain/terrain.h"
#include "terrain/terrain_files.h"
#include "track/track_load.h"

namespace {

void BM_startup_to_first_race_frame(benchmark::State& state) {
  char program[] = "tarvex", track[] = "--track", name[] = "rabbithill", nosound[] = "--nosound";
  char* argv[] = {program, track, name, nosound, nullptr};
  for (auto _ : state) {
    state.PauseTiming();
    bench_caches_cold();
    run_options_reset();
    quit_flag = 0;
    state.ResumeTiming();
    int exit_code = 0;
    if (!game_startup(4, argv, &exit_code) || !game_run.first_frame_ok) {
      state.SkipWithError("the game did not start (run under xvfb-run)");
      return;
    }
    current_menu_screen = -1;
    frame_loop_begin();
    frame_loop_pass();  // the first drawn frame of the race
    state.PauseTiming();
    if (!current_track_name) state.SkipWithError("no race started on rabbithill");
    game_shutdown();
    state.ResumeTiming();
  }
  state.SetLabel("rabbithill");
}
BENCHMARK(BM_startup_to_first_race_frame)->Unit(benchmark::kMillisecond)->Iterations(3);

// The peer: only the track, loaded into a window made once, with one frame drawn after it.
void BM_track_load_to_first_frame(benchmark::State& state) {
  quav_window* window = quav_gl_window_create("Tarvex start-up benchmark", 640, 480, 24, 0, 16, 0, 0);
  if (!window) {
    state.SkipWithError("no window (run under xvfb-run)");
    return;
  }
  main_window = window;
  current_terrain = &terrain_instance;
  for (auto _ : state) {
    state.PauseTiming();
    bench_caches_cold();
    state.ResumeTiming();
    if (!bench_track_load("rabbithill")) {
      state.SkipWithError("rabbithill did not load");
      break;
    }
    if (quav_frame_begin(window)) quav_frame_end(window);
    state.PauseTiming();
    track_unload();
    state.ResumeTiming();
  }
  quav_gl_window_destroy(window);
  main_window = nullptr;
}
BENCHMARK(BM_track_load_to_first_frame)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  std::string user = std::filesystem::temp_directory_path() / ("tarvex-startup-bench." + std::to_string(getpid()));
  std::filesystem::create_directories(user);
  setenv("XDG_DATA_HOME", user.c_str(), 1);
  setenv("ZV_HOME", (std::string(TARVEX_BINARY_DIR) + "/data").c_str(), 1);
  setenv("QUAV_OPTIONS", "[messagebox:no]", 0);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  std::filesystem::remove_all(user, ec);
  return 0;
}
