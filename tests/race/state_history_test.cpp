// The remote riders' state history: exact and interpolated frames, the fallbacks, the ring's overwrite and
// duplicate ticks, and the mix of two frames field by field.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "race/race_services.h"
#include "race/state_history.h"

namespace {

using frame_bytes = std::vector<uint8_t>;

frame_bytes filled(uint8_t v) { return frame_bytes(39, v); }

void put_le(frame_bytes& f, int at, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) f[size_t(at + i)] = uint8_t(v >> (8 * i));
}

uint32_t get_le(const frame_bytes& f, int at, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) v |= uint32_t(f[size_t(at + i)]) << (8 * i);
  return v;
}

frame_bytes at_tick(int32_t slot, int32_t tick) {
  frame_bytes out(39, 0xcc);
  EXPECT_EQ(bike_frame_at_tick(slot, tick, out.data()), 1);
  return out;
}

frame_bytes lerp(const frame_bytes& a, const frame_bytes& b, double t) {
  frame_bytes out(39);
  bike_frame_lerp(out.data(), a.data(), b.data(), t);
  return out;
}

class StateHistory : public ::testing::Test {
 protected:
  void SetUp() override {
    state_history_reset();
    rider_slots[4] = nullptr;
  }
};

TEST_F(StateHistory, ExactNewerAndEmptyLookups) {
  frame_bytes f = filled(0x41);  // byte 18's flag bit set, as in a frame from a live bike
  state_history_append(4, 100, f.data());
  state_history_append(4, 104, filled(0x51).data());
  EXPECT_EQ(at_tick(4, 100), f);           // stored: byte for byte, flag kept
  EXPECT_EQ(at_tick(4, 104), filled(0x51));
  frame_bytes newest = at_tick(4, 200);  // newer than all: the newest, flag cleared
  frame_bytes want = filled(0x51);
  want[18] = 0x50;
  EXPECT_EQ(newest, want);
  EXPECT_EQ(at_tick(4, 50), f);         // older than all: the oldest known
  EXPECT_EQ(at_tick(5, 100), filled(0));  // nothing stored and no bike: zeros
  EXPECT_EQ(at_tick(-1, 100), filled(0));
  EXPECT_EQ(at_tick(160, 100), filled(0));
}

TEST_F(StateHistory, BetweenTwoEntriesTheFractionOfTheWay) {
  frame_bytes a = filled(0), b = filled(0);
  put_le(a, 0, 0, 3);
  put_le(b, 0, 4000000, 3);  // x
  a[17] = 0;
  b[17] = 200;  // steering
  state_history_append(4, 100, a.data());
  state_history_append(4, 104, b.data());
  frame_bytes m = at_tick(4, 101);  // t = 0.25
  EXPECT_EQ(get_le(m, 0, 3), 1000000u);
  EXPECT_EQ(m[17], 50);
  EXPECT_EQ(m[18] & 1, 0);
}

TEST_F(StateHistory, DuplicateTicksOverwriteAndDisorder) {
  state_history_append(4, 10, filled(1).data());
  state_history_append(4, 10, filled(2).data());  // the newest already has this tick: not stored
  EXPECT_EQ(at_tick(4, 10), filled(1));
  EXPECT_EQ(state_history[4].head, 1);

  // 130 entries: the first two are overwritten; a tick older than every entry gets the live bike (zeros here).
  state_history_reset();
  for (int32_t t = 0; t < 130; ++t) state_history_append(4, 1000 + t, filled(uint8_t(t)).data());
  EXPECT_EQ(at_tick(4, 1003), filled(3));
  EXPECT_EQ(at_tick(4, 1002), filled(2));  // the oldest entry, exactly: the stored frame
  EXPECT_EQ(at_tick(4, 1001), filled(0));  // every entry is at or after it: the live bike's (none) frame
  EXPECT_EQ(at_tick(4, 1129), filled(129));
}

TEST(FrameLerp, WheelAnglesWrapForward) {
  frame_bytes a = filled(0), b = filled(0);
  a[34] = 250;
  b[34] = 5;
  a[35] = 5;
  b[35] = 250;  // backwards across the wrap by 11/255 of a turn
  EXPECT_EQ(lerp(a, b, 0.25)[34], 252);
  EXPECT_EQ(lerp(a, b, 0.95)[34], 4);
  EXPECT_EQ(lerp(a, b, 0.25)[35], 2);
}

TEST(FrameLerp, QuaternionsOfOppositeSignMixToTheSameOrientation) {
  // (w, x, y, z) = (0.6, 0.8, 0, 0) and its negation.
  auto code = [](double q) { return uint32_t(std::floor((q + 1) / 2 * 65535)); };
  frame_bytes a = filled(0), b = filled(0);
  const double q[4] = {0.6, 0.8, 0, 0};
  for (int i = 0; i < 4; ++i) {
    put_le(a, 9 + 2 * i, code(q[i]), 2);
    put_le(b, 9 + 2 * i, code(-q[i]), 2);
    put_le(a, 26 + 2 * i, code(q[i]), 2);
    put_le(b, 26 + 2 * i, code(q[i]), 2);
  }
  frame_bytes m = lerp(a, b, 0.5);
  for (int field : {9, 26}) {
    double w = get_le(m, field, 2) / 65535.0 * 2 - 1, x = get_le(m, field + 2, 2) / 65535.0 * 2 - 1;
    EXPECT_NEAR(std::fabs(w), 0.6, 1e-3) << field;
    EXPECT_NEAR(std::fabs(x), 0.8, 1e-3) << field;
    EXPECT_GT(w * x, 0) << field;
  }
}

TEST(FrameLerp, GearByteLowNibbleFromTheNearerFrame) {
  frame_bytes a = filled(0), b = filled(0);
  a[36] = 0x32;  // throttle 3, gear 2
  b[36] = 0xf7;  // rider down
  EXPECT_EQ(lerp(a, b, 0.25)[36], 0x32);
  EXPECT_EQ(lerp(a, b, 0.75)[36], 0x37);  // the down code whole, never a number between 2 and 7
  frame_bytes same = lerp(a, b, 0);
  EXPECT_EQ(same, a);
  a[18] = 1;
  EXPECT_EQ(lerp(a, b, 0.5)[18] & 1, 0);
}

}  // namespace
