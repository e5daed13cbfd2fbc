// The Multiplayer screen through the event queue: Connect with the server history, its paging keys, Request
// Restart offline, Disconnect while contacting and while racing, and a picture of the riders on a loopback server.
#include <cstring>

#include "menu_fixture.h"
#include "net/net_client.h"
#include "net/net_race_start.h"
#include "shell/config_values.h"
#include "shell/menu_multiplayer.h"
#include "support/message_watch.h"
#include "support/race_test_server.h"
#include "track/track_hash.h"
#include "track/track_list.h"

namespace {

// Takes a pointer to member and reads that field of menu_keys at the moment of the call, so a key
// code is looked up when it is pressed.
const int32_t& K(int32_t menu_keys_record::*key) { return menu_keys.*key; }
#define KEY(name) K(&menu_keys_record::name)

// Each test starts with an empty server history, no browsing position and no server name handed to
// the client. The helpers count presses of down from the top row: one reaches Connect, two Request
// Restart, three the server name field.
class MultiplayerMenu : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    std::memset(config_values.server_name_history, 0, sizeof config_values.server_name_history);
    // -1 means the field's own text is shown; 0 is the newest history entry and higher numbers are
    // older ones.
    history_position = -1;
    net_client.server_name = nullptr;
    menu_show(MENU_MULTIPLAYER);
  }
  void TearDown() override {
    net_client.server_name = nullptr;
    MenuTest::TearDown();
  }
  // Writes the text straight into the field, without key events, so the selected row does not
  // matter.
  void type_server(const char* text) { ui_text_field_set(&server_name_setting, text); }
  // Reopens the screen first because a successful connect closes it, and the count of presses
  // starts from the top row. The same row disconnects once the client is contacting or racing.
  void press_connect() {
    menu_show(MENU_MULTIPLAYER);
    keys({KEY(down), KEY(enter)});
  }
  void to_server_row() {
    menu_show(MENU_MULTIPLAYER);
    keys({KEY(down), KEY(down), KEY(down)});
  }
};

TEST_F(MultiplayerMenu, ConnectKeepsEachNameOnceInTheHistory) {
  type_server("race.example.net");
  press_connect();
  EXPECT_EQ(current_menu_screen, MENU_CLOSED);
  EXPECT_STREQ(net_client.server_name, "race.example.net");
  EXPECT_EQ(menu_row, 0);
  net_client.server_name = nullptr;
  // Connecting again with the same text must not add a second entry, so slot 1 stays empty. The
  // different name below then takes slot 0 and pushes this one to slot 1.
  press_connect();
  EXPECT_STREQ(config_values.server_name_history[0], "race.example.net");
  EXPECT_STREQ(config_values.server_name_history[1], "");
  type_server("second.example.net:4000");
  press_connect();
  EXPECT_STREQ(config_values.server_name_history[0], "second.example.net:4000");
  EXPECT_STREQ(config_values.server_name_history[1], "race.example.net");
  // Cleared so that the non-null check below can only be met by the connect with the empty name.
  net_client.server_name = nullptr;
  type_server("");  // an empty name leaves the history alone but is still handed to the client
  press_connect();
  EXPECT_STREQ(config_values.server_name_history[0], "second.example.net:4000");
  ASSERT_NE(net_client.server_name, nullptr);
  EXPECT_STREQ(net_client.server_name, "");
}

TEST_F(MultiplayerMenu, PageKeysWalkTheHistory) {
  type_server("mine");
  to_server_row();
  keys({KEY(page_up)});  // an empty history keeps the text
  EXPECT_STREQ(server_name_setting.buffer, "mine");
  EXPECT_EQ(history_position, -1);

  std::strcpy(config_values.server_name_history[0], "mine");
  keys({KEY(page_up)});  // the one entry equals the text shown: it stays on the text
  EXPECT_STREQ(server_name_setting.buffer, "mine");
  EXPECT_EQ(history_position, 0);

  history_position = -1;
  std::strcpy(config_values.server_name_history[0], "newest");
  std::strcpy(config_values.server_name_history[1], "older");
  // The position goes from -1 to 0 ("newest") and then to 1 ("older").
  keys({KEY(page_up), KEY(page_up)});
  EXPECT_STREQ(server_name_setting.buffer, "older");
  EXPECT_EQ(history_position, 1);
  keys({KEY(page_down)});
  EXPECT_STREQ(server_name_setting.buffer, "newest");
  // Stepping down from entry 0 returns the position to -1 but keeps "newest" in the field; the
  // earlier text "mine" does not come back.
  keys({KEY(page_down)});
  EXPECT_STREQ(server_name_setting.buffer, "newest");
  EXPECT_EQ(history_position, -1);
  keys({KEY(page_down)});
  EXPECT_EQ(history_position, -1);
  // Paging swaps in texts of different lengths, so the cursor must still lie within the current
  // one.
  EXPECT_LE(server_name_setting.cursor, int32_t(std::strlen(server_name_setting.buffer)));
}

TEST_F(MultiplayerMenu, RequestRestartOfflineClosesAndSendsNothing) {
  // Created before the keys are pressed, so a message sent by the Enter would be seen.
  message_watch messages;
  keys({KEY(down), KEY(down), KEY(enter)});
  EXPECT_EQ(current_menu_screen, MENU_CLOSED);
  EXPECT_FALSE(messages.saw("Requesting restart"));
}

// The real client on a loopback server behind the menu: Disconnect while contacting and while racing, and the
// rider table.
class MultiplayerOnline : public MultiplayerMenu {
 protected:
  test_server server;
  // Members rather than locals: track_list points at these arrays until TearDown clears it.
  const char* folders[1] = {"rabbithill"};
  const char* names[1] = {"Rabbit Hill"};
  void (*saved_tick)() = nullptr;
  void (*saved_reset)() = nullptr;
  void (*saved_disconnect)() = nullptr;
  int32_t (*saved_server_tick)() = nullptr;
  void SetUp() override {
    MultiplayerMenu::SetUp();
    // Saved before net_client_install so TearDown can put them back; the disconnect door still
    // holds the base fixture's spy here.
    saved_tick = net_client_tick;
    saved_reset = net_client_reset;
    saved_disconnect = net_client_disconnect_now;
    saved_server_tick = net_server_tick;
    net_client_install();
    // Joining a race starts nothing, so the tests exercise only the connection and the menu.
    net_race_start = [](const int32_t*, int32_t, int32_t, int32_t, int32_t, int32_t) {};
    track_list = {folders, names, 1, 0};
    std::memset(track_hash, 0, sizeof track_hash);
    // A failure here skips the test body, but TearDown still runs and restores the doors.
    ASSERT_TRUE(test_server_open(&server));
  }
  void TearDown() override {
    // The client is reset while its server is still open and before the saved doors return.
    net_client_reset_now();
    test_server_close(&server);
    track_list = {nullptr, nullptr, 0, 0};
    net_client_tick = saved_tick;
    net_client_reset = saved_reset;
    net_client_disconnect_now = saved_disconnect;
    net_server_tick = saved_server_tick;
    MultiplayerMenu::TearDown();
  }
  // Each pass runs a client frame and then lets the server read. Stepping the server by 4 on every
  // second pass averages 2 a frame, matching the 2/128 s that frame() adds to the clock;
  // frames(200) covers 3.125 s.
  void frames(int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
      frame({});
      test_server_poll(&server);
      if (i % 2 == 0) test_server_step(&server, 4);
    }
  }
};

TEST_F(MultiplayerOnline, DisconnectWhileContactingIsAtOnceWhileRacingALeave) {
  message_watch messages;
  // Without answers the client is still contacting after three frames, the state the first half
  // needs.
  server.hostility.silent = true;
  type_server(test_server_name(server).c_str());
  press_connect();
  frames(3);
  ASSERT_NE(net_client.socket, -1);
  press_connect();  // now labelled Disconnect
  EXPECT_TRUE(messages.saw("Disconnected"));
  EXPECT_EQ(net_client.socket, -1);
  EXPECT_EQ(current_menu_screen, MENU_MULTIPLAYER);

  server.hostility.silent = false;
  // Drops what the first attempt left on the server, so the second connect starts from an empty
  // client list.
  server.clients.clear();
  type_server(test_server_name(server).c_str());
  press_connect();
  frames(200);
  ASSERT_EQ(net_session.state, NET_RACING);
  // These key presses run frames without polling the server, so the leave is still unanswered when
  // the state is checked: the socket stays open, unlike in the contacting case.
  press_connect();
  EXPECT_EQ(net_session.state, NET_DISCONNECTING);
  EXPECT_NE(net_client.socket, -1);
  EXPECT_EQ(current_menu_screen, MENU_MULTIPLAYER);
}

TEST_F(MultiplayerOnline, PictureOfTheRidersWithTheirPings) {
  // The riders are added before connecting, so they are already there when the client joins.
  server.riders.push_back({2, "yz250|||||\n12\nAnna Apex", 0, {}});
  server.riders.push_back({5, "cr125|||||\n7\nBo Berm", 0, {}});
  server.riders.push_back({9, "rm250|||||\n99\nCy Corner", 0, {}});
  for (test_server_rider& r : server.riders) std::memset(r.frame, 0, sizeof r.frame);
  ui_text_field_set(&name_setting, "Local Hero");
  type_server(test_server_name(server).c_str());
  press_connect();
  frames(200);
  ASSERT_EQ(net_session.state, NET_RACING);
  // No race runs behind this menu, so no rider takes the state records' pings: set what they would bring.
  const int32_t pings[] = {0, 12, 25, 40};
  // Slot 0 is the local rider; 2, 5 and 9 are the slots given to the server's riders above. The
  // gaps show that the table copes with slots that are not consecutive.
  const int32_t slots[] = {0, 2, 5, 9};
  for (int32_t i = 0; i < 4; ++i) net_session.riders[slots[i]].ping = pings[i];
  menu_show(MENU_MULTIPLAYER);
  keys({KEY(down), KEY(down), KEY(down)});
  picture("menu_multiplayer");
  EXPECT_EQ(net_client.slot_kinds[0], 1);
  EXPECT_EQ(net_client.slot_kinds[5], 5);
}

}  // namespace
