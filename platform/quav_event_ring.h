// The window's input event ring: 256 time-stamped events kept in stamp order, and its push and pops.
#pragma once
#include <cstdint>

constexpr int32_t QUAV_EVENT_RING_SIZE = 256;
constexpr uint32_t QUAV_RELEASED = 0x80000000u;  // in a ring entry's code: the event is a release

struct quav_event_ring {
  int32_t head;    // index of the oldest entry, 0..255
  int32_t count;   // entries queued, 0..256; entry k lies at (head + k) mod 256
  uint32_t codes[QUAV_EVENT_RING_SIZE];         // event code, QUAV_RELEASED set for a release
  int32_t seconds[QUAV_EVENT_RING_SIZE];        // stamp of quav_time's clock
  int32_t microseconds[QUAV_EVENT_RING_SIZE];
};

// Queues an event at its place by stamp (after entries with an equal stamp); a full ring drops it.
// Called with the window's event lock held.
void quav_event_push(quav_event_ring* ring, int32_t code, int pressed, int32_t seconds, int32_t microseconds);

// Takes the oldest event: its code without QUAV_RELEASED, pressed 1 or 0, and its stamp. 0 when empty.
int quav_event_pop(quav_event_ring* ring, int32_t* code, int* pressed, int32_t* seconds, int32_t* microseconds);

// Takes the oldest event only when it is stamped at or before the limit; else 0 and the ring is unchanged.
int quav_event_pop_before(quav_event_ring* ring, int32_t* code, int* pressed, int32_t limit_seconds,
                          int32_t limit_microseconds);

// Places still free.
inline int32_t quav_event_room(const quav_event_ring* ring) { return QUAV_EVENT_RING_SIZE - ring->count; }
