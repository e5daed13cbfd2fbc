// MT19937 drawn one word at a time against the reference sequence of the batch generator.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/mt_random.h"

namespace {

// The reference form: all 624 words renewed at once whenever the batch runs out.
struct batch_generator {
  uint32_t mt[624];
  int index = 624;
  explicit batch_generator(uint32_t seed) {
    mt[0] = seed;
    for (uint32_t i = 1; i < 624; ++i) mt[i] = 1812433253u * (mt[i - 1] ^ (mt[i - 1] >> 30)) + i;
  }
  uint32_t next() {
    if (index >= 624) {
      for (int i = 0; i < 624; ++i) {
        uint32_t y = (mt[i] & 0x80000000u) | (mt[(i + 1) % 624] & 0x7fffffffu);
        mt[i] = mt[(i + 397) % 624] ^ (y >> 1) ^ ((y & 1) ? 0x9908b0dfu : 0u);
      }
      index = 0;
    }
    uint32_t y = mt[index++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9d2c5680u;
    y ^= (y << 15) & 0xefc60000u;
    return y ^ (y >> 18);
  }
};

}  // namespace

TEST(MtRandom, UnseededGivesZero) {
  mt_state = {};
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(mt_random(), 0u);
}

TEST(MtRandom, Seed5489GivesReferenceValues) {
  mt_seed(5489);
  EXPECT_EQ(mt_state.index, 624);
  EXPECT_EQ(mt_state.words[623], 1812433253u * (mt_state.words[622] ^ (mt_state.words[622] >> 30)) + 623);
  std::vector<uint32_t> values;
  for (int i = 0; i < 10000; ++i) values.push_back(mt_random());
  EXPECT_EQ(values[0], 3499211612u);
  EXPECT_EQ(values[1], 581869302u);
  EXPECT_EQ(values[9999], 4123659995u);
}

TEST(MtRandom, OneWordPerDrawMatchesBatchForm) {
  for (uint32_t seed : {0u, 1u, 5489u, 19650218u, 0xffffffffu}) {
    mt_seed(seed);
    batch_generator reference(seed);
    for (int i = 0; i < 624 * 3 + 5; ++i) {
      ASSERT_EQ(mt_random(), reference.next()) << "seed " << seed << " draw " << i;
      // After 624 draws every word was renewed once; the 625th renews word 0 again.
      if (i == 623) {
        EXPECT_EQ(mt_state.index, 624);
        EXPECT_EQ(0, std::memcmp(mt_state.words, reference.mt, sizeof reference.mt));
      }
      if (i == 624) {
        EXPECT_EQ(mt_state.index, 1);
      }
    }
  }
}

TEST(MtRandom, ReseedingRestartsTheSequence) {
  mt_seed(42);
  uint32_t first = mt_random();
  for (int i = 0; i < 700; ++i) mt_random();
  mt_seed(42);
  EXPECT_EQ(mt_random(), first);
}
