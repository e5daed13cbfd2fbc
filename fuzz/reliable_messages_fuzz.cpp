// libFuzzer target: datagrams from a server through the client's reliable messages.
#include <cstdlib>

#include "fuzz/reliable_messages_harness.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("QUAV_OPTIONS", "[messagebox:no]", 0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return fuzz_reliable_messages(data, size); }
