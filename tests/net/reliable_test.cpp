// Reliable messages and the file transfer against the server's side of them over a link that loses, repeats and
// reorders datagrams; the early-message window, the server's text commands and gate events, and the file offer's
// refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bike/bike_crash.h"
#include "fuzz/reliable_messages_harness.h"
#include "bike/bike_record.h"
#include "bike/bike_setup.h"
#include "net/net_client.h"
#include "net/reliable.h"
#include "race/race_state.h"
#include "race/race_timing.h"
#include "shell/settings.h"
#include "shell/shell_services.h"
#include "support/fuzz_corpus.h"
#include "support/message_watch.h"
#include "support/reliable_doors.h"
#include "support/scratch_data.h"
#include "support/test_physics_world.h"
#include "support/test_server_reliable.h"
#include "track/timing_gates.h"

namespace {

// What the client sent, oldest first, until run(), acks() or a test empties it. Acknowledgements
// and queued messages share this list.
std::vector<datagram_bytes> client_sent;
// Stands in for the socket send. The bytes are copied because the pointer is only good during the
// call, and returning the full length reports a complete send.
int32_t fake_send(int32_t, const void* data, int32_t length, const udp_address&) {
  const uint8_t* b = static_cast<const uint8_t*>(data);
  client_sent.push_back(datagram_bytes(b, b + length));
  return length;
}

// Holds both ends of the connection in one process: the real client, whose state is global, and a
// peer playing the server. Because that state is global, SetUp must put it in a known condition
// and TearDown must undo it, or one test would leak into the next.
class Reliable : public testing::Test {
 protected:
  void SetUp() override {
    scratch_data_enter(&root, &data);
    doors = {};
    net_reliable_install();
    // The real send function is kept before it is replaced, so that TearDown can put it back.
    kept_send = net_socket_send;
    net_socket_send = fake_send;
    reliable_reset();
    client_sent.clear();
    net_client.socket = 4242;  // never a real socket: every send goes to fake_send
    net_client.own_slot = 3;
    // The peer below gets the same slot and id. Race 5 is the one the gate event payloads must
    // name to be applied.
    net_session.client_id = 77;
    net_session.race_id = 5;
    peer.slot = 3;
    peer.id = 77;
    game_clock = 10.0;
  }
  void TearDown() override {
    // The queues are emptied while the fake send is still installed; only then does the socket
    // become -1, which the client takes as not connected.
    reliable_reset();
    net_client.socket = -1;
    net_socket_send = kept_send;
    doors.restore();
    scratch_data_leave(root);
  }
  // Ticks of 1/128 s: the server's answers arrive and go through the client's dispatch, the client ticks, its
  // datagrams reach the server, and the server sends what is due.
  void run(int32_t ticks) {
    // The order within a tick matters. An acknowledgement made during dispatch goes up in the same
    // tick, but what the server answers is put on the link after arrive() was called, so the
    // client sees it in a later tick at the earliest.
    for (int32_t i = 0; i < ticks; ++i) {
      game_clock += 1.0 / 128;
      peer.now = game_clock;
      for (const datagram_bytes& d : down.arrive()) net_client_dispatch(d.data(), int32_t(d.size()));
      reliable_tick();
      for (const datagram_bytes& d : client_sent) up.send(d);
      // Without this, the next tick would put the same datagrams on the link again.
      client_sent.clear();
      std::vector<datagram_bytes> answers;
      for (const datagram_bytes& d : up.arrive()) reliable_peer_take(&peer, d, &answers);
      reliable_peer_send(&peer, &answers);
      for (const datagram_bytes& d : answers) down.send(d);
    }
  }
  void from_server(const datagram_bytes& d) { net_client_dispatch(d.data(), int32_t(d.size())); }
  // The sequences the client acknowledged since the last call.
  std::vector<uint32_t> acks() {
    // An acknowledgement is 13 bytes: the type 18, then slot, id and sequence of four bytes each,
    // so the sequence starts at 1 + 4 + 4 = 9. Other datagrams are discarded along with the ones
    // counted.
    std::vector<uint32_t> out;
    for (const datagram_bytes& d : client_sent)
      if (d.size() == 13 && d[0] == 18) out.push_back(get_u32(d.data() + 9));
    client_sent.clear();
    return out;
  }
  // Binary mode keeps the bytes exactly as given, with no line end conversion. The file index is
  // forgotten after the write, so an index built earlier can't hide the new file.
  void outgoing_file(const std::string& name, const std::string& bytes) {
    std::filesystem::create_directories(data + "outgoing");
    std::ofstream(data + "outgoing/" + name, std::ios::binary) << bytes;
    file_index_forget();
  }
  std::string root, data;
  reliable_peer peer;
  lossy_link up, down;
  decltype(net_socket_send) kept_send = nullptr;
  reliable_doors_kept doors;
};

TEST_F(Reliable, EveryMessageArrivesOnceInOrderThroughLossRepeatsAndReordering) {
  for (uint32_t seed : {1u, 2u, 3u}) {
    reliable_reset();
    // A fresh peer starts its sequences over, as the reset client does; if only one side
    // restarted, their numbers would no longer match.
    peer = {};
    peer.slot = 3, peer.id = 77;
    up = lossy_link_of(0.3, 0.2, 0.3, seed);
    // A different seed for each direction keeps the two links from making the same choices in
    // step.
    down = lossy_link_of(0.3, 0.2, 0.3, seed + 100);
    message_watch w;
    std::vector<std::string> said, heard;
    for (int i = 0; i < 30; ++i) {
      said.push_back("client line " + std::to_string(i));
      net_queue_reliable(REL_CHAT, said.back().data(), int32_t(said.back().size()));
      heard.push_back("server line " + std::to_string(i));
      reliable_peer_queue(&peer, REL_CHAT, heard.back());
    }
    // Only one message per direction is under way at a time, so 120 s for 30 messages leaves 4 s
    // each, about eight tries at one every half second.
    run(128 * 120);
    ASSERT_EQ(peer.delivered.size(), said.size()) << seed;
    for (size_t i = 0; i < said.size(); ++i) EXPECT_EQ(peer.delivered[i].second, said[i]) << seed;
    EXPECT_EQ(w.texts(), heard) << seed;
    EXPECT_EQ(reliable_state.outgoing, nullptr);
    EXPECT_EQ(reliable_state.pending_count, 0);
    EXPECT_TRUE(peer.outgoing.empty());
    EXPECT_GT(peer.duplicates, 0);  // the link did repeat and lose things
  }
}

TEST_F(Reliable, EarlyMessagesWaitForTheirTurnAndRepeatsAreDroppedButAcknowledged) {
  message_watch w;
  // Message 0 is shown at once. The first 2 is early and is kept, the second 2 is a repeat. Then 1
  // is shown and releases the kept 2, which makes 3 the next expected, and the last 1 is old.
  // Repeats are acknowledged too, since the first acknowledgement may have been lost and the
  // sender would otherwise never move on.
  for (uint32_t s : {0u, 2u, 2u, 1u, 1u}) from_server(server_reliable(s, REL_CHAT, "m" + std::to_string(s)));
  EXPECT_EQ(w.texts(), (std::vector<std::string>{"m0", "m1", "m2"}));
  EXPECT_EQ(acks(), (std::vector<uint32_t>{0, 2, 2, 1, 1}));
  EXPECT_EQ(reliable_state.next_expected, 3u);
  EXPECT_EQ(reliable_state.pending_count, 0);
}

TEST_F(Reliable, SequencesFarAheadAreNeitherKeptNorAcknowledged) {
  message_watch w;
  // Sequence 0 is held back, so none of these can be shown. Those beyond the window must stay
  // unacknowledged: an acknowledgement would make the server drop a message the client did not
  // keep.
  for (uint32_t s = 1; s <= 1000; ++s) from_server(server_reliable(s, REL_CHAT, "m" + std::to_string(s)));
  // The largest sequence is one step behind 0 if the numbers wrap, yet it is not treated as an old
  // repeat and gets no acknowledgement.
  from_server(server_reliable(0xffffffffu, REL_CHAT, "last"));
  EXPECT_EQ(reliable_state.pending_count, int32_t(RELIABLE_PENDING_WINDOW));
  EXPECT_EQ(acks().size(), size_t(RELIABLE_PENDING_WINDOW));
  // The missing message releases the whole window at once, hence one text more than the window
  // holds.
  from_server(server_reliable(0, REL_CHAT, "m0"));
  EXPECT_EQ(w.texts().size(), size_t(RELIABLE_PENDING_WINDOW) + 1);
  EXPECT_EQ(reliable_state.next_expected, RELIABLE_PENDING_WINDOW + 1);
  EXPECT_EQ(reliable_state.pending_count, 0);
}

TEST_F(Reliable, ShortAndForeignDatagramsChangeNothing) {
  for (datagram_bytes d : {datagram_bytes{17}, datagram_bytes{17, 0, 0}, datagram_bytes{18, 1}}) from_server(d);
  // A message of an unknown kind still uses up its sequence. If it didn't, everything after it
  // would wait forever.
  from_server(server_reliable(0, 99, "unknown kind"));  // taken and acknowledged, nothing shown
  EXPECT_EQ(reliable_state.next_expected, 1u);
  EXPECT_EQ(acks(), std::vector<uint32_t>{0});
}

TEST_F(Reliable, OnlyTheHeadGoesOutResentEveryHalfSecondUntilItsOwnAck) {
  net_queue_reliable(REL_CHAT, "a", 1);
  net_queue_reliable(REL_CHAT, "b", 1);
  std::vector<double> times;
  // These 256 ticks are 2 s. With 64 ticks to the half second, the sends fall near ticks 1, 65,
  // 129 and 193, and a fifth would come after the loop ends.
  for (int i = 0; i < 128 * 2; ++i) {
    game_clock += 1.0 / 128;
    reliable_tick();
    for (const datagram_bytes& d : client_sent) {
      EXPECT_EQ(get_u32(d.data() + 9), 0u);
      times.push_back(game_clock);
    }
    client_sent.clear();
  }
  ASSERT_EQ(times.size(), 4u);
  EXPECT_NEAR(times[1] - times[0], 0.5, 1.0 / 128 + 1e-9);
  from_server(server_ack(1));  // not the head's: nothing changes
  EXPECT_EQ(reliable_state.outgoing_count, 2);
  from_server(server_ack(0));
  EXPECT_EQ(reliable_state.outgoing_count, 1);
  EXPECT_EQ(reliable_state.outgoing->sequence, 1u);
}

TEST_F(Reliable, DatagramsCarryTheSlotAndIdOfWhenTheyAreSent) {
  // Queued under slot 3 and id 77, then both change before the tick. The header is therefore built
  // at sending time, and a message waiting in the queue goes out with current values.
  net_queue_reliable(REL_CHAT, "hello", 5);
  net_client.own_slot = 12;
  net_session.client_id = 901;
  game_clock += 0.01;
  reliable_tick();
  ASSERT_EQ(client_sent.size(), 1u);
  const datagram_bytes& d = client_sent[0];
  // 13 bytes of header, one for the kind and five of text.
  ASSERT_EQ(d.size(), 19u);
  EXPECT_EQ(d[0], 17);
  EXPECT_EQ(get_u32(d.data() + 1), 12u);
  EXPECT_EQ(get_u32(d.data() + 5), 901u);
  EXPECT_EQ(d[13], REL_CHAT);
  EXPECT_EQ(std::string(d.begin() + 14, d.end()), "hello");
}

TEST_F(Reliable, PayloadsAreCutAndOfflineQueuesAreRefused) {
  const std::string big(600, 'x');
  net_queue_reliable(REL_CHAT, big.data(), int32_t(big.size()));
  // The 600 bytes are shortened to the limit, not refused and not split over several messages.
  EXPECT_EQ(reliable_state.outgoing->length, RELIABLE_DATAGRAM_MAX);
  net_client.socket = -1;
  message_watch w;
  net_queue_reliable(REL_CHAT, "x", 1);
  EXPECT_EQ(w.texts(), std::vector<std::string>{"Not connected to server"});
  EXPECT_EQ(reliable_state.outgoing_count, 1);
}

TEST_F(Reliable, ServerTextIsShownWithoutControlCharactersOrEscapes) {
  message_watch w;
  // The length of 20 is given because the text holds a zero byte, where a plain literal would end.
  // The escape takes the letter B after it along, the other control characters vanish singly, and
  // the zero ends the text. The literal is split after \x1b because B would be read as another hex
  // digit.
  from_server(server_reliable(0, REL_CHAT, std::string("ti\x1b" "Bme\r\nout\x07!\0hidden", 20)));
  EXPECT_EQ(w.texts(), std::vector<std::string>{"timeout!"});
}

TEST_F(Reliable, ServerCommandsSetTheKnockoutTableAndTheOffCourseTest) {
  struct {
    const char* text;
    std::vector<int32_t> first_three;  // entries 0, 1 and 15
  } cases[] = {
      {"knockout 5 7", {5, 7, 7}},
      {"knockout", {0, 0, 0}},
      {"  knockout 1 2 3 x 9", {1, 2, 3}},
      {"knockouts 5", {1, 2, 3}},  // no command: unchanged
      {"knockout 99999999999 -4", {INT32_MAX, -4, -4}},
  };
  // The cases build on each other: "knockouts 5" must leave the 1, 2, 3 of the case before it. The
  // last number read fills the remaining entries, so "5 7" puts 7 in entry 15, a word that is no
  // number ends the list, and a value too large becomes INT32_MAX.
  for (auto& c : cases) {
    net_server_command(c.text);
    EXPECT_EQ((std::vector<int32_t>{knockout_table[0], knockout_table[1], knockout_table[15]}), c.first_three)
        << c.text;
  }
  off_course_bias = 10, off_course_scale = 1.5f;
  // The last two texts, one with a value that is not a number and one with none, must leave 4.5
  // and 2 in place.
  for (const char* text : {"off_course_bias 4.5", "off_course_scale 2", "off_course_bias nan", "off_course_scale"})
    net_server_command(text);
  EXPECT_EQ(off_course_bias, 4.5f);
  EXPECT_EQ(off_course_scale, 2.0f);
  off_course_bias = 10, off_course_scale = 1.5f;
  std::fill(std::begin(knockout_table), std::end(knockout_table), 0);
}

TEST_F(Reliable, NoArcadeSwitchesArcadePhysicsOffOnLocalBikes) {
  test_physics_world();
  bike_record* mine = bike_create("450sxf(2013)", 0, "1", nullptr, nullptr, nullptr, nullptr);
  bike_record* robot = bike_create("450sxf(2013)", 1, "2", nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(mine && robot);
  rider_slots[0] = mine, rider_control[0] = CONTROL_LOCAL;
  rider_slots[1] = robot, rider_control[1] = CONTROL_ROBOT;
  bike_set_arcade(mine, 1);
  bike_set_arcade(robot, 1);
  arcade_setting.index = 1;
  message_watch w;
  // Only the bike under local control loses the flag; the robot keeps its arcade physics.
  net_server_command("no_arcade");
  EXPECT_EQ(w.texts(), std::vector<std::string>{"Arcade physics disabled"});
  EXPECT_EQ(mine->arcade_flags & ARCADE_PHYSICS, 0);
  EXPECT_NE(robot->arcade_flags & ARCADE_PHYSICS, 0);
  EXPECT_EQ(server_no_arcade, 1);
  server_no_arcade = 0;
  net_session.arcade_forbidden = 0;
  // The slots are cleared before the bikes are freed, so that no slot is left pointing at freed
  // memory.
  rider_slots[0] = rider_slots[1] = nullptr;
  bike_free(mine);
  bike_free(robot);
}

// Builds the body of a gate event message: race, count, then slot, gate and ticks for each record.
// The count is passed separately so that a test can claim more records than follow.
datagram_bytes gate_payload(uint32_t race, uint32_t count, std::vector<std::array<uint32_t, 3>> records) {
  datagram_bytes d;
  put_u32(&d, race);
  put_u32(&d, count);
  for (auto& r : records)
    for (uint32_t v : r) put_u32(&d, v);
  return d;
}

TEST_F(Reliable, GateEventsFillTheOtherRidersGateTicks) {
  test_physics_world();
  race_laps = 3;
  first_lap_steps = normal_lap_steps = 4;
  bike_record* bikes[3] = {};
  for (int32_t s = 0; s < 3; ++s) {
    bikes[s] = bike_create("450sxf(2013)", s + 2, "7", nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(bikes[s], nullptr);
    // Bikes 0, 1 and 2 sit in slots 2, 3 and 4, so bikes[1] is the client's own rider.
    rider_slots[s + 2] = bikes[s];
    rider_control[s + 2] = CONTROL_REPLAYED;
  }
  // slot 3 is our own; slot 200 and the empty slot 9 are skipped; the count claims more records than there are.
  const datagram_bytes p = gate_payload(5, 40, {{2, 0, 900}, {2, 1, 1300}, {3, 0, 500}, {4, 0, 950}, {200, 0, 1},
                                                 {9, 0, 1}, {2, 0xfffffff0u, 5}});
  // The payload is 8 + 7 * 12 = 92 bytes, while a count of 40 would need 488, so reading has to
  // stop at the end of the data. The last record names a gate far out of range and must not
  // disturb the two gates slot 2 already has.
  from_server(server_reliable(0, REL_GATE_EVENTS, std::string(p.begin(), p.end())));
  EXPECT_EQ(rider_gates_passed(bikes[0]), 2);
  EXPECT_EQ(rider_gate_time(bikes[0], 0), 900);
  EXPECT_EQ(rider_gate_time(bikes[0], 1), 1300);
  EXPECT_EQ(rider_gates_passed(bikes[1]), 0);
  EXPECT_EQ(rider_gate_time(bikes[2], 0), 950);
  // A later event for an earlier gate cuts the record back; another race's events are ignored.
  const datagram_bytes back = gate_payload(5, 1, {{2, 0, 910}});
  net_apply_gate_events(back.data(), int32_t(back.size()));
  // The event for gate 0 replaces 900 with 910 and drops gate 1, leaving one gate passed.
  EXPECT_EQ(rider_gates_passed(bikes[0]), 1);
  EXPECT_EQ(rider_gate_time(bikes[0], 0), 910);
  const datagram_bytes other = gate_payload(6, 1, {{4, 1, 2000}});
  net_apply_gate_events(other.data(), int32_t(other.size()));
  EXPECT_EQ(rider_gates_passed(bikes[2]), 1);
  for (int32_t s = 0; s < 3; ++s) {
    rider_slots[s + 2] = nullptr;
    bike_free(bikes[s]);
  }
  first_lap_steps = normal_lap_steps = 0;
}

TEST_F(Reliable, AFileGoesFromOutgoingWholeThroughALossyLink) {
  std::string bytes;
  // The bytes vary along the file, so a lost, repeated or swapped part would show in the
  // comparison. At 256 bytes a part, 3000 bytes make eleven full parts and one of 184.
  for (int i = 0; i < 3000; ++i) bytes.push_back(char((i * 7919) >> 3));
  outgoing_file("lap.dat", bytes);
  up = lossy_link_of(0.25, 0.1, 0.2, 7);
  down = lossy_link_of(0.25, 0.1, 0.2, 8);
  message_watch w;
  net_send_file("/sendfile lap.dat");
  EXPECT_EQ(w.texts(), std::vector<std::string>{"Sending file"});
  run(128 * 200);
  EXPECT_EQ(peer.file_name, "lap.dat");
  EXPECT_EQ(peer.file, bytes);
  EXPECT_EQ(peer.delivered.front().second, "sendfile");
  EXPECT_EQ(file_transfer.file, nullptr);
  EXPECT_EQ(file_transfer.send_ready, 0);  // a later "sendready" alone sends nothing
  EXPECT_EQ(reliable_state.outgoing, nullptr);
}

TEST_F(Reliable, SixHundredBytesGoAsThreePartsAQuarterSecondApart) {
  outgoing_file("six", std::string(600, 'q'));
  net_send_file("/sendfile six");
  run(128 * 3);
  // 2 * 256 + 88 = 600; the last part carries just the remainder, without padding.
  EXPECT_EQ(peer.part_sizes, (std::vector<size_t>{256, 256, 88}));
  ASSERT_EQ(peer.part_times.size(), 3u);
  EXPECT_NEAR(peer.part_times[1] - peer.part_times[0], 0.25, 2.0 / 128);
  EXPECT_NEAR(peer.part_times[2] - peer.part_times[1], 0.25, 2.0 / 128);
  EXPECT_EQ(peer.delivered.back().second, "namefile six");
}

TEST_F(Reliable, FilePartsWaitWhileTheServerAcknowledgesNothing) {
  outgoing_file("big", std::string(20000, 'z'));
  net_send_file("/sendfile big");
  run(128);  // the request and its "sendready" go through
  ASSERT_EQ(file_transfer.send_ready, 1);
  peer.acks_paused = true;
  run(128 * 10);
  // Ten seconds at four parts a second would queue 40 parts, so it is the window that stops them.
  // The equal outgoing count shows that nothing but file parts is waiting.
  EXPECT_EQ(reliable_state.file_parts_queued, RELIABLE_FILE_WINDOW);
  EXPECT_EQ(reliable_state.outgoing_count, RELIABLE_FILE_WINDOW);
  peer.acks_paused = false;
  // 20000 bytes are 79 parts, which need about 20 s at a quarter second each; 60 s leaves room for
  // the pause to clear.
  run(128 * 60);
  EXPECT_EQ(peer.file.size(), 20000u);
}

TEST_F(Reliable, SendReadyCountsOnlyAfterOurOwnRequest) {
  outgoing_file("x.txt", "abc");
  net_server_command("sendready");  // nothing asked
  EXPECT_EQ(file_transfer.send_ready, 0);
  net_client.socket = -1;
  message_watch w;
  net_send_file("/sendfile x.txt");  // opened while offline: never sent later
  EXPECT_EQ(w.texts(), std::vector<std::string>{"Not connected to server"});
  EXPECT_EQ(file_transfer.file, nullptr);
  net_client.socket = 4242;
  // The connection is back, but the offline request left nothing behind, so this "sendready"
  // starts no transfer.
  net_server_command("sendready");
  run(128 * 2);
  EXPECT_TRUE(peer.delivered.empty());

  net_send_file("/sendfile x.txt");
  reliable_reset();  // a reset forgets the request
  net_server_command("sendready");
  EXPECT_EQ(file_transfer.send_ready, 0);
}

TEST_F(Reliable, SendDeniedStopsTheTransfer) {
  outgoing_file("x.txt", "abc");
  peer.deny_files = true;
  message_watch w;
  net_send_file("/sendfile x.txt");
  run(128 * 2);
  EXPECT_EQ(w.texts(), (std::vector<std::string>{"Sending file", "Send file denied"}));
  EXPECT_EQ(file_transfer.file, nullptr);
  EXPECT_STREQ(file_transfer.name_text, "");
  // The request itself is all that was delivered: neither file data nor a name follows a denial.
  EXPECT_EQ(peer.delivered.size(), 1u);
}

TEST_F(Reliable, SendFileRefusesBadNames) {
  outgoing_file("a.txt", "abc");
  outgoing_file("b.txt", "abc");
  struct {
    const char* line;
    std::vector<std::string> messages;
  } cases[] = {
      {"/sendfile a b", {"Filename may only contain alphanumeric characters, '_' or '.'"}},
      {"/sendfile ../config", {"Filename may only contain alphanumeric characters, '_' or '.'"}},
      {"/sendfile ..", {"Filename may only contain alphanumeric characters, '_' or '.'"}},
      {"/sendfile", {"Can't open file"}},  // the empty name passes and the folder itself is no file
      {"/sendfile missing.txt", {"Can't open file"}},
      {"/sendfile a.txt", {"Sending file"}},
      {"  /sendfile   b.txt", {"Stopping previous transfer", "Sending file"}},
  };
  // The cases share one transfer state and no ticks run between them, so a.txt is still open when
  // b.txt is asked for, and that gives the extra message. Spaces before the command and before the
  // name are skipped, but a space inside the name is refused.
  for (auto& c : cases) {
    message_watch w;
    net_send_file(c.line);
    EXPECT_EQ(w.texts(), c.messages) << c.line;
  }
  // The whole command is prepared when the file is opened, not just the name.
  EXPECT_STREQ(file_transfer.name_text, "namefile b.txt");
  message_watch w;
  // The line is 10 + 1014 = 1024 characters. Only the length is reported, with no message about
  // stopping the b.txt transfer.
  net_send_file(("/sendfile " + std::string(1014, 'a')).c_str());
  EXPECT_EQ(w.texts(), std::vector<std::string>{"Filename too long"});
}

TEST(ReliableFuzz, SeedsReplay) {
  const reliable_doors_kept doors;
  // The send function is global, so it is kept here and put back after the replay for the tests
  // that follow.
  const auto kept_send = net_socket_send;
  replay_fuzz_corpus("reliable_messages", fuzz_reliable_messages);
  net_socket_send = kept_send;
  doors.restore();
}

}  // namespace
