// libFuzzer target: the datagrams a race server sends the multiplayer client.
#include "fuzz/net_datagram_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return fuzz_net_datagrams(data, size); }
