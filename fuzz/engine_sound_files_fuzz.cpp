// libFuzzer target: the "SOUNDTABLE" and ".braap" readers over arbitrary bytes, with two sample files at hand.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/engine_sound_files_harness.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // A data folder holding "a.s16" and "b.s16", which the seeds name.
  const char* tmp = std::getenv("TMPDIR");
  std::filesystem::path dir = std::filesystem::path(tmp && *tmp ? tmp : "/tmp") / "tarvex-fuzz-engine-sound";
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "a.s16", std::ios::binary) << std::string("\x00\x40\x00\xc0\x10\x00\xff\x7f", 8);
  std::ofstream(dir / "b.s16", std::ios::binary) << std::string("\x64\x00\x9c\xff", 4);
  std::string home = dir.string() + "/";
  setenv("ZV_HOME", home.c_str(), 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz_engine_sound_files(data, size);
}
