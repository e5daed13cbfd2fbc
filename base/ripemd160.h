// RIPEMD-160, the game's one digest, and the comparison of a digest with its hexadecimal text.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int RIPEMD160_DIGEST_SIZE = 20;

struct ripemd160_context {
  uint32_t h[5];                          // chaining words
  uint8_t digest[RIPEMD160_DIGEST_SIZE];  // the result, valid after ripemd160_final
  uint32_t byte_count_low;                // bytes added so far, low 32 bits
  uint32_t byte_count_high;               // bytes added so far, high 32 bits
  uint8_t block[64];                      // input not yet compressed
  uint32_t block_fill;                    // bytes in block, 0..63 between calls
};

void ripemd160_init(ripemd160_context* context);
void ripemd160_update(ripemd160_context* context, const void* bytes, size_t n);
void ripemd160_final(ripemd160_context* context);

// 1 when the first 40 characters of hex (either case) spell the 20 digest bytes, else 0. A text that ends
// or holds anything but hexadecimal digits before its 40th character gives 0; nothing past its end is read.
int digest_matches_hex(const char* hex, const uint8_t* digest);
