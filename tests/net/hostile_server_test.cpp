// The client against the race server turned hostile: short, long, repeated, reordered and malformed datagrams,
// an impossible start gate, huge slots and counts, names with control characters, escapes and paths, and a
// server that falls silent. Nothing crashes or grows without bound, no outside name reaches a file path, and the
// client can still disconnect and connect again.
#include <random>

#include "net/rider_info.h"
#include "net_fixture.h"

namespace {

// Every server type at every length up to 70 bytes, in every state the client can be in, straight into the
// dispatch: a field past a datagram's end is never read from older bytes (the sanitizer build watches).
TEST_F(NetClient, ShortAndMalformedDatagramsInEveryState) {
  std::mt19937 random(7);
  const uint8_t states[] = {NET_CONTACTING, NET_SEND_INFO, NET_TRACK_ACK, NET_BIKE_ACK,
                            NET_READY,      NET_RACING,    NET_RESTART_ACK, NET_DISCONNECTING};
  for (uint8_t state : states)
    for (int type = 0; type < 20; ++type)
      for (int32_t length = 1; length <= 70; ++length) {
        net_client_reset_now();
        net_client.own_slot = 2;
        net_session.race_id = 0x01010101;  // what random bytes of 1 give
        net_session.state = state;
        std::vector<uint8_t> d(static_cast<size_t>(length));
        for (uint8_t& b : d) b = uint8_t(random() % 3 == 0 ? 1 : random());
        d[0] = uint8_t(type);
        net_client_dispatch(d.data(), length);
        EXPECT_LE(net_client.own_start_gate, 160);
        EXPECT_LE(net_client.own_slot, 160);
        EXPECT_LE(net_session.last_rider_slot, 160);
      }
  net_client_dispatch(nullptr, 0);
  const uint8_t one = SPKT_ACCEPT;
  net_client_dispatch(&one, 2000);  // a length beyond the receive buffer is refused
}

TEST_F(NetClient, RepeatedAndReversedAnswersStillConnect) {
  server.hostility.duplicate = true;
  server.hostility.reverse = true;
  server.riders.push_back({4, "kx125\n1\nPad", 0, {}});
  connect();
  ASSERT_TRUE(run_until(NET_READY));
  EXPECT_EQ(recorded_start.calls, 1);
}

TEST_F(NetClient, CutAnswersAreRefusedNotMisread) {
  server.hostility.cut_to = 12;  // every answer one byte short of its first three words
  connect();
  run(300);
  EXPECT_EQ(net_session.state, NET_CONTACTING);  // the accept was too short to be one
  EXPECT_EQ(net_client.own_slot, NET_NO_SLOT);
}

TEST_F(NetClient, LongDatagramsAreDroppedWholeAndTheRestGoesOn) {
  connect();
  ASSERT_TRUE(run_until(NET_SEND_INFO));
  std::vector<uint8_t> long_track = test_datagram(SPKT_TRACK, {1, 0, 3, 10, 0, 0, 0, 0, 0});
  long_track.resize(3000, 'a');
  test_server_send(&server, 0, long_track);
  test_server_send(&server, 0, long_track);
  ASSERT_TRUE(run_until(NET_READY));
  EXPECT_TRUE(messages.saw("WSAEMSGSIZE"));
  EXPECT_STREQ(net_client.track, "rabbithill");
}

TEST_F(NetClient, StartGateAbove160IsRefused) {
  server.hostility.start_gate = 161;
  connect();
  run(400);
  EXPECT_EQ(recorded_start.calls, 0);
  EXPECT_EQ(net_client.own_start_gate, 160);
  server.hostility.start_gate = 160;  // 160 is a spectator's place
  run(200);
  EXPECT_EQ(recorded_start.calls, 1);
  EXPECT_EQ(net_client.own_start_gate, 160);
}

TEST_F(NetClient, HugeSlotsCountsAndTicks) {
  connect();
  ASSERT_TRUE(run_until(NET_READY));
  const uint32_t race = server.race_id;
  // An accept, a rider info and a restart with slots and ids at 2^31 and beyond.
  test_server_send(&server, 0, test_datagram(SPKT_RIDER_INFO, {race, 0x80000000u}, "kx125"));
  test_server_send(&server, 0, test_datagram(SPKT_ACCEPT, {0x80000000u, 1, 6}));
  // A state packet claiming 2^32 - 1 records but holding one: the rest is too small, nothing hangs.
  std::vector<uint8_t> states = test_datagram(SPKT_STATES, {race, 6000, 0, 0xffffffffu});
  states.insert(states.end(), {0xff, 0xff, 0, 0, 1, 0, 0, 0});  // slot 65535
  states.resize(states.size() + 39, 3);
  test_server_send(&server, 0, states);
  // A record whose tick is above 2^31.
  std::vector<uint8_t> late = test_datagram(SPKT_STATES, {race, 6001, 0, 1});
  late.insert(late.end(), {1, 0, 0, 0, 0, 0, 0, 0x90});
  late.resize(late.size() + 39, 3);
  bike_record* dummy = reinterpret_cast<bike_record*>(&server);
  rider_slots[1] = dummy;
  net_client.own_start_gate = 160;
  test_server_send(&server, 0, late);
  run(2);
  rider_slots[1] = nullptr;
  EXPECT_TRUE(messages.saw("State packet too small"));
  EXPECT_EQ(newest_state_tick[1], 0);
  EXPECT_EQ(net_client.own_slot, 0);
  EXPECT_EQ(net_client.slot_kinds[0], 1);
  EXPECT_EQ(net_session.state, NET_RACING);
}

TEST_F(NetClient, NamesAreCutAndCleanedAndPathsNeverKept) {
  const std::string evil =
      "kx\x1b[31m125|../../etc/passwd|@../up|/abs/path|@rider_head-blue\n9\x07" "99\nEvil\x1b]0;title\x07Name"
      "0123456789012345678901234567890123456789012345678901234567890123456789";
  net_parse_rider_info(7, evil.c_str(), int32_t(evil.size()));
  const rider_description& d = net_client.riders[7];
  EXPECT_STREQ(d.bike, "kx125") << "a whole escape sequence dropped";
  EXPECT_EQ(d.gear, nullptr);
  EXPECT_EQ(d.skin, nullptr);
  EXPECT_EQ(d.wheels, nullptr);
  EXPECT_STREQ(d.helmet, "@rider_head-blue");
  EXPECT_STREQ(d.number, "999");
  ASSERT_NE(net_client.riders[7].name, nullptr);
  EXPECT_EQ(std::string(net_client.riders[7].name).find('\x1b'), std::string::npos);
  EXPECT_LE(std::strlen(net_client.riders[7].name), 63u);
  EXPECT_EQ(std::string(net_client.riders[7].name).rfind("Evil0;titleName0123", 0), 0u) << net_client.riders[7].name;
  for (const char* bad : {"@/etc/passwd", "@a\\b", "@c:/x", "@..", "@"}) {
    const std::string text = std::string("kx|") + bad;
    net_parse_rider_info(8, text.c_str(), int32_t(text.size()));
    EXPECT_EQ(net_client.riders[8].gear, nullptr) << bad;
  }
  // The short form leaves the graphics as they were.
  net_parse_rider_info(7, "rm250\n5\nShort", 13);
  EXPECT_STREQ(net_client.riders[7].bike, "rm250");
  EXPECT_STREQ(net_client.riders[7].helmet, "@rider_head-blue");
  EXPECT_STREQ(net_client.riders[7].name, "Short");

  // A track folder with a path and escapes is looked up, not opened, and shown without its escapes.
  server.track = "../../\x1b[2Jetc";
  connect();
  run(200);
  EXPECT_TRUE(messages.saw("Can't find track '../../[2Jetc'"));
  EXPECT_EQ(recorded_start.calls, 0);
  // An error text with escapes is shown cleaned, and the client takes its leave.
  net_client_reset_now();
  server.clients.clear();
  server.track = "rabbithill";
  connect();
  ASSERT_TRUE(run_until(NET_READY));
  test_server_send(&server, 0, test_datagram(SPKT_ERROR, {}, "Kicked\x1b[0m\x01"));
  run(1);
  EXPECT_TRUE(messages.saw("Kicked[0m"));
  EXPECT_EQ(net_session.state, NET_DISCONNECTING);
}

TEST_F(NetClient, AServerThatFallsSilentLeavesTheClientUsable) {
  connect();
  ASSERT_TRUE(run_until(NET_READY));
  test_server_step(&server, 1);
  run(2);
  ASSERT_EQ(net_session.state, NET_RACING);
  server.hostility.silent = true;
  run(128 * 4);
  EXPECT_EQ(net_session.state, NET_RACING);  // no time-out while racing
  net_session.state = NET_DISCONNECTING;      // Disconnect
  run(128 * 6);
  EXPECT_EQ(net_client.socket, -1);
  server.hostility.silent = false;
  server.clients.clear();
  connect();
  EXPECT_TRUE(run_until(NET_READY));
}

TEST_F(NetClient, DatagramsFromAnotherSenderAreIgnored) {
  connect();
  run(1);
  test_server other;
  ASSERT_TRUE(test_server_open(&other));
  // The other socket answers the client's address with an accept of its own.
  udp_address client_address = server.clients.at(0).address;
  const std::vector<uint8_t> accept = test_datagram(SPKT_ACCEPT, {9, 9, 6});
  udp_send(other.socket, accept.data(), int32_t(accept.size()), client_address);
  server.hostility.silent = true;
  run(3);
  test_server_close(&other);
  EXPECT_NE(net_client.own_slot, 9);
}

}  // namespace
