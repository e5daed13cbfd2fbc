// The event ring: stamp order across pushes, the tick limit, and a full ring.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/quav_event_ring.h"

namespace {

struct popped {
  int32_t code;
  int pressed;
  bool operator==(const popped&) const = default;
};

// Everything stamped at or before (seconds, ms) in queue order.
std::vector<popped> take_until(quav_event_ring& ring, int32_t seconds, int32_t ms) {
  std::vector<popped> out;
  int32_t code;
  int pressed;
  while (quav_event_pop_before(&ring, &code, &pressed, seconds, ms * 1000)) out.push_back({code, pressed});
  return out;
}

}  // namespace

TEST(QuavEventRing, EventsComeOutByStampUnderTheTickLimit) {
  quav_event_ring ring{};
  constexpr int32_t key = 0x101e, button = 0x12340003;
  quav_event_push(&ring, key, 1, 5, 100000);
  quav_event_push(&ring, key, 0, 5, 300000);
  quav_event_push(&ring, button, 1, 5, 200000);  // polled late, stamped between the two
  quav_event_push(&ring, button, 0, 5, 300000);  // same stamp as the key release: arrival order is kept

  // A limit before the oldest event takes nothing and leaves the ring as it was.
  quav_event_ring before = ring;
  EXPECT_TRUE(take_until(ring, 5, 99).empty());
  EXPECT_EQ(0, memcmp(&before, &ring, sizeof ring));

  EXPECT_EQ(take_until(ring, 5, 150), (std::vector<popped>{{key, 1}}));
  EXPECT_EQ(take_until(ring, 5, 250), (std::vector<popped>{{button, 1}}));
  EXPECT_EQ(take_until(ring, 6, 0), (std::vector<popped>{{key, 0}, {button, 0}}));
  EXPECT_EQ(ring.count, 0);
}

TEST(QuavEventRing, PopGivesStampAndLimitComparesAcrossSeconds) {
  quav_event_ring ring{};
  quav_event_push(&ring, 27, 1, 9, 999000);
  int32_t code, seconds, us;
  int pressed;
  EXPECT_FALSE(quav_event_pop_before(&ring, &code, &pressed, 9, 998000));
  ASSERT_TRUE(quav_event_pop_before(&ring, &code, &pressed, 10, 0));
  EXPECT_EQ(code, 27);
  EXPECT_FALSE(quav_event_pop(&ring, &code, &pressed, &seconds, &us));

  quav_event_push(&ring, 0x2000, 0, 3, 4000);
  ASSERT_TRUE(quav_event_pop(&ring, &code, &pressed, &seconds, &us));
  EXPECT_EQ(code, 0x2000);
  EXPECT_EQ(pressed, 0);
  EXPECT_EQ(seconds, 3);
  EXPECT_EQ(us, 4000);
}

TEST(QuavEventRing, FullRingDropsTheNewestAndKeepsOrderAcrossTheWrap) {
  quav_event_ring ring{};
  ring.head = 200;  // start near the end of the arrays so the queue wraps
  // Pushed in reverse stamp order: each one sorts to the front.
  for (int32_t i = 0; i < QUAV_EVENT_RING_SIZE; ++i) quav_event_push(&ring, 0x1000 + i, 1, 0, (1000 - i) * 1000);
  EXPECT_EQ(quav_event_room(&ring), 0);
  quav_event_push(&ring, 0xDEAD, 1, 0, 0);  // the 257th: lost
  int32_t previous_ms = -1;
  int32_t code, seconds, us;
  int pressed, n = 0;
  while (quav_event_pop(&ring, &code, &pressed, &seconds, &us)) {
    EXPECT_NE(code, 0xDEAD);
    EXPECT_GT(us / 1000, previous_ms);
    previous_ms = us / 1000;
    ++n;
  }
  EXPECT_EQ(n, QUAV_EVENT_RING_SIZE);
}
