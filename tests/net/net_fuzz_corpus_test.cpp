// Every seed of the received-datagram fuzz corpus through the client's receive path, so the normal and sanitizer
// runs replay them.
#include <gtest/gtest.h>

#include "fuzz/net_datagram_harness.h"
#include "support/fuzz_corpus.h"

TEST(NetDatagramFuzzCorpus, EverySeedRunsThroughTheClient) {
  replay_fuzz_corpus("net_datagram", fuzz_net_datagrams);
  EXPECT_EQ(net_client.socket, -1);  // the client is offline again
}
