// The UDP socket layer: names with and without ports, the port limits, loopback send and receive, the empty
// receive without an error name, the too-long datagram refused, and the error names.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "net/udp_socket.h"

namespace {

int port_of(const udp_address& a) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(&a.port_be);
  return p[0] << 8 | p[1];
}

TEST(UdpResolve, PortsAfterTheLastColonOrTheDefault) {
  struct named {
    const char* name;
    int ok;
    int port;
  } cases[] = {
      {"127.0.0.1:8080", 1, 8080}, {"127.0.0.1", 1, 19800}, {"localhost", 1, 19800},
      {"127.0.0.1:abc", 0, 0},     // letters are no port: the whole text is the host, which is not found
      {"a:b:127.0.0.1:9", 0, 0},   // the port after the last colon, the host before it
      {"127.0.0.1:65535", 1, 65535}, {"127.0.0.1:1", 1, 1},
      {"127.0.0.1:0", 0, 0}, {"127.0.0.1:65536", 0, 0}, {"127.0.0.1:-5", 0, 0}, {"127.0.0.1:99999999999", 0, 0},
  };
  for (const named& c : cases) {
    udp_address a;
    std::memset(&a, 0xee, sizeof a);
    EXPECT_EQ(udp_resolve(&a, c.name, 19800), c.ok) << c.name;
    EXPECT_EQ(a.length, 16) << c.name;
    if (!c.ok) continue;
    EXPECT_EQ(a.family, 2);
    EXPECT_EQ(port_of(a), c.port) << c.name;
    const uint8_t* ip = reinterpret_cast<const uint8_t*>(&a.address_be);
    EXPECT_EQ(ip[0], 127) << c.name;
    for (uint8_t z : a.zero) EXPECT_EQ(z, 0);
  }
  udp_address two;
  EXPECT_EQ(udp_resolve(&two, "127.0.0.1:1:7000", 19800), 0);  // the host "127.0.0.1:1" does not exist
  EXPECT_EQ(udp_library_started, 1);
}

TEST(UdpSocket, LoopbackDatagramsAndTheEmptyReceive) {
  const int32_t server = udp_open(), client = udp_open();
  ASSERT_GE(server, 0);
  ASSERT_GE(client, 0);
  const int32_t port = udp_bind_loopback(server, 0);
  ASSERT_GT(port, 0);
  udp_address to;
  ASSERT_EQ(udp_resolve(&to, ("127.0.0.1:" + std::to_string(port)).c_str(), 1), 1);

  uint8_t buffer[64];
  udp_address from;
  EXPECT_EQ(udp_receive(server, buffer, sizeof buffer, &from), -1);  // nothing waits: no error name
  EXPECT_EQ(udp_last_error_name, nullptr);

  EXPECT_EQ(udp_send(client, "hello", 5, to), 5);
  int32_t n = -1;
  for (int i = 0; i < 1000 && n < 0; ++i) n = udp_receive(server, buffer, sizeof buffer, &from);
  ASSERT_EQ(n, 5);
  EXPECT_EQ(std::memcmp(buffer, "hello", 5), 0);
  EXPECT_EQ(from.length, 16);
  EXPECT_FALSE(udp_same_address(from, to));  // the sender is the client's own port

  // Answered to the sender; then a datagram longer than the buffer is an error, never a cut datagram.
  EXPECT_EQ(udp_send(server, "back", 4, from), 4);
  n = -1;
  for (int i = 0; i < 1000 && n < 0; ++i) n = udp_receive(client, buffer, sizeof buffer, nullptr);
  EXPECT_EQ(n, 4);
  std::vector<uint8_t> big(100, 7);
  EXPECT_EQ(udp_send(client, big.data(), int32_t(big.size()), to), 100);
  n = -1;
  for (int i = 0; i < 1000 && n < 0 && !udp_last_error_name; ++i) n = udp_receive(server, buffer, sizeof buffer, &from);
  EXPECT_EQ(n, -1);
  ASSERT_NE(udp_last_error_name, nullptr);
  EXPECT_STREQ(udp_last_error_name, "WSAEMSGSIZE");
  EXPECT_EQ(udp_receive(server, buffer, sizeof buffer, &from), -1);  // the long datagram is gone whole
  EXPECT_EQ(udp_last_error_name, nullptr);

  udp_close(server);
  udp_close(client);
  EXPECT_EQ(udp_send(client, "x", 1, to), -1);  // a closed socket names its error
  EXPECT_STREQ(udp_last_error_name, "WSAEBADF");
  udp_cleanup_now();
  EXPECT_EQ(udp_library_started, 0);
}

TEST(UdpErrorNames, NamedNumberedAndSilentCodes) {
  EXPECT_EQ(udp_error_name_of(10035), nullptr);  // would block: an empty receive shows nothing
  EXPECT_EQ(udp_error_name_of(10004), nullptr);
  EXPECT_STREQ(udp_error_name_of(10054), "WSAECONNRESET");
  EXPECT_STREQ(udp_error_name_of(11001), "WSAHOST_NOT_FOUND");
  EXPECT_STREQ(udp_error_name_of(11031), "WSA_QOS_RESERVED_PETYPE");
  EXPECT_STREQ(udp_error_name_of(6), "WSA_INVALID_HANDLE");
  EXPECT_STREQ(udp_error_name_of(10090), "10090");
  EXPECT_STREQ(udp_error_name_of(12), "12");
}

}  // namespace
