// The game's one pseudo-random generator: MT19937, renewing one state word per draw.
#pragma once
#include <cstdint>

constexpr int32_t MT_STATE_WORDS = 624;

struct mt_state_record {
  uint32_t words[MT_STATE_WORDS];  // the generator's state; all 0 before the first seeding (draws then give 0)
  int32_t index;                   // 0..624: the next word to renew; 624 means start again at word 0
};

extern mt_state_record mt_state;

// The standard MT19937 initialisation from seed (race start passes the current tick).
void mt_seed(uint32_t seed);

// The next value of the standard MT19937 output sequence.
uint32_t mt_random();
