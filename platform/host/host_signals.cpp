// The process signals the game answers: the requests to end (terminate, interrupt) and a closed output pipe.
#include "platform/host/host_signals.h"

#include <signal.h>

namespace {
volatile int* watched_flag = nullptr;
void on_end_request(int) {
  if (watched_flag) *watched_flag = 1;
}
}  // namespace

void host_signals_watch(volatile int* flag) {
  watched_flag = flag;
  struct sigaction a = {};
  a.sa_handler = on_end_request;
  sigemptyset(&a.sa_mask);
  sigaction(SIGTERM, &a, nullptr);
  sigaction(SIGINT, &a, nullptr);
  signal(SIGPIPE, SIG_IGN);
}
