// Helpers shared by the benchmark programs: a main that runs them inside a scratch data folder.
#pragma once
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

// Runs the registered benchmarks with a fresh folder below $TMPDIR (else /tmp) named "tarvex-<name>-bench.<n>" as
// the data folder (ZV_HOME) and its "user" folder as XDG_DATA_HOME. *folder holds its path while prepare writes the
// files and the benchmarks run; the folder is removed afterwards.
inline int bench_main_in_scratch_folder(int argc, char** argv, const char* name, std::string* folder,
                                        void (*prepare)()) {
  const char* tmp = std::getenv("TMPDIR");
  *folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/tarvex-" + name + "-bench." +
            std::to_string(std::random_device{}());
  std::filesystem::create_directories(*folder);
  setenv("ZV_HOME", folder->c_str(), 1);
  setenv("XDG_DATA_HOME", (*folder + "/user").c_str(), 1);
  prepare();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  std::filesystem::remove_all(*folder, ec);
  return 0;
}
