// Deterministic pseudo-random numbers and value noise for the generated pictures, sounds and terrain.
#pragma once
#include <cstdint>

// A well-mixed 32-bit hash of up to three integers and a seed.
uint32_t noise_hash(int32_t x, int32_t y, int32_t z, uint32_t seed);

// The hash as a number in [0, 1).
float noise_unit(int32_t x, int32_t y, int32_t z, uint32_t seed);

// Smooth value noise in [0, 1] at (x, y) on a lattice of unit cells; with period > 0 the noise repeats every
// `period` cells in both directions, so a picture made of it tiles.
float value_noise2(float x, float y, int32_t period, uint32_t seed);

// Value noise in three dimensions, in [0, 1].
float value_noise3(float x, float y, float z, uint32_t seed);

// Sums of octaves: each octave doubles the frequency (and the period) and halves the weight; the result is
// scaled back into [0, 1].
float fractal_noise2(float x, float y, int32_t period, int octaves, uint32_t seed);
float fractal_noise3(float x, float y, float z, int octaves, uint32_t seed);

// A running generator (xorshift) for sequences: the same seed gives the same sequence everywhere.
struct noise_sequence {
  uint32_t state;  // never 0
};
noise_sequence noise_sequence_start(uint32_t seed);
float noise_next(noise_sequence* s);  // in [0, 1)
