// Test helpers for the multiplayer client: a clean offline client with its doors installed, the loopback race
// server, a track list holding "rabbithill", a race start that only records its call, and a tick loop that runs
// the client and the server side by side on the game clock.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "net/net_client.h"
#include "net/net_race_start.h"
#include "race/race_services.h"
#include "race/race_state.h"
#include "race/state_history.h"
#include "shell/shell_doors.h"
#include "shell/shell_services.h"
#include "support/message_watch.h"
#include "support/race_test_server.h"
#include "track/track_hash.h"
#include "track/track_list.h"

// What the client's race start was called with.
struct race_start_call {
  int32_t calls = 0;
  int32_t kinds[160] = {};
  int32_t length = -1, laps = -1, lines = -1;
};
inline race_start_call recorded_start;

inline void record_race_start(const int32_t* kinds, int32_t, int32_t, int32_t length, int32_t laps, int32_t lines) {
  ++recorded_start.calls;
  std::memcpy(recorded_start.kinds, kinds, sizeof recorded_start.kinds);
  recorded_start.length = length;
  recorded_start.laps = laps;
  recorded_start.lines = lines;
}

class NetClient : public ::testing::Test {
 protected:
  test_server server;
  const char* folders[2] = {"memory", "rabbithill"};
  const char* names[2] = {"Memory", "Rabbit Hill"};
  std::string name;
  message_watch messages;

  void SetUp() override {
    net_client_install();
    net_session.fake_lag = 0;
    net_session.fake_loss = 0;
    net_session.password = nullptr;
    recorded_start = {};
    net_race_start = record_race_start;
    track_list = {folders, names, 2, 0};
    std::memset(track_hash, 0, sizeof track_hash);
    for (int32_t s = 0; s < 160; ++s) {
      rider_slots[s] = nullptr;
      rider_control[s] = CONTROL_REPLAYED;
      newest_state_tick[s] = 0;
    }
    sim_tick = 0;
    game_clock = 100.0;
    ASSERT_TRUE(test_server_open(&server));
    name = test_server_name(server);
  }
  void TearDown() override {
    net_client_reset_now();
    test_server_close(&server);
    track_list = {nullptr, nullptr, 0, 0};
    net_race_start = nullptr;
  }

  void connect() { net_client.server_name = name.c_str(); }
  // Ticks of the client (game clock + 1/128 each) with the server answering after each.
  void run(int32_t ticks, bool step_server = false) {
    for (int32_t i = 0; i < ticks; ++i) {
      game_clock += 1.0 / 128;
      net_client_tick_now();
      if (step_server && i % 4 == 0) test_server_step(&server, 4);
      test_server_poll(&server);
    }
  }
  // Runs until the client is in state (at most ticks); true when it got there.
  bool run_until(uint8_t state, int32_t ticks = 2000) {
    for (int32_t i = 0; i < ticks; ++i) {
      if (net_client.socket != -1 && net_session.state == state) return true;
      run(1);
    }
    return net_client.socket != -1 && net_session.state == state;
  }
  int32_t received_of_type(uint8_t type) const {
    int32_t n = 0;
    for (const auto& d : server.received) n += !d.empty() && d[0] == type;
    return n;
  }
};
