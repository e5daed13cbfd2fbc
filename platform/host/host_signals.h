// The process signals the game answers: the requests to end (terminate, interrupt) and a closed output pipe.
#pragma once

// From now on a terminate or interrupt request sets *flag to 1 (the program then ends in its own order), and a
// write to a closed pipe fails with an error instead of ending the process.
void host_signals_watch(volatile int* flag);
