// RIPEMD-160 against published digests, across every padding boundary and in pieces; the hex comparison.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/ripemd160.h"

namespace {

// Checks RIPEMD-160 hashing and the comparison of a digest with hex text against known results.
// digest_of runs init, update and final on a fresh context, and to_hex turns the digest bytes into
// lower-case digits that compare directly with the expected strings. The table of vectors is
// hashed in one update per message, while the piecewise test takes that one-update digest as its
// reference. Tests that look at the counters or need the raw digest bytes drive a context by hand,
// in the same order: init, updates, final.
std::string to_hex(const uint8_t* digest) {
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  for (int i = 0; i < RIPEMD160_DIGEST_SIZE; ++i) {
    hex += digits[digest[i] >> 4];
    hex += digits[digest[i] & 15];
  }
  return hex;
}

// The piece size is the most bytes one update gets; 0 stands for the whole message in a single
// call.
std::string digest_of(const std::string& data, size_t piece = 0) {
  ripemd160_context context;
  ripemd160_init(&context);
  // Empty data makes no update at all, whatever the piece size, so the vector for "" checks init
  // followed directly by final.
  if (piece == 0) piece = data.size() ? data.size() : 1;
  // The last piece is cut to what is left: 300 bytes in pieces of 127 go in as 127, 127 and 46.
  for (size_t at = 0; at < data.size(); at += piece)
    ripemd160_update(&context, data.data() + at, std::min(piece, data.size() - at));
  ripemd160_final(&context);
  return to_hex(context.digest);
}

struct Vector {
  std::string data, hex;
};

const std::string fifty_six = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";

// The lengths sit on both sides of the padding limits. Padding takes one marker byte and eight
// length bytes, so 55 bytes are the most that fit a single 64-byte block and 56 spill into a
// second; 119 and 120 are the same pair one block later. The table is built on the first call.
const std::vector<Vector>& vectors() {
  static const std::vector<Vector> v = {
      {"", "9c1185a5c5e9fc54612808977ee8f548b2258d31"},
      {"a", "0bdc9d2d256b3ee9daae347be6f4dc835a467ffe"},
      {"abc", "8eb208f7e05d987a9b044a8e98c6b087f15a0bfc"},
      {"message digest", "5d0689ef49d2fae572b881b123a85ffa21595f36"},
      {"abcdefghijklmnopqrstuvwxyz", "f71c27109c692c1b56bbdceb5b9d2865b3708dbc"},
      {fifty_six.substr(0, 55), "d7134d2984c6db4078bcec9f39310a07b0413b8c"},  // padding fits the block
      {fifty_six, "12a053384a9c0c88e405a06c27dcf49ada62eb2b"},               // needs an extra block
      {std::string(57, 'a'), "eed82d19d597ab275b550ff3d6e0bc2a75350388"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "b0e20b6e3116640286ed3a87a5713079b21f5189"},
      {std::string(63, 'a'), "e640041293fe663b9bf3f8c21ffecac03819e6b2"},
      {std::string(64, 'a'), "9dfb7d374ad924f3f88de96291c33e9abed53e32"},  // one full block, padding alone
      {std::string(65, 'a'), "99724bb11811e7166af38f671b6a082d8ab4960b"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "9b752e45573d4b39f4dbd3323cab82bf63326bfb"},
      {std::string(119, 'a'), "23e398ff2bac815aa1bbb57ca2a669c841872919"},
      {std::string(120, 'a'), "c476770a6dae31fcee8d25efe6559a05c8024595"},
  };
  return v;
}

}  // namespace

TEST(Ripemd160, PublishedDigests) {
  for (const Vector& v : vectors()) EXPECT_EQ(digest_of(v.data), v.hex) << v.data.size() << " bytes";
}

TEST(Ripemd160, MillionLettersA) {
  // 1000 leaves 40 over when divided by 64, so successive updates start at a different fill of the
  // block: 0, 40, 16, 56, 32, 8, 48, 24, then 0 again.
  EXPECT_EQ(digest_of(std::string(1000000, 'a'), 1000), "52783243c1697bdbe16d37f97f68f08325dc1528");
}

TEST(Ripemd160, PiecesOfAnySizeGiveTheSameDigest) {
  std::string data;
  // The factor 37 is odd, so any 256 neighbouring bytes are all different, and a piece taken from
  // the wrong offset would change the data. 300 bytes make four full blocks and 44 bytes more.
  for (int i = 0; i < 300; ++i) data += char(i * 37 + 11);
  std::string whole = digest_of(data);
  for (size_t piece : {1, 2, 3, 7, 55, 56, 63, 64, 65, 127, 128, 299})
    EXPECT_EQ(digest_of(data, piece), whole) << "pieces of " << piece;

  // Empty updates between pieces change nothing, and the count spans both words correctly.
  ripemd160_context context;
  ripemd160_init(&context);
  ripemd160_update(&context, data.data(), 100);
  ripemd160_update(&context, data.data(), 0);
  ripemd160_update(&context, data.data() + 100, 200);
  EXPECT_EQ(context.byte_count_low, 300u);
  EXPECT_EQ(context.byte_count_high, 0u);
  EXPECT_EQ(context.block_fill, 300u % 64);
  ripemd160_final(&context);
  EXPECT_EQ(to_hex(context.digest), whole);
}

TEST(Ripemd160, ByteCountCarriesIntoHighWord) {
  ripemd160_context context;
  ripemd160_init(&context);
  // Presetting the low word saves hashing 4 GiB: 0xfffffff0 plus 18 is 2^32 + 2, which leaves 2 in
  // the low word and carries 1 into the high one. No digest is taken, as the count no longer fits
  // the data.
  context.byte_count_low = 0xfffffff0u;
  ripemd160_update(&context, "0123456789abcdefXY", 18);
  EXPECT_EQ(context.byte_count_low, 2u);
  EXPECT_EQ(context.byte_count_high, 1u);
}

TEST(DigestMatchesHex, EitherCaseMatchesAndAnyDifferenceFails) {
  ripemd160_context context;
  ripemd160_init(&context);
  ripemd160_update(&context, "abc", 3);
  ripemd160_final(&context);
  const uint8_t* d = context.digest;

  EXPECT_EQ(digest_matches_hex("8eb208f7e05d987a9b044a8e98c6b087f15a0bfc", d), 1);
  EXPECT_EQ(digest_matches_hex("8EB208F7E05D987A9B044A8E98C6B087F15A0BFC", d), 1);
  // The comparison ends after the 40 digits of the digest, so text behind them does not matter.
  EXPECT_EQ(digest_matches_hex("8eb208f7e05d987a9b044a8e98c6b087f15a0bfc trailing text", d), 1);

  const char* mismatches[] = {
      "8eb208f7e05d987a9b044a8e98c6b087f15a0bfd",  // last digit
      "9eb208f7e05d987a9b044a8e98c6b087f15a0bfc",  // first digit
      "8eb208f7e05d987a9b044a8e98c6b087f15a0b",    // one byte short
      "8eb208f7e05d987a9b044a8e98c6b087f15a0bf",   // odd length: ends inside a byte
      "",
      "8eb208f7e05d987a9b044a8e98c6b087f15a0bxc",  // not a digit
      " 8eb208f7e05d987a9b044a8e98c6b087f15a0bf",  // misaligned by a blank
  };
  for (const char* hex : mismatches) EXPECT_EQ(digest_matches_hex(hex, d), 0) << '"' << hex << '"';
}

TEST(DigestMatchesHex, ShortTextIsNotReadPastItsEnd) {
  // A text exactly as long as given, with no terminator room beyond it: the sanitizer build catches any over-read.
  ripemd160_context context;
  ripemd160_init(&context);
  ripemd160_final(&context);
  // The digits are a correct beginning of the digest of the empty message, so no wrong digit stops
  // the comparison early; it has to notice the terminator itself, even at 39 digits, in the middle
  // of the last byte.
  for (size_t length : {0, 1, 2, 3, 39}) {
    std::string full = "9c1185a5c5e9fc54612808977ee8f548b2258d31";
    std::unique_ptr<char[]> text(new char[length + 1]);
    full.copy(text.get(), length);
    text[length] = '\0';
    EXPECT_EQ(digest_matches_hex(text.get(), context.digest), 0) << length << " digits";
  }
}
