// AES-256 against the published example vectors, the key schedule's end state, round trips and wiping.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "base/aes256.h"

namespace {

// Known key and block pairs are run through key setup, encryption and decryption, and the results
// are compared as lowercase hex text. Further tests use random data for round trips and check that
// a wiped context holds no key bytes. A context must go through aes256_key_setup before it is
// used; the block functions then work in place on 16 bytes.
std::string hex(const uint8_t* bytes, size_t n) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  // The high half goes first: 0x8e gives digits 8 and 14, written "8e".
  for (size_t i = 0; i < n; ++i) out += {digits[bytes[i] >> 4], digits[bytes[i] & 15]};
  return out;
}

// Reads two digits a byte until the terminator, which is looked for only at even positions, so the
// text needs an even number of digits and out needs room for half as many bytes.
void unhex(const char* text, uint8_t* out) {
  for (size_t i = 0; text[2 * i]; ++i) out[i] = static_cast<uint8_t>(std::stoi(std::string(text + 2 * i, 2), nullptr, 16));
}

TEST(Aes256, PublishedExampleEnciphersAndDeciphers) {
  uint8_t key[32];
  for (int i = 0; i < 32; ++i) key[i] = static_cast<uint8_t>(i);
  uint8_t block[16];
  unhex("00112233445566778899aabbccddeeff", block);
  aes256_context context;
  aes256_key_setup(&context, key);
  aes256_encrypt_block(&context, block);
  EXPECT_EQ(hex(block, 16), "8ea2b7ca516745bfeafc49904b496089");
  aes256_decrypt_block(&context, block);
  EXPECT_EQ(hex(block, 16), "00112233445566778899aabbccddeeff");
  // The original key is still in the context after one encryption and one decryption.
  EXPECT_EQ(hex(context.encryption_key, 32), hex(key, 32));
}

TEST(Aes256, KeySetupEndsAtTheLastRoundKey) {
  // The published key expansion example: words 56..59 are the last round key.
  uint8_t key[32];
  unhex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4", key);
  aes256_context context;
  aes256_key_setup(&context, key);
  // Four words of 4 bytes each, hence 16 bytes.
  EXPECT_EQ(hex(context.decryption_key, 16), "fe4890d1e6188d0b046df344706c631e");
  uint8_t block[16];
  unhex("6bc1bee22e409f96e93d7e117393172a", block);
  aes256_encrypt_block(&context, block);
  EXPECT_EQ(hex(block, 16), "f3eed1bdb5d2a03c064b5a7e3db181f8");
}

TEST(Aes256, RandomKeysAndBlocksRoundTripAndTheContextIsReusable) {
  // The fixed seed makes a failing trial number repeatable.
  std::mt19937 random(7);
  for (int trial = 0; trial < 200; ++trial) {
    uint8_t key[32], plain[16], block[16];
    for (uint8_t& b : key) b = static_cast<uint8_t>(random());
    for (uint8_t& b : plain) b = static_cast<uint8_t>(random());
    aes256_context context;
    aes256_key_setup(&context, key);
    std::memcpy(block, plain, 16);
    aes256_encrypt_block(&context, block);
    // Without this, two functions that did nothing would pass the round trip.
    EXPECT_NE(std::memcmp(block, plain, 16), 0);
    uint8_t again[16];
    std::memcpy(again, plain, 16);
    aes256_encrypt_block(&context, again);
    EXPECT_EQ(std::memcmp(block, again, 16), 0) << "the working key leaked from one block into the next";
    aes256_decrypt_block(&context, block);
    ASSERT_EQ(std::memcmp(block, plain, 16), 0) << "trial " << trial;
  }
}

TEST(Aes256, WipeLeavesOnlyZeroBytes) {
  uint8_t key[32];
  // The XOR with i below 32 changes only the low five bits, so no key byte is zero and an unwiped
  // one would show.
  for (int i = 0; i < 32; ++i) key[i] = static_cast<uint8_t>(0xa5 ^ i);
  aes256_context context;
  aes256_key_setup(&context, key);
  uint8_t block[16] = {1, 2, 3};
  aes256_decrypt_block(&context, block);  // fills the working key too
  aes256_wipe(&context);
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&context);
  for (size_t i = 0; i < sizeof context; ++i) ASSERT_EQ(bytes[i], 0) << "byte " << i;
}

}  // namespace
