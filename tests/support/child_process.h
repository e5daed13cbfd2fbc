// Runs a piece of a test in a forked child, for state that a process sets up only once (the log, the options).
#pragma once
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// Runs fn in a child process and returns its exit status (fn's return value), or -1 when it did not exit.
template <typename Fn> int run_in_child(Fn fn) {
  pid_t pid = fork();
  if (pid == 0) _exit(fn());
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
