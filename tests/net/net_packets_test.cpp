// The client's datagrams byte for byte, the password proof among them, and the bounded reader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/net_packets.h"

namespace {

// The writer call sits in the argument list, so it has filled the buffer before this body copies
// the n bytes it returned.
std::vector<uint8_t> bytes(const uint8_t* p, int32_t n) { return std::vector<uint8_t>(p, p + n); }

TEST(ClientPackets, GoldenBytes) {
  uint8_t p[NET_SEND_BYTES_MAX];
  EXPECT_EQ(bytes(p, net_write_hello(p, false)),
            (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 16, 0, 0, 0}));
  EXPECT_EQ(bytes(p, net_write_hello(p, true)), (std::vector<uint8_t>{0, 1, 0, 0, 0, 0, 0, 0, 0, 16, 0, 0, 0}));

  // Four different id bytes make a wrong byte order show: the low byte comes first, so 0x01020304
  // goes out as 4, 3, 2, 1.
  const uint32_t slot = 0x03, id = 0x01020304;
  EXPECT_EQ(bytes(p, net_write_short(p, 5, slot, id, 0xa1b2c3d4)),
            (std::vector<uint8_t>{5, 3, 0, 0, 0, 4, 3, 2, 1, 0xd4, 0xc3, 0xb2, 0xa1}));  // track ack: race id
  EXPECT_EQ(bytes(p, net_write_short(p, 9, slot, id, 7)),
            (std::vector<uint8_t>{9, 3, 0, 0, 0, 4, 3, 2, 1, 7, 0, 0, 0}));  // ready
  EXPECT_EQ(bytes(p, net_write_short(p, 13, slot, id, 1)),
            (std::vector<uint8_t>{13, 3, 0, 0, 0, 4, 3, 2, 1, 1, 0, 0, 0}));  // restart request
  EXPECT_EQ(bytes(p, net_write_short(p, 14, slot, id, 8)),
            (std::vector<uint8_t>{14, 3, 0, 0, 0, 4, 3, 2, 1, 8, 0, 0, 0}));  // restart ack
  EXPECT_EQ(bytes(p, net_write_bike_ack(p, slot, id, 7, 159)),
            (std::vector<uint8_t>{7, 3, 0, 0, 0, 4, 3, 2, 1, 7, 0, 0, 0, 159, 0, 0, 0}));
  EXPECT_EQ(bytes(p, net_write_disconnect(p, slot, id)), (std::vector<uint8_t>{15, 3, 0, 0, 0, 4, 3, 2, 1}));

  uint8_t frame[39];
  for (int i = 0; i < 39; ++i) frame[i] = uint8_t(100 + i);
  // One type byte and five little-endian words make 21 bytes, and the 39 of the frame bring it to
  // 60. The two ticks are 0x2710 = 10000 and 0x2712 = 10002.
  const uint8_t head[21] = {11, 3, 0, 0, 0, 4, 3, 2, 1, 7, 0, 0, 0, 0x10, 0x27, 0, 0, 0x12, 0x27, 0, 0};
  std::vector<uint8_t> state(60);
  for (int i = 0; i < 60; ++i) state[size_t(i)] = i < 21 ? head[i] : frame[i - 21];
  EXPECT_EQ(bytes(p, net_write_state(p, slot, id, 7, 10000, 10002, frame)), state);

  std::vector<uint8_t> info = {3, 3, 0, 0, 0, 4, 3, 2, 1, 0, 0, 0, 0};
  // The proof word ends at byte 13; zeros fill the gap up to 41, where the text starts. No
  // terminating zero is sent.
  info.resize(41, 0);
  for (char c : std::string("kx125||||\n12\nJo")) info.push_back(uint8_t(c));
  EXPECT_EQ(bytes(p, net_write_client_info(p, slot, id, 0, "kx125||||\n12\nJo")), info);
  const std::string long_info(2000, 'x');
  // The text is cut to 981 bytes, so the datagram stops at 1022 however long the description is.
  EXPECT_EQ(net_write_client_info(p, slot, id, 0, long_info.c_str()), 41 + 981);
}

TEST(ClientPackets, PasswordProofIsTheDigestOfPasswordAndIdReversed) {
  // RIPEMD-160 of "secret" and the id 0x01020304 as little-endian bytes begins f4 8b 20 8a.
  uint8_t p[NET_SEND_BYTES_MAX];
  const uint32_t proof = net_password_proof("secret", 0x01020304);
  net_write_client_info(p, 3, 0x01020304, proof, "");
  // The proof is 0xf48b208a, the digest's first four bytes with the first one highest, so writing
  // it low byte first reverses them.
  EXPECT_EQ(bytes(p + 9, 4), (std::vector<uint8_t>{0x8a, 0x20, 0x8b, 0xf4}));
  EXPECT_EQ(net_password_proof(nullptr, 5), 0u);
  EXPECT_NE(net_password_proof("secret", 0x01020305), proof);  // the id enters the digest
}

TEST(PacketReader, ShortFieldsReadAsAbsentNeverFromOlderBytes) {
  uint8_t d[16] = {2, 1, 0, 0, 0, 9, 9, 9};
  net_reader r = net_reader_of(d, 8, 1);
  EXPECT_EQ(net_read_u32(&r), 1u);
  EXPECT_FALSE(r.short_read);
  // Joining the three leftover nines would give 0x090909, so zero shows that a partial word is
  // dropped whole.
  EXPECT_EQ(net_read_u32(&r), 0u);  // three bytes left of the eight: bytes 8.. belong to no datagram
  EXPECT_TRUE(r.short_read);
  uint8_t out[4];
  net_reader s = net_reader_of(d, 7, 5);
  net_read_bytes(&s, out, 4);
  // Unlike a word, a byte field keeps the two bytes that are there and zeroes the rest. d[7] is
  // also 9, so reading past length 7 would show.
  EXPECT_EQ(bytes(out, 4), (std::vector<uint8_t>{9, 9, 0, 0}));
  EXPECT_TRUE(s.short_read);
}

}  // namespace
