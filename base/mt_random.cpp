// MT19937 that renews one state word per draw, giving the same sequence as renewing all 624 at once.
#include "base/mt_random.h"

#include "platform/quav_check.h"

mt_state_record mt_state;

void mt_seed(uint32_t seed) {
  mt_state.words[0] = seed;
  for (uint32_t i = 1; i < MT_STATE_WORDS; ++i) {
    uint32_t previous = mt_state.words[i - 1];
    mt_state.words[i] = 1812433253u * (previous ^ (previous >> 30)) + i;
  }
  mt_state.index = MT_STATE_WORDS;
}

uint32_t mt_random() {
  QUAV_CHECK(mt_state.index >= 0 && mt_state.index <= MT_STATE_WORDS);
  if (mt_state.index > MT_STATE_WORDS - 1) mt_state.index = 0;
  int32_t i = mt_state.index;
  // Words i+1 and i+397 are renewed exactly when the batch form would have renewed them.
  uint32_t y = (mt_state.words[i] & 0x80000000u) | (mt_state.words[(i + 1) % MT_STATE_WORDS] & 0x7fffffffu);
  mt_state.words[i] = mt_state.words[(i + 397) % MT_STATE_WORDS] ^ (y >> 1) ^ ((y & 1) ? 0x9908b0dfu : 0u);
  mt_state.index = i + 1;

  uint32_t value = mt_state.words[i];
  value ^= value >> 11;
  value ^= (value << 7) & 0x9d2c5680u;
  value ^= (value << 15) & 0xefc60000u;
  value ^= value >> 18;
  return value;
}
