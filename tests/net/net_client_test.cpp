// The multiplayer client against the loopback race server: connect, accept, track and start; the rider list;
// the clock; restart; disconnect and reconnect; the password; the version and track checks; simulated lag and
// loss; and the silent server.
#include <cmath>

#include "net/net_packets.h"
#include "net_fixture.h"
#include "shell/startup_lists.h"

namespace {

TEST_F(NetClient, ConnectAcceptTrackAndStart) {
  server.riders.push_back({5, "kx125|@rider_body-red|||\n44\nRemote", 0, {}});
  server.tick = 5000;
  connect();
  ASSERT_TRUE(run_until(NET_READY));
  EXPECT_TRUE(messages.saw("Contacting server"));
  EXPECT_TRUE(messages.saw("Sending client info"));
  EXPECT_TRUE(messages.saw("Sending track acknowledgment"));
  EXPECT_EQ(net_client.own_slot, 0);
  EXPECT_EQ(net_session.client_id, 0x5a000000u);
  EXPECT_STREQ(net_client.track, "rabbithill");
  EXPECT_EQ(net_client.start_tick, 1800);
  EXPECT_EQ(net_client.own_start_gate, 0);
  // The remote rider came first, then the start with the own description.
  ASSERT_EQ(recorded_start.calls, 1);
  EXPECT_EQ(recorded_start.kinds[0], 1);
  EXPECT_EQ(recorded_start.kinds[5], 5);
  EXPECT_EQ(recorded_start.laps, 3);
  EXPECT_EQ(recorded_start.lines, 0);
  EXPECT_STREQ(net_client.riders[5].bike, "kx125");
  EXPECT_STREQ(net_client.riders[5].gear, "@rider_body-red");
  EXPECT_STREQ(net_client.riders[5].number, "44");
  EXPECT_STREQ(net_client.riders[5].name, "Remote");
  EXPECT_TRUE(messages.saw("Sending bike acknowledgment 5"));
  // The hello: 13 bytes, no password; the client info carries the rider_info after byte 41.
  ASSERT_FALSE(server.received.empty());
  EXPECT_EQ(server.received[0], (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 16, 0, 0, 0}));
  ASSERT_NE(server.clients.size(), 0u);
  EXPECT_NE(server.clients[0].rider_info.find('\n'), std::string::npos);

  // The first clock sets the race clock and starts the racing state with the race length.
  run(1);
  EXPECT_EQ(net_session.state, NET_RACING);
  EXPECT_EQ(sim_tick, 5000);
  EXPECT_GE(net_server_tick_now(), 5000);
  EXPECT_TRUE(messages.saw("3 laps"));
  test_server_send(&server, 0, test_datagram(SPKT_CLOCK, {1, 4000, 0}));  // an older tick changes nothing
  run(1);
  EXPECT_EQ(sim_tick, 5000);
  EXPECT_GE(net_session.last_server_tick, 5000);
}

TEST_F(NetClient, RaceLengthMessages) {
  struct length_case {
    uint32_t limit, laps;
    const char* text;
  } cases[] = {{0, 5, "5 laps"}, {7680 * 10, 2, "10 minutes + 2 laps"}, {7680 * 3 + 100, 0, "3 minutes"}};
  for (const length_case& c : cases) {
    net_client_reset_now();
    server.clients.clear();
    server.time_limit = c.limit;
    server.laps = c.laps;
    connect();
    ASSERT_TRUE(run_until(NET_READY)) << c.text;
    test_server_step(&server, 1);
    run(1);
    EXPECT_TRUE(messages.saw(c.text)) << c.text;
  }
}

TEST_F(NetClient, SilentServerIsContactedOnceASecondAndNamedOnce) {
  server.hostility.silent = true;
  connect();
  run(128 * 5 + 2);
  EXPECT_EQ(net_session.state, NET_CONTACTING);
  EXPECT_EQ(received_of_type(CPKT_HELLO), 6);  // at once, then once a second
  EXPECT_EQ(messages_containing("Contacting server") >= 1, true);
  int shown = 0;
  for (const std::string& l : messages.lines()) shown += l.find("Contacting server") != std::string::npos;
  EXPECT_EQ(shown, 1);
}

TEST_F(NetClient, VersionMismatchTakesLeaveAndGivesUpOnASilentServer) {
  server.protocol_version = 5;
  connect();
  run(1);
  server.hostility.silent = true;  // the accept went out; the leave-taking is never answered
  run(1);
  EXPECT_TRUE(messages.saw("Server version does not match client version"));
  EXPECT_EQ(net_session.state, NET_DISCONNECTING);
  run(128 * 3);
  EXPECT_GE(received_of_type(CPKT_DISCONNECT), 3);
  EXPECT_NE(net_client.socket, -1);
  run(128 * 3);
  EXPECT_EQ(net_client.socket, -1);  // given up after a bounded time
  EXPECT_EQ(net_client.server_name, nullptr);
}

TEST_F(NetClient, DisconnectAndReconnect) {
  connect();
  ASSERT_TRUE(run_until(NET_READY));
  test_server_step(&server, 1);
  run(2);
  ASSERT_EQ(net_session.state, NET_RACING);
  net_session.state = NET_DISCONNECTING;  // what the menu's Disconnect does
  run(130);
  EXPECT_EQ(net_client.socket, -1);
  EXPECT_TRUE(messages.saw("Disconnected"));
  EXPECT_EQ(net_client.own_slot, NET_NO_SLOT);
  EXPECT_EQ(server.clients.size(), 0u);
  const uint8_t left_over[39] = {};
  state_history_append(7, 500, left_over);
  connect();
  run(1);
  EXPECT_EQ(state_history[7].ticks[state_history[7].head], -1);  // a new connection starts with empty histories
  ASSERT_TRUE(run_until(NET_READY));
  EXPECT_EQ(recorded_start.calls, 2);

  // The shutdown's disconnect: one datagram, then offline at once.
  const int32_t before = received_of_type(CPKT_DISCONNECT);
  net_client_disconnect_now_now();
  test_server_poll(&server);
  EXPECT_EQ(received_of_type(CPKT_DISCONNECT), before + 1);
  EXPECT_EQ(net_client.socket, -1);
  EXPECT_TRUE(messages.saw("Disconnecting"));
}

TEST_F(NetClient, PasswordProofIsAcceptedAndAWrongOneRefused) {
  server.password = "secret";
  net_session.password = "secret";
  connect();
  ASSERT_TRUE(run_until(NET_READY));
  EXPECT_EQ(server.received[0][1], 1);  // the hello says a password is set
  EXPECT_EQ(server.clients[0].proof, net_password_proof("secret", server.clients[0].id));

  net_client_reset_now();
  server.clients.clear();
  net_session.password = "guess";
  connect();
  run(300);
  EXPECT_TRUE(messages.saw("Wrong password"));
  EXPECT_NE(net_session.state, NET_READY);
}

TEST_F(NetClient, RestartGoesThroughTheNewRaceId) {
  connect();
  ASSERT_TRUE(run_until(NET_READY));
  test_server_step(&server, 1);
  run(2);
  // A track of another race is ignored before the restart.
  test_server_send(&server, 0, test_datagram(SPKT_TRACK, {9, 0, 3, 100, 0, 0, 0, 0, 0}, "rabbithill"));
  run(1);
  EXPECT_EQ(net_session.state, NET_RACING);
  EXPECT_EQ(net_request_restart(), 1);
  test_server_poll(&server);
  EXPECT_EQ(server.restart_requests, 1);
  test_server_restart(&server);
  ASSERT_TRUE(run_until(NET_READY));
  EXPECT_EQ(net_session.race_id, 2u);
  EXPECT_TRUE(messages.saw("Sending restart"));
  EXPECT_EQ(recorded_start.calls, 2);
  EXPECT_EQ(net_request_restart(), 0);  // only while racing
}

TEST_F(NetClient, TrackNotInstalledOrModifiedEndsTheConnection) {
  server.track = "moonbase";
  connect();
  run(300);
  EXPECT_TRUE(messages.saw("Can't find track 'moonbase'"));
  EXPECT_EQ(recorded_start.calls, 0);

  net_client_reset_now();
  server.clients.clear();
  server.track = "rabbithill";
  server.track_hash[3] = 1;
  connect();
  run(300);
  EXPECT_EQ(recorded_start.calls, 1);
  EXPECT_TRUE(messages.saw("Client track modified - does not match server's track (rabbithill)"));
}

TEST_F(NetClient, FullServerAndTheFixedFileCheck) {
  server.max_clients = 0;
  connect();
  run(3);
  EXPECT_TRUE(messages.saw("Server is full"));
  EXPECT_EQ(net_session.state, NET_CONTACTING);
  net_client_reset_now();


  stock_shapes_ok = 0;
  connect();
  run(1);
  stock_shapes_ok = 1;
  EXPECT_TRUE(messages.saw("Fixed file mismatch"));
  EXPECT_EQ(net_client.socket, -1);
  EXPECT_EQ(net_client.server_name, nullptr);

  net_client.server_name = "127.0.0.1:99999";
  run(1);
  EXPECT_TRUE(messages.saw("Can't resolve address"));
}

TEST_F(NetClient, SimulatedLossLetsThroughOnlyHighRandomNumbers) {
  static int32_t next_random = 0;
  net_loss_random = [] { return next_random; };
  net_session.fake_loss = 100;
  next_random = 32699;  // below 100 x 327: dropped
  connect();
  run(200);
  EXPECT_EQ(net_session.state, NET_CONTACTING);
  next_random = 32700;  // 68 values of 32768 pass even at 100 percent
  ASSERT_TRUE(run_until(NET_READY));
  net_loss_random = [] { return 0; };
}

TEST_F(NetClient, SimulatedLagHoldsEveryDatagramBack) {
  net_session.fake_lag = 0.5;
  connect();
  run(1);  // hello sent, the accept is waiting
  const double sent = game_clock;
  while (net_session.state == NET_CONTACTING && game_clock < sent + 2) run(1);
  EXPECT_EQ(net_session.state, NET_SEND_INFO);
  EXPECT_GT(game_clock - sent, 0.5);
  EXPECT_LT(game_clock - sent, 0.5 + 3.0 / 128);  // delivered on the first tick after the lag
  ASSERT_TRUE(run_until(NET_READY, 128 * 10));
}

TEST_F(NetClient, StatesFillTheHistoryAndSkipTheOwnSlot) {
  server.riders.push_back({3, "kx250\n8\nThree", 0, {}});
  server.spectators = true;
  connect();
  ASSERT_TRUE(run_until(NET_READY));
  EXPECT_EQ(net_client.own_start_gate, 160);
  bike_record* dummy = reinterpret_cast<bike_record*>(&server);  // only tested for presence while watching
  rider_slots[3] = dummy;
  rider_slots[0] = dummy;
  rider_control[0] = CONTROL_LOCAL;
  for (uint32_t t = 1; t <= 3; ++t) {
    server.riders[0].tick = 100 * t;
    std::memset(server.riders[0].frame, int(t), 39);
    test_server_step(&server, 1);
    run(1);
  }
  rider_slots[3] = rider_slots[0] = nullptr;
  EXPECT_EQ(newest_state_tick[3], 300);
  EXPECT_EQ(net_session.riders[3].ping, 12);
  uint8_t f[39];
  bike_frame_at_tick(3, 200, f);
  EXPECT_EQ(f[0], 2);
  EXPECT_EQ(state_history[0].ticks[state_history[0].head], -1);  // watching: no own states stored
  // A record for the own slot (control 0) is skipped.
  std::vector<uint8_t> d = test_datagram(SPKT_STATES, {1, 99999, 0, 1});
  d.insert(d.end(), {0, 0, 1, 0, 0x10, 0x27, 0, 0});
  d.resize(d.size() + 39, 9);
  rider_slots[0] = dummy;
  test_server_send(&server, 0, d);
  run(1);
  rider_slots[0] = nullptr;
  EXPECT_EQ(newest_state_tick[0], 0);
}

}  // namespace
