// The remote riders' state history: the rings, their lookup by tick and the interpolation of two frames.
#include "race/state_history.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "race/race_services.h"

state_history_ring state_history[160];

namespace {

uint32_t get_le(const uint8_t* p, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= uint32_t(p[i]) << (8 * i);
  return v;
}

void put_le(uint8_t* p, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) p[i] = uint8_t(v >> (8 * i));
}

// A fraction field: raw / max mixed linearly, clamped to 0..1, floor(v x max).
void mix_fraction(uint8_t* out, const uint8_t* a, const uint8_t* b, int bytes, double t) {
  const double max = double((uint64_t(1) << (8 * bytes)) - 1);
  const double fa = get_le(a, bytes) / max, fb = get_le(b, bytes) / max;
  const double v = std::clamp(fa + (fb - fa) * t, 0.0, 1.0);
  put_le(out, uint32_t(std::floor(v * max)), bytes);
}

// A quaternion of four 16-bit fields, mixed along the shorter way and normalised.
void mix_quaternion(uint8_t* out, const uint8_t* a, const uint8_t* b, double t) {
  double qa[4], qb[4];
  double dot = 0;
  for (int i = 0; i < 4; ++i) {
    qa[i] = get_le(a + 2 * i, 2) / 65535.0 * 2 - 1;
    qb[i] = get_le(b + 2 * i, 2) / 65535.0 * 2 - 1;
    dot += qa[i] * qb[i];
  }
  if (dot < 0)
    for (double& q : qa) q = -q;
  double q[4], length = 0;
  for (int i = 0; i < 4; ++i) {
    q[i] = qa[i] + (qb[i] - qa[i]) * t;
    length += q[i] * q[i];
  }
  length = std::sqrt(length);
  for (int i = 0; i < 4; ++i) {
    const double c = std::clamp(length > 0 ? q[i] / length : q[i], -1.0, 1.0);
    put_le(out + 2 * i, uint32_t(std::floor((c + 1) / 2 * 65535)), 2);
  }
}

// A wheel angle byte (fraction of a turn): forward by up to 7/8 of a turn or back by up to 1/8.
uint8_t mix_wheel(uint8_t a_raw, uint8_t b_raw, double t) {
  double a = a_raw / 255.0, b = b_raw / 255.0;
  if (b < a - 0.125) a -= 1;
  else if (b > a + 0.875) b -= 1;
  double v = a + (b - a) * t;
  if (v < 0) v += 1;
  v = std::clamp(v, 0.0, 1.0);
  return uint8_t(std::floor(v * 255));
}

// The live bike's frame, or zeros without one; flag bit cleared.
void live_frame(int32_t slot, uint8_t out[RIDER_STATE_FRAME_BYTES]) {
  if (slot >= 0 && slot < MAX_RIDERS && rider_slots[slot]) rider_state_encode(rider_slots[slot], out);
  else std::memset(out, 0, RIDER_STATE_FRAME_BYTES);
  out[18] &= uint8_t(~1u);
}

}  // namespace

void state_history_reset() {
  for (state_history_ring& r : state_history) {
    r.head = 0;
    std::fill(std::begin(r.ticks), std::end(r.ticks), -1);
  }
}

void state_history_append(int32_t slot, int32_t tick, const uint8_t frame[RIDER_STATE_FRAME_BYTES]) {
  if (slot < 0 || slot >= MAX_RIDERS) return;
  state_history_ring& r = state_history[slot];
  if (r.ticks[r.head] == tick) return;
  r.head = (r.head + 1) % STATE_HISTORY_LENGTH;
  r.ticks[r.head] = tick;
  std::memcpy(r.frames[r.head], frame, RIDER_STATE_FRAME_BYTES);
}

void bike_frame_lerp(uint8_t out[RIDER_STATE_FRAME_BYTES], const uint8_t a[RIDER_STATE_FRAME_BYTES],
                     const uint8_t b[RIDER_STATE_FRAME_BYTES], double t) {
  if (t == 0) {
    std::memmove(out, a, RIDER_STATE_FRAME_BYTES);
    out[18] &= uint8_t(~1u);
    return;
  }
  uint8_t m[RIDER_STATE_FRAME_BYTES];
  for (int i = 0; i < 3; ++i) mix_fraction(m + 3 * i, a + 3 * i, b + 3 * i, 3, t);
  mix_quaternion(m + 9, a + 9, b + 9, t);
  for (int i = 17; i <= 19; ++i) mix_fraction(m + i, a + i, b + i, 1, t);
  for (int i = 0; i < 3; ++i) mix_fraction(m + 20 + 2 * i, a + 20 + 2 * i, b + 20 + 2 * i, 2, t);
  mix_quaternion(m + 26, a + 26, b + 26, t);
  m[34] = mix_wheel(a[34], b[34], t);
  m[35] = mix_wheel(a[35], b[35], t);
  // Gear, feet and the down flag are codes, not numbers: the low nibble comes whole from the nearer frame.
  m[36] = uint8_t((a[36] & 0xf0) | ((t < 0.5 ? a[36] : b[36]) & 0x0f));
  mix_fraction(m + 37, a + 37, b + 37, 2, t);
  m[18] &= uint8_t(~1u);
  std::memcpy(out, m, RIDER_STATE_FRAME_BYTES);
}

int bike_frame_at_tick(int32_t slot, int32_t tick, uint8_t out[RIDER_STATE_FRAME_BYTES]) {
  if (slot < 0 || slot >= MAX_RIDERS) {
    std::memset(out, 0, RIDER_STATE_FRAME_BYTES);
    return 1;
  }
  const state_history_ring& r = state_history[slot];
  int32_t a = r.head, n = 0;
  while (r.ticks[a] >= tick) {
    ++n;
    a = a == 0 ? STATE_HISTORY_LENGTH - 1 : a - 1;
    if (n > STATE_HISTORY_LENGTH - 1) break;
  }
  const int32_t next = (a + 1) % STATE_HISTORY_LENGTH;
  const int32_t b = r.ticks[a], d = r.ticks[next];
  if (n == 0) {
    if (b < 0) live_frame(slot, out);
    else {
      std::memcpy(out, r.frames[a], RIDER_STATE_FRAME_BYTES);
      out[18] &= uint8_t(~1u);
    }
    return 1;
  }
  // A full ring whose oldest entry is exactly the tick asked for (the usual case of the local rider's own states
  // read 127 ticks late) gives that stored frame, not the live bike's.
  if (n >= STATE_HISTORY_LENGTH && d == tick) {
    std::memcpy(out, r.frames[next], RIDER_STATE_FRAME_BYTES);
    return 1;
  }
  if (n >= STATE_HISTORY_LENGTH || (b < 0 && d < 0)) {
    live_frame(slot, out);
    return 1;
  }
  if (b < 0 || d == tick) {
    std::memcpy(out, r.frames[next], RIDER_STATE_FRAME_BYTES);
    return 1;
  }
  if (d <= b) {
    std::memcpy(out, r.frames[a], RIDER_STATE_FRAME_BYTES);
    return 1;
  }
  bike_frame_lerp(out, r.frames[a], r.frames[next], double(int64_t(tick) - b) / double(int64_t(d) - b));
  return 1;
}

void state_history_install() {
  state_history_reset();
  bike_frame_at = bike_frame_at_tick;
}
