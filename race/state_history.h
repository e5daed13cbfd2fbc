// The remote riders' state history: per rider slot a ring of the last 128 state frames received, with the frame of
// any tick looked up, interpolated between the two frames around it or made up from the live bike.
#pragma once
#include <cstdint>

#include "bike/rider_state_frame.h"

constexpr int32_t STATE_HISTORY_LENGTH = 128;

// One slot's ring. Entries are appended in arrival order; head is the newest.
struct state_history_ring {
  int32_t ticks[STATE_HISTORY_LENGTH];  // tick of each entry, -1 empty
  uint8_t frames[STATE_HISTORY_LENGTH][RIDER_STATE_FRAME_BYTES];
  int32_t head;                         // 0..127, the newest entry
};
extern state_history_ring state_history[160];

// Every slot empty: heads 0, all ticks -1.
void state_history_reset();
// Stores frame as slot's newest entry for tick, unless the newest entry already has that tick (the oldest entry is
// overwritten). Slots outside 0..159 are ignored.
void state_history_append(int32_t slot, int32_t tick, const uint8_t frame[RIDER_STATE_FRAME_BYTES]);
// The frame of slot at tick T: a stored frame, the interpolation of the two around T, the newest one when T is
// newer than all, else the live bike's frame (39 zero bytes without a bike). Always writes 39 bytes; the flag bit
// (bit 0 of byte 18) is cleared in every frame that was not stored for T. Returns 1.
int bike_frame_at_tick(int32_t slot, int32_t tick, uint8_t out[RIDER_STATE_FRAME_BYTES]);
// The mix of frames a and b by the fraction t (0: a as it is), decoded, mixed in double and encoded again.
void bike_frame_lerp(uint8_t out[RIDER_STATE_FRAME_BYTES], const uint8_t a[RIDER_STATE_FRAME_BYTES],
                     const uint8_t b[RIDER_STATE_FRAME_BYTES], double t);
// Points the race's bike_frame_at door at bike_frame_at_tick.
void state_history_install();
