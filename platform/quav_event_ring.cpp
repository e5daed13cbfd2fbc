// The input event ring: pushes sorted into stamp order by exchange with their elders, pops from the head.
#include "platform/quav_event_ring.h"

#include <utility>

#include "platform/quav_check.h"
#include "platform/quav_time.h"

// Keeps the ring sorted at insertion, so the pops need only look at the head. A push writes behind
// the newest entry and swaps it towards the head until its elder is not later; the pops then
// advance the head. Neither locks, so callers must hold the event lock throughout.
void quav_event_push(quav_event_ring* ring, int32_t code, int pressed, int32_t seconds, int32_t microseconds) {
  QUAV_CHECK(ring->head >= 0 && ring->head < QUAV_EVENT_RING_SIZE && ring->count >= 0 &&
             ring->count <= QUAV_EVENT_RING_SIZE);
  if (ring->count >= QUAV_EVENT_RING_SIZE) return;
  // With head 250 and count 10 the free slot is 260 mod 256 = 4.
  int32_t at = (ring->head + ring->count) % QUAV_EVENT_RING_SIZE;
  uint32_t stored = static_cast<uint32_t>(code) & ~QUAV_RELEASED;
  ring->codes[at] = pressed ? stored : stored | QUAV_RELEASED;
  ring->seconds[at] = seconds;
  ring->microseconds[at] = microseconds;
  ++ring->count;
  while (at != ring->head) {
    // Adding the size first keeps the index from going negative: the slot before 0 is 255.
    int32_t before = (at + QUAV_EVENT_RING_SIZE - 1) % QUAV_EVENT_RING_SIZE;
    if (quav_stamp_at_or_before(ring->seconds[before], ring->microseconds[before], ring->seconds[at],
                                ring->microseconds[at]))
      break;
    // The three arrays describe one event per index and must move together.
    std::swap(ring->codes[before], ring->codes[at]);
    std::swap(ring->seconds[before], ring->seconds[at]);
    std::swap(ring->microseconds[before], ring->microseconds[at]);
    at = before;
  }
}

int quav_event_pop(quav_event_ring* ring, int32_t* code, int* pressed, int32_t* seconds, int32_t* microseconds) {
  if (ring->count <= 0) return 0;
  uint32_t c = ring->codes[ring->head];
  *code = static_cast<int32_t>(c & ~QUAV_RELEASED);
  *pressed = (c & QUAV_RELEASED) ? 0 : 1;
  if (seconds) *seconds = ring->seconds[ring->head];
  if (microseconds) *microseconds = ring->microseconds[ring->head];
  ring->head = (ring->head + 1) % QUAV_EVENT_RING_SIZE;
  --ring->count;
  return 1;
}

int quav_event_pop_before(quav_event_ring* ring, int32_t* code, int* pressed, int32_t limit_seconds,
                          int32_t limit_microseconds) {
  if (ring->count <= 0) return 0;
  // The head has the earliest stamp, so if it is too late, all others are too.
  if (!quav_stamp_at_or_before(ring->seconds[ring->head], ring->microseconds[ring->head], limit_seconds,
                               limit_microseconds))
    return 0;
  return quav_event_pop(ring, code, pressed, nullptr, nullptr);
}
