// libFuzzer target: the track's timing-gate, statue, billboard, flagger and camera readers over arbitrary bytes.
#include "fuzz/track_files_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return fuzz_track_files(data, size); }
