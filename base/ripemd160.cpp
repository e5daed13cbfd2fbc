// RIPEMD-160: the two-line compression function, the streaming context and the hexadecimal comparison.
#include "base/ripemd160.h"

#include <cstring>

#include "platform/quav_check.h"

namespace {

// Message word used at each of the 80 steps, left and right line.
constexpr uint8_t word_left[80] = {
    0, 1, 2,  3,  4,  5,  6,  7,  8, 9, 10, 11, 12, 13, 14, 15, 7,  4,  13, 1,  10, 6,  15, 3,  12, 0, 9,
    5, 2, 14, 11, 8,  3,  10, 14, 4, 9, 15, 8,  1,  2,  7,  0,  6,  13, 11, 5,  12, 1,  9,  11, 10, 0, 8,
    12, 4, 13, 3, 7,  15, 14, 5,  6, 2, 4,  0,  5,  9,  7,  12, 2,  10, 14, 1,  3,  8,  11, 6,  15, 13};
// Each group of 16 entries holds every index 0..15 once, so a round uses each message word once
// per line, in a different order.
constexpr uint8_t word_right[80] = {
    5,  14, 7,  0, 9, 2,  11, 4,  13, 6,  15, 8, 1,  10, 3,  12, 6,  11, 3, 7,  0, 13, 5,  10, 14, 15, 8,
    12, 4,  9,  1, 2, 15, 5,  1,  3,  7,  14, 6, 9,  11, 8,  12, 2,  10, 0, 4,  13, 8, 6,  4,  1,  3,  11,
    15, 0,  5,  12, 2, 13, 9,  7,  10, 14, 12, 15, 10, 4, 1,  5,  8,  7,  6, 2,  13, 14, 0,  3,  9,  11};
// Rotation at each step.
constexpr uint8_t shift_left[80] = {
    11, 14, 15, 12, 5,  8,  7,  9,  11, 13, 14, 15, 6,  7,  9,  8,  7,  6,  8,  13, 11, 9,  7,  15, 7,  12, 15,
    9,  11, 7,  13, 12, 11, 13, 6,  7,  14, 9,  13, 15, 14, 8,  13, 6,  5,  12, 7,  5,  11, 12, 14, 15, 14, 15,
    9,  8,  9,  14, 5,  6,  8,  6,  5,  12, 9,  15, 5,  11, 6,  8,  13, 12, 5,  12, 13, 14, 11, 8,  5,  6};
constexpr uint8_t shift_right[80] = {
    8,  9,  9,  11, 13, 15, 15, 5,  7,  7,  8,  11, 14, 14, 12, 6,  9,  13, 15, 7,  12, 8,  9,  11, 7,  7,  12,
    7,  6,  15, 13, 11, 9,  7,  15, 11, 8,  6,  6,  14, 12, 13, 5,  14, 13, 13, 7,  5,  15, 5,  8,  11, 14, 14,
    6,  14, 6,  9,  12, 9,  12, 5,  15, 8,  8,  5,  12, 9,  12, 5,  14, 6,  8,  13, 6,  5,  15, 13, 11, 11};
// Round constants of the left and the right line.
constexpr uint32_t constant_left[5] = {0x00000000, 0x5a827999, 0x6ed9eba1, 0x8f1bbcdc, 0xa953fd4e};
constexpr uint32_t constant_right[5] = {0x50a28be6, 0x5c4dd124, 0x6d703ef3, 0x7a6d76e9, 0x00000000};

// n must be 1..31, because shifting a 32-bit word by 32 is undefined; the callers pass table
// entries of 5..15 and the fixed 10.
inline uint32_t rotate_left(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// Round 1 takes y where x has a 1 bit and z elsewhere; round 3 selects between x and y by the bits
// of z.
template <int round> inline uint32_t round_function(uint32_t x, uint32_t y, uint32_t z) {
  if constexpr (round == 0) return x ^ y ^ z;
  if constexpr (round == 1) return (x & y) | (~x & z);
  if constexpr (round == 2) return (x | ~y) ^ z;
  if constexpr (round == 3) return (x & z) | (y & ~z);
  if constexpr (round == 4) return x ^ (y | ~z);
}

// One line of five chaining words (a..e) after the 80 steps.
struct line_words {
  uint32_t a, b, c, d, e;
};

// The 16 steps of one round on both lines; the right line runs the round functions in reverse order.
template <int round> inline void round_steps(line_words& l, line_words& r, const uint32_t x[16]) {
#pragma GCC unroll 16
  for (int k = 0; k < 16; ++k) {
    // The tables run through all five rounds: round 2 with k = 3 gives step 35, which takes x[4]
    // and rotates by 7 on the left line.
    int j = round * 16 + k;
    uint32_t t = rotate_left(l.a + round_function<round>(l.b, l.c, l.d) + x[word_left[j]] + constant_left[round],
                             shift_left[j]) + l.e;
    // The order matters: each word is copied onward before it is overwritten, and b takes t last,
    // after its old value has moved to c.
    l.a = l.e; l.e = l.d; l.d = rotate_left(l.c, 10); l.c = l.b; l.b = t;
    t = rotate_left(r.a + round_function<4 - round>(r.b, r.c, r.d) + x[word_right[j]] + constant_right[round],
                    shift_right[j]) + r.e;
    r.a = r.e; r.e = r.d; r.d = rotate_left(r.c, 10); r.c = r.b; r.b = t;
  }
}

// Mixes one 64-byte block into h. The words are assembled byte by byte as little-endian, so the
// result does not depend on the machine's byte order or the block's alignment.
void compress(uint32_t h[5], const uint8_t block[64]) {
  uint32_t x[16];
  for (int i = 0; i < 16; ++i)
    x[i] = uint32_t(block[4 * i]) | uint32_t(block[4 * i + 1]) << 8 | uint32_t(block[4 * i + 2]) << 16 |
           uint32_t(block[4 * i + 3]) << 24;

  line_words l = {h[0], h[1], h[2], h[3], h[4]};
  line_words r = l;
  round_steps<0>(l, r, x);
  round_steps<1>(l, r, x);
  round_steps<2>(l, r, x);
  round_steps<3>(l, r, x);
  round_steps<4>(l, r, x);
  // The two lines are added crosswise to the old chaining words. The new h[0] waits in t because
  // the old h[0] is still needed for h[4]; every other word is overwritten only after its last
  // use.
  uint32_t t = h[1] + l.c + r.d;
  h[1] = h[2] + l.d + r.e;
  h[2] = h[3] + l.e + r.a;
  h[3] = h[4] + l.a + r.b;
  h[4] = h[0] + l.b + r.c;
  h[0] = t;
}

// The terminating zero also gives -1, which is what stops digest_matches_hex at the end of a short
// text.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

void ripemd160_init(ripemd160_context* context) {
  std::memset(context, 0, sizeof *context);
  context->h[0] = 0x67452301;
  context->h[1] = 0xefcdab89;
  context->h[2] = 0x98badcfe;
  context->h[3] = 0x10325476;
  context->h[4] = 0xc3d2e1f0;
}

// Input may arrive in pieces of any size. With 60 bytes waiting and n = 10, 4 bytes complete the
// block, it is compressed, and the other 6 stay buffered.
void ripemd160_update(ripemd160_context* context, const void* bytes, size_t n) {
  QUAV_CHECK(context->block_fill < 64 && (n == 0 || bytes != nullptr));
  const uint8_t* in = static_cast<const uint8_t*>(bytes);
  size_t left = n;
  while (left > 0) {
    size_t take = sizeof context->block - context->block_fill;
    if (take > left) take = left;
    std::memcpy(context->block + context->block_fill, in, take);
    context->block_fill += uint32_t(take);
    in += take;
    left -= take;
    // A full block is compressed at once, so block_fill stays below 64 between calls and
    // ripemd160_final has room for its marker byte.
    if (context->block_fill == sizeof context->block) {
      compress(context->h, context->block);
      context->block_fill = 0;
    }
  }
  // Joining both halves in 64 bits carries an overflow of the low word into the high one.
  uint64_t count = (uint64_t(context->byte_count_high) << 32 | context->byte_count_low) + uint64_t(n);
  context->byte_count_low = uint32_t(count);
  context->byte_count_high = uint32_t(count >> 32);
}

// Pads the message, appends its length and writes the digest. The chaining words and byte count
// are not reset, so ripemd160_init must run before the context takes another message.
void ripemd160_final(ripemd160_context* context) {
  uint8_t* block = context->block;
  uint32_t fill = context->block_fill;
  block[fill++] = 0x80;
  // The length needs the last 8 bytes. With 55 bytes waiting, the marker makes fill 56 and one
  // block is enough; with 56 it becomes 57, so this block is zero-filled and compressed and the
  // length goes into another.
  if (fill > 56) {
    std::memset(block + fill, 0, 64 - fill);
    compress(context->h, block);
    fill = 0;
  }
  std::memset(block + fill, 0, 56 - fill);
  uint32_t bits_low = context->byte_count_low << 3;
  // The length is stored in bits, so the top three bits of the low byte count move into the high
  // word: 0x20000000 bytes give bits_low 0 and bits_high 1.
  uint32_t bits_high = context->byte_count_high << 3 | context->byte_count_low >> 29;
  for (int i = 0; i < 4; ++i) {
    block[56 + i] = uint8_t(bits_low >> (8 * i));
    block[60 + i] = uint8_t(bits_high >> (8 * i));
  }
  compress(context->h, block);
  context->block_fill = 0;
  for (int i = 0; i < 5; ++i)
    for (int b = 0; b < 4; ++b) context->digest[4 * i + b] = uint8_t(context->h[i] >> (8 * b));
}

// Compares pair by pair and stops at the first difference; "a5" becomes 10 << 4 | 5 = 165. Text
// after the 40th character is ignored.
int digest_matches_hex(const char* hex, const uint8_t* digest) {
  for (int i = 0; i < RIPEMD160_DIGEST_SIZE; ++i) {
    int high = hex_digit(hex[2 * i]);
    if (high < 0) return 0;  // checked before the second digit, so a short text ends the reading here
    int low = hex_digit(hex[2 * i + 1]);
    if (low < 0 || (high << 4 | low) != digest[i]) return 0;
  }
  return 1;
}
