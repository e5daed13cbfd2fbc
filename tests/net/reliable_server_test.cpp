// Reliable messages between the client and the loopback race server over real datagrams: chat both ways, a server
// command, and a file from "@outgoing/" received whole, with the client losing received datagrams
// and the server sending every one twice.
#include <filesystem>
#include <fstream>

#include "bike/bike_crash.h"
#include "net/reliable.h"
#include "shell/console.h"
#include "net_fixture.h"
#include "support/reliable_doors.h"
#include "support/scratch_data.h"
#include "support/test_server_reliable.h"

namespace {

class ReliableServer : public NetClient {
 protected:
  void SetUp() override {
    scratch_data_enter(&root, &data);
    NetClient::SetUp();
    net_reliable_install();
    kept_random = net_loss_random;
    net_loss_random = [] {  // the runtime's generator, seeded here, whatever an earlier test pointed it at
      loss_seed = loss_seed * 1103515245u + 12345u;
      return int32_t((loss_seed >> 16) & 0x7fff);
    };
  }
  void TearDown() override {
    NetClient::TearDown();
    doors.restore();
    net_loss_random = kept_random;
    net_session.fake_loss = 0;
    scratch_data_leave(root);
  }
  // Ticks of the client and the server, with the server's reliable side answering what reached it.
  void run_reliable(int32_t ticks) {
    for (int32_t i = 0; i < ticks; ++i) {
      run(1);
      peer.now = game_clock;
      std::vector<datagram_bytes> answers;
      for (; seen < server.received.size(); ++seen) {
        const datagram_bytes& d = server.received[seen];
        if (!d.empty() && (d[0] == 17 || d[0] == 18)) reliable_peer_take(&peer, d, &answers);
      }
      reliable_peer_send(&peer, &answers);
      for (const datagram_bytes& d : answers) test_server_send(&server, 0, d);
    }
  }
  static inline uint32_t loss_seed = 11;
  decltype(net_loss_random) kept_random = nullptr;
  reliable_doors_kept doors;
  reliable_peer peer;
  size_t seen = 0;
  std::string root, data;
};

TEST_F(ReliableServer, ChatCommandsAndAFileGetThroughLossAndRepeats) {
  std::string bytes;
  for (int i = 0; i < 1500; ++i) bytes.push_back(char(i * 131 + (i >> 4)));
  std::filesystem::create_directories(data + "outgoing");
  std::ofstream(data + "outgoing/track_notes.txt", std::ios::binary) << bytes;
  file_index_forget();

  connect();
  ASSERT_TRUE(run_until(NET_READY));
  peer.slot = uint32_t(net_client.own_slot);
  peer.id = net_session.client_id;
  server.hostility.duplicate = true;
  net_session.fake_loss = 30;

  message_watch heard;
  last_chat_time = 0;
  ASSERT_EQ(console_submit("hello server", 0), 1);  // a chat line typed into the console
  net_send_file("/sendfile track_notes.txt");
  for (int i = 0; i < 10; ++i) reliable_peer_queue(&peer, REL_CHAT, "line " + std::to_string(i));
  reliable_peer_queue(&peer, REL_COMMAND, "knockout 3 4");
  reliable_peer_queue(&peer, REL_CHAT, "\x1b[1;31mred\x07 flag");
  run_reliable(128 * 60);

  EXPECT_EQ(peer.foreign, 0);
  ASSERT_GE(peer.delivered.size(), 3u);
  EXPECT_EQ(peer.delivered[0].second, "hello server");
  EXPECT_EQ(peer.delivered[1].second, "sendfile");
  EXPECT_EQ(peer.file_name, "track_notes.txt");
  EXPECT_EQ(peer.file, bytes);
  std::vector<std::string> lines;
  for (const std::string& line : heard.lines())
    if (line.rfind("line ", 0) == 0 || line.find("flag") != std::string::npos) lines.push_back(line);
  std::vector<std::string> expected;
  for (int i = 0; i < 10; ++i) expected.push_back("line " + std::to_string(i));
  expected.push_back("red flag");
  EXPECT_EQ(lines, expected);
  EXPECT_EQ(knockout_table[0], 3);
  EXPECT_EQ(knockout_table[15], 4);
  EXPECT_TRUE(peer.outgoing.empty());
  EXPECT_EQ(reliable_state.outgoing, nullptr);
  std::fill(std::begin(knockout_table), std::end(knockout_table), 0);

  // A reset of the connection empties both lists and forgets the transfer.
  net_queue_reliable(REL_CHAT, "left behind", 11);
  net_client_reset_now();
  EXPECT_EQ(reliable_state.outgoing, nullptr);
  EXPECT_EQ(reliable_state.next_outgoing, 0u);
  EXPECT_EQ(reliable_state.next_expected, 0u);
}

}  // namespace
