// The requests to end the run that arrive from outside the window: terminate and interrupt signals.
#include "platform/quav_signals.h"

#include "platform/host/host_signals.h"

void quav_signals_watch(volatile int* flag) { host_signals_watch(flag); }
