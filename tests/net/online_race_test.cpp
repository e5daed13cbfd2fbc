// Online races on the stock track "rabbithill" against the loopback race server: a spectator sees the race 127
// ticks late, gates and all; the online false start; and two clients in processes of their own racing each
// other, each seeing the other from the state history.
#include <fcntl.h>
#include <ode/ode.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "base/intern.h"
#include "base/stream.h"
#include "bike/bike_bodies.h"
#include "bike/bike_controls.h"
#include "bike/bike_record.h"
#include "bike/bike_setup.h"
#include "bike/rider_state_frame.h"
#include "net/net_client.h"
#include "net/net_race_start.h"
#include "race/race_fixture.h"
#include "race/race_start.h"
#include "race/race_step.h"
#include "race/state_history.h"
#include "scene/hud_text.h"
#include "support/fresh_process.h"
#include "support/message_watch.h"
#include "support/race_test_server.h"
#include "track/track_hash.h"

namespace {

uint32_t x_code(const uint8_t* f) { return uint32_t(f[0]) | uint32_t(f[1]) << 8 | uint32_t(f[2]) << 16; }

class OnlineRace : public ::testing::Test {
 protected:
  stock_data_scope data;
  test_server server;
  const char* folders[1] = {"rabbithill"};
  const char* names[1] = {"Rabbit Hill"};
  message_watch messages;

  void SetUp() override {
    ASSERT_TRUE(race_gl_ready()) << "the online race tests need a display (run them under xvfb-run)";
    if (!rabbithill_race_setup(folders, names)) GTEST_SKIP() << "the stock data holds no rabbithill";
    current_track_dir = "rabbithill";
    ASSERT_EQ(track_load(), 1);
    net_client_install();
    net_session.fake_lag = 0;
    net_session.fake_loss = 0;
    net_race_start = race_start;
    game_clock = 10;
    ASSERT_TRUE(test_server_open(&server));
    std::memcpy(server.track_hash, track_hash, sizeof server.track_hash);
    server.tick = 1000;
    server.start_tick = 1200;
  }
  void TearDown() override {
    net_client_reset_now();
    test_server_close(&server);
    race_track_teardown();
    reset_race_state();
  }
  // One tick of the client (and the race once the server's clock runs), the server answering after it.
  void tick(bool step_server) {
    game_clock += 1.0 / 128;
    net_client_tick_now();
    if (net_client.socket != -1 && net_server_tick_now() > 0 && current_track_name) race_step();
    if (step_server) test_server_step(&server, 1);
    test_server_poll(&server);
  }
  bool start(uint8_t until = NET_RACING) {
    std::string name = test_server_name(server);
    net_client.server_name = name.c_str();
    for (int32_t i = 0; i < 1000 && !(net_client.socket != -1 && net_session.state == until); ++i) tick(false);
    net_client.server_name = net_client.socket != -1 ? intern_string(name.c_str()) : nullptr;
    return net_client.socket != -1 && net_session.state == until;
  }
};

TEST_F(OnlineRace, ASpectatorSeesTheRace127TicksLate) {
  server.spectators = true;
  server.riders.push_back({3, "kx125\n7\nGhost", 0, {}});
  ASSERT_TRUE(start(NET_READY));
  ASSERT_NE(rider_slots[3], nullptr);
  EXPECT_EQ(rider_control[3], CONTROL_REPLAYED);
  EXPECT_STREQ(hud_name_line(3), "Ghost") << "the remote rider's own name, not his bike's";
  EXPECT_EQ(hud_name_line(net_client.own_slot), nullptr);
  EXPECT_EQ(net_client.own_start_gate, 160);
  EXPECT_EQ(race_start_tick, 1200);
  EXPECT_EQ(current_terrain->frozen, 1);
  uint8_t base[39];
  rider_state_encode(rider_slots[3], base);
  const uint32_t x0 = x_code(base);
  // The remote rider moves 2000 codes along x a tick; the server relays its state every fourth tick.
  auto frame_at = [&](int32_t t, uint8_t* f) {
    std::memcpy(f, base, 39);
    const uint32_t x = x0 + uint32_t(t - 1000) * 2000u;
    f[0] = uint8_t(x), f[1] = uint8_t(x >> 8), f[2] = uint8_t(x >> 16);
  };
  bool gate_up_late = false, gate_down = false;
  for (int32_t i = 0; i < 500; ++i) {
    if (sim_tick % 4 == 0) {
      server.riders[0].tick = uint32_t(sim_tick);
      frame_at(sim_tick, server.riders[0].frame);
      test_server_step(&server, 4);
    }
    tick(false);
    if (sim_tick == race_start_tick + 100) gate_up_late = start_gate_drop[0] == 1.0f;
    if (sim_tick == race_start_tick + 127 + 40) gate_down = start_gate_drop[0] == 0.0f;
  }
  ASSERT_EQ(net_session.state, NET_RACING);
  EXPECT_TRUE(gate_up_late);  // the gate a spectator sees falls 127 ticks after the real drop
  EXPECT_TRUE(gate_down);
  // The rider stands where its state of 127 ticks before the last step put it.
  uint8_t now[39];
  rider_state_encode(rider_slots[3], now);
  uint8_t want[39];
  frame_at(sim_tick - 1 - 127, want);
  EXPECT_NEAR(double(x_code(now)), double(x_code(want)), 64.0);
  EXPECT_GT(state_history[3].ticks[state_history[3].head], sim_tick - 8);
}

TEST_F(OnlineRace, MovingBeforeTheDropIsAFalseStart) {
  ASSERT_TRUE(start(NET_RACING));
  bike_record* me = rider_slots[net_client.own_slot];
  ASSERT_NE(me, nullptr);
  EXPECT_EQ(rider_control[net_client.own_slot], CONTROL_LOCAL);
  EXPECT_EQ(net_client.own_start_gate, 0);
  for (int32_t i = 0; i < 8; ++i) tick(true);
  ASSERT_LT(sim_tick, race_start_tick);
  bike_translate(me, 4.0f, 0, 0);
  const int32_t at = sim_tick;
  tick(true);
  EXPECT_TRUE(messages.saw("15 second false start penalty"));
  EXPECT_EQ(false_start_hold, 15 * 128 + (race_start_tick - at) - 0);
  for (int32_t i = 0; i < 8; ++i) tick(true);
  // The client sent its own states every fourth tick, and keeps its own in the history.
  test_server_poll(&server);
  ASSERT_EQ(server.clients.size(), 1u);
  EXPECT_TRUE(server.clients[0].has_state);
  EXPECT_EQ(server.clients[0].state_tick % 4, 0u);
  EXPECT_GE(state_history[net_client.own_slot].ticks[state_history[net_client.own_slot].head], at);
}

// Two clients in two processes race each other: each child connects to the server named in its environment.
TEST_F(OnlineRace, TwoClientsRaceEachOther) {
  if (std::getenv("TARVEX_ONLINE_CHILD")) GTEST_SKIP();
  server.wait_for = 2;
  server.tick = 1000;
  server.start_delay = 3 * 128;  // counted from when both riders are in
  const std::string port = "TARVEX_TEST_SERVER=" + test_server_name(server);
  std::atomic<int> done{0};
  int status[2] = {-2, -2};
  std::thread children[2];
  for (int i = 0; i < 2; ++i)
    children[i] = std::thread([&, i] {
      status[i] = run_test_in_fresh_process("OnlineRaceChild.DISABLED_RidesAgainstTheOther",
                                            {port, "TARVEX_ONLINE_CHILD=1"});
      ++done;
    });
  const auto begun = std::chrono::steady_clock::now();
  while (done < 2) {
    test_server_poll(&server);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begun);
    const uint32_t due = 1000 + uint32_t(ms.count() * 128 / 1000);
    if (due >= server.tick + 4) test_server_step(&server, int32_t(due - server.tick));
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  for (std::thread& t : children) t.join();
  EXPECT_EQ(status[0], 0);
  EXPECT_EQ(status[1], 0);
}

// The program itself joins the server from its command line, with a password and simulated lag and loss, races
// and sends its states, and ends in order on a terminate signal.
TEST_F(OnlineRace, TheProgramJoinsFromItsCommandLine) {
  if (std::getenv("TARVEX_ONLINE_CHILD")) GTEST_SKIP();
  const std::string program = std::string(TARVEX_BINARY_DIR) + "/data/tarvex";
  const std::string folder = scratch_dir("OnlineRace.TheProgramJoinsFromItsCommandLine");
  server.password = "secret";
  server.start_delay = 2 * 128;
  const std::string name = test_server_name(server);
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("XDG_DATA_HOME", (folder + "/xdg").c_str(), 1);
    unsetenv("ZV_HOME");
    const int o = open((folder + "/out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(o, 1);
    dup2(o, 2);
    execl(program.c_str(), program.c_str(), "--connect", name.c_str(), "--password", "secret", "--fake-lag", "50",
          "--fake-loss", "10", "--nosound", static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_GT(pid, 0);
  const auto begun = std::chrono::steady_clock::now();
  int32_t states = 0;
  for (double t = 0; t < 90 && states < 20; t = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count()) {
    const size_t before = server.received.size();
    test_server_poll(&server);
    for (size_t i = before; i < server.received.size(); ++i) states += server.received[i][0] == CPKT_STATE;
    const uint32_t due = 1000 + uint32_t(t * 128);
    if (due >= server.tick + 4) test_server_step(&server, int32_t(due - server.tick));
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  kill(pid, SIGTERM);
  int status = 0;
  for (int i = 0; i < 3000 && waitpid(pid, &status, WNOHANG) != pid; ++i) {
    test_server_poll(&server);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_whole_file(folder + "/out");
  EXPECT_GE(states, 20) << read_whole_file(folder + "/out");
  ASSERT_FALSE(server.received.empty());
  EXPECT_EQ(server.received[0][0], CPKT_HELLO);
  EXPECT_EQ(server.received[0][1], 1);  // a password is set
  EXPECT_EQ(server.received.back()[0], CPKT_DISCONNECT);  // the shutdown takes its leave
  std::error_code ec;
  if (!HasFailure()) std::filesystem::remove_all(folder, ec);
}

class OnlineRaceChild : public OnlineRace {};

TEST_F(OnlineRaceChild, DISABLED_RidesAgainstTheOther) {
  const char* name = std::getenv("TARVEX_TEST_SERVER");
  ASSERT_NE(name, nullptr);
  net_client.server_name = name;
  const auto begun = std::chrono::steady_clock::now();
  auto seconds = [&] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
  };
  int32_t other = -1;
  float other_start[3] = {};
  while (seconds() < 120) {
    // Keep to the server's clock: never more than 16 ticks ahead of its newest tick.
    if (net_session.state == NET_RACING && sim_tick > net_session.last_server_tick + 16) {
      net_client_receive();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    bike_record* me = net_client.own_slot < 160 ? rider_slots[net_client.own_slot] : nullptr;
    if (me && net_session.state == NET_RACING) {
      const bool go = sim_tick > race_start_tick;
      me->assist_flags |= ASSIST_AUTO_DAB;
      bike_set_clutch(me, go ? 1.0f : 0.0f);
      bike_set_front_brake(me, go ? 0.0f : 1.0f);
      bike_set_rear_brake(me, go ? 0.0f : 1.0f);
      bike_set_throttle(me, go ? 0.5f : 0.0f);
      if (other < 0) {
        for (int32_t s = 0; s < 2; ++s)
          if (s != net_client.own_slot && rider_slots[s]) other = s;
        if (other >= 0) {
          const dReal* p = dBodyGetPosition(rider_slots[other]->frame_body);
          for (int k = 0; k < 3; ++k) other_start[k] = float(p[k]);
        }
      }
    }
    game_clock += 1.0 / 128;
    net_client_tick_now();
    if (net_client.socket != -1 && net_server_tick_now() > 0 && current_track_name) race_step();
    if (net_session.state == NET_RACING && sim_tick > race_start_tick + 3 * 128) break;
  }
  ASSERT_EQ(net_session.state, NET_RACING);
  ASSERT_GE(other, 0);
  EXPECT_EQ(rider_control[other], CONTROL_REPLAYED);
  EXPECT_GT(newest_state_tick[other], race_start_tick);
  EXPECT_GE(state_history[other].ticks[state_history[other].head], race_start_tick);
  // The other rider left its place on the gate: it rode there in its own process.
  const dReal* p = dBodyGetPosition(rider_slots[other]->frame_body);
  const double moved = std::hypot(p[0] - other_start[0], p[2] - other_start[2]);
  EXPECT_GT(moved, 3.0);
  EXPECT_LT(net_session.riders[other].ping, 1000);
}

}  // namespace
