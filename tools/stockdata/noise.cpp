// Integer hashing, lattice value noise with optional period, and a xorshift sequence.
#include "tools/stockdata/noise.h"

#include <cmath>

namespace {

// Integer coordinates and a seed are hashed into repeatable lattice values, and the value noise
// functions blend the corners around a point with eased weights. The fractal functions add up such
// layers, giving an octave its own seed, and divide by the summed weights. Sequences start from
// the same hash, but then advance a state that the caller owns; the other functions keep nothing
// between calls.
float smooth(float t) { return t * t * (3.0f - 2.0f * t); }

int32_t wrap(int32_t v, int32_t period) {
  if (period <= 0) return v;
  int32_t m = v % period;
  // The remainder takes the sign of v: with period 8, v = -1 gives m = -1, which becomes 7.
  return m < 0 ? m + period : m;
}

float lerp(float a, float b, float t) { return a + (b - a) * t; }

}  // namespace

uint32_t noise_hash(int32_t x, int32_t y, int32_t z, uint32_t seed) {
  uint32_t h = seed * 0x9E3779B9u;
  h ^= static_cast<uint32_t>(x) * 0x85EBCA6Bu;
  h = (h << 13) | (h >> 19);
  h ^= static_cast<uint32_t>(y) * 0xC2B2AE35u;
  h = (h << 17) | (h >> 15);
  h ^= static_cast<uint32_t>(z) * 0x27D4EB2Fu;
  h ^= h >> 16;
  h *= 0x7FEB352Du;
  h ^= h >> 15;
  h *= 0x846CA68Bu;
  h ^= h >> 16;
  return h;
}

float noise_unit(int32_t x, int32_t y, int32_t z, uint32_t seed) {
  // 24 bits remain after the shift and a float holds them exactly, so the largest result stays
  // below 1.
  return static_cast<float>(noise_hash(x, y, z, seed) >> 8) * (1.0f / 16777216.0f);
}

float value_noise2(float x, float y, int32_t period, uint32_t seed) {
  float fx = std::floor(x), fy = std::floor(y);
  int32_t ix = static_cast<int32_t>(fx), iy = static_cast<int32_t>(fy);
  float tx = smooth(x - fx), ty = smooth(y - fy);
  // The upper corner is wrapped separately: with period 8, cell 7 blends corners 7 and 0, which
  // closes the seam.
  int32_t x0 = wrap(ix, period), x1 = wrap(ix + 1, period);
  int32_t y0 = wrap(iy, period), y1 = wrap(iy + 1, period);
  float a = noise_unit(x0, y0, 0, seed), b = noise_unit(x1, y0, 0, seed);
  float c = noise_unit(x0, y1, 0, seed), d = noise_unit(x1, y1, 0, seed);
  return lerp(lerp(a, b, tx), lerp(c, d, tx), ty);
}

float value_noise3(float x, float y, float z, uint32_t seed) {
  float fx = std::floor(x), fy = std::floor(y), fz = std::floor(z);
  int32_t ix = static_cast<int32_t>(fx), iy = static_cast<int32_t>(fy), iz = static_cast<int32_t>(fz);
  float tx = smooth(x - fx), ty = smooth(y - fy), tz = smooth(z - fz);
  float v[2][2][2];
  for (int k = 0; k < 2; ++k)
    for (int j = 0; j < 2; ++j)
      for (int i = 0; i < 2; ++i) v[k][j][i] = noise_unit(ix + i, iy + j, iz + k, seed);
  float a = lerp(lerp(v[0][0][0], v[0][0][1], tx), lerp(v[0][1][0], v[0][1][1], tx), ty);
  float b = lerp(lerp(v[1][0][0], v[1][0][1], tx), lerp(v[1][1][0], v[1][1][1], tx), ty);
  return lerp(a, b, tz);
}

// Needs at least one octave, since the summed weight is the divisor.
float fractal_noise2(float x, float y, int32_t period, int octaves, uint32_t seed) {
  float sum = 0, weight = 1, total = 0;
  for (int o = 0; o < octaves; ++o) {
    sum += weight * value_noise2(x, y, period, seed + static_cast<uint32_t>(o) * 7919u);
    total += weight;
    x *= 2;
    y *= 2;
    // The coordinates have doubled too, so the octaves still repeat together over the original
    // period.
    if (period > 0) period *= 2;
    weight *= 0.5f;
  }
  return sum / total;
}

float fractal_noise3(float x, float y, float z, int octaves, uint32_t seed) {
  float sum = 0, weight = 1, total = 0;
  for (int o = 0; o < octaves; ++o) {
    sum += weight * value_noise3(x, y, z, seed + static_cast<uint32_t>(o) * 7919u);
    total += weight;
    x *= 2;
    y *= 2;
    z *= 2;
    weight *= 0.5f;
  }
  return sum / total;
}

noise_sequence noise_sequence_start(uint32_t seed) {
  // Xorshift can never leave state 0, so the lowest bit is forced on.
  noise_sequence s{noise_hash(0, 0, 0, seed) | 1u};
  return s;
}

float noise_next(noise_sequence* s) {
  uint32_t x = s->state;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  s->state = x;
  return static_cast<float>(x >> 8) * (1.0f / 16777216.0f);
}
