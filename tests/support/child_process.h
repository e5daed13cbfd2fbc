// Runs a piece of a test in a forked child, for state that a process sets up only once (the log, the options).
#pragma once
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/quav_log.h"
#include "platform/quav_options.h"

// Runs fn in a child process, with the log and the options as at process start, and returns its exit
// status (fn's return value), or -1 when it did not exit.
template <typename Fn> int run_in_child(Fn fn) {
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    quav_log_reset();
    quav_options_reload();
    int status = fn();
    std::fflush(nullptr);
    _exit(status);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

inline std::string read_whole_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A fresh scratch folder below the build's test folder (or /tmp).
inline std::string scratch_dir(const std::string& name) {
  const char* base = std::getenv("TARVEX_TEST_TMP");
  std::string dir = std::string(base && *base ? base : "/tmp") + "/" + name + "." + std::to_string(getpid());
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  std::filesystem::create_directories(dir, ec);
  return dir;
}

// Runs the build's tool tools/<name> with args in a child, its standard error discarded; returns its exit status.
inline int run_build_tool(const char* name, const std::vector<std::string>& args) {
  return run_in_child([&] {
    std::string tool = std::string(TARVEX_BINARY_DIR) + "/tools/" + name;
    std::vector<char*> argv{tool.data()};
    std::vector<std::string> copies(args);
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (!std::freopen("/dev/null", "w", stderr)) return 126;
    execv(tool.c_str(), argv.data());
    return 127;
  });
}
