// The requests to end the run that arrive from outside the window: terminate and interrupt signals.
#pragma once

// A terminate or interrupt request sets *flag (a quit flag the frame loop checks); writes to a closed standard
// output fail instead of ending the process.
void quav_signals_watch(volatile int* flag);
