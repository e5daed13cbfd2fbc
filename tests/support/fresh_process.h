// Runs one test of this test program again in a fresh process, for state a process sets up only once and
// that forking a process with a display connection cannot give (the log file, aliases, the video system).
#pragma once
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

// Runs the test named suite.name (a DISABLED_ one too) with extra "NAME=value" entries in its environment.
// Returns its exit status (0 when the test passed), or -1 when it did not exit.
inline int run_test_in_fresh_process(const std::string& test, const std::vector<std::string>& extra_env) {
  std::vector<std::string> env_text(extra_env);
  for (char** e = environ; *e; ++e) env_text.emplace_back(*e);  // later duplicates lose to the extras
  std::vector<char*> envp;
  for (std::string& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string filter = "--gtest_filter=" + test;
  std::string self = "test";
  std::string disabled = "--gtest_also_run_disabled_tests";
  char* argv[] = {self.data(), filter.data(), disabled.data(), nullptr};
  pid_t pid = fork();
  if (pid == 0) {
    execve("/proc/self/exe", argv, envp.data());
    _exit(127);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}
