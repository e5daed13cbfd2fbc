// Helpers of the audio tests: a fresh process per driver test (log, options, current driver and SDL are per process),
// options set from the test, and the log read back without its time stamps.
#pragma once
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/quav_options.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

// The log file the current child writes, removed when the child ends; empty when it logs nowhere.
inline std::string& scratch_log_path() {
  static std::string path;
  return path;
}

// Runs body in a forked child; its failures are printed there and fail the test here.
template <typename Body> void run_isolated(Body body) {
  std::fflush(stdout);
  std::fflush(stderr);
  pid_t pid = fork();
  if (pid == 0) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);  // no sound card is needed or touched
    body();
    if (!scratch_log_path().empty()) std::remove(scratch_log_path().c_str());
#if defined(__SANITIZE_ADDRESS__)
    if (__lsan_do_recoverable_leak_check()) ADD_FAILURE() << "the isolated test body leaked";
#endif
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the isolated test body failed (see above)";
}

inline void set_audio_options(const char* text) {
  setenv("QUAV_OPTIONS", text, 1);
  quav_options_reload();
}

// Names the log of this (child) process; call before anything logs.
inline std::string log_to_scratch(const char* name) {
  const char* base = std::getenv("TARVEX_TEST_TMP");
  std::string path = std::string(base && *base ? base : "/tmp") + "/" + name + "." + std::to_string(getpid()) + ".log";
  setenv("QUAV_LOGFILE", path.c_str(), 1);
  scratch_log_path() = path;
  return path;
}

// The log's lines with their "[h:mm:ss.cc] " stamps removed.
inline std::string log_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  std::string lines, line;
  std::istringstream in_lines(text.str());
  while (std::getline(in_lines, line)) {
    size_t stamp_end = line.size() > 0 && line[0] == '[' ? line.find("] ") : std::string::npos;
    lines += (stamp_end == std::string::npos ? line : line.substr(stamp_end + 2)) + "\n";
  }
  return lines;
}
