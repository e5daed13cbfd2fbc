// AES-256 (14 rounds) on 16-byte blocks; the key expansion runs forwards for enciphering and backwards for deciphering.
#include "base/aes256.h"

#include <array>
#include <cstring>
#include <utility>

namespace {

constexpr uint8_t xtime(uint8_t x) { return static_cast<uint8_t>((x << 1) ^ (x & 0x80 ? 0x1b : 0)); }

constexpr uint8_t rotate_left(uint8_t x, int n) { return static_cast<uint8_t>((x << n) | (x >> (8 - n))); }

// The substitution box: the multiplicative inverse in GF(2^8) followed by the standard affine map. The inverses come
// from the powers of the generator 3: the inverse of 3^i is 3^(255 - i).
constexpr std::array<uint8_t, 256> make_sbox() {
  std::array<uint8_t, 256> power{}, logarithm{};
  uint8_t x = 1;
  for (int i = 0; i < 255; ++i) {
    power[i] = x;
    logarithm[x] = static_cast<uint8_t>(i);
    x = static_cast<uint8_t>(x ^ xtime(x));  // times 3
  }
  std::array<uint8_t, 256> box{};
  for (int v = 0; v < 256; ++v) {
    uint8_t inverse = v ? power[(255 - logarithm[v]) % 255] : 0;
    box[v] = static_cast<uint8_t>(inverse ^ rotate_left(inverse, 1) ^ rotate_left(inverse, 2) ^
                                  rotate_left(inverse, 3) ^ rotate_left(inverse, 4) ^ 0x63);
  }
  return box;
}

constexpr std::array<uint8_t, 256> make_inverse(const std::array<uint8_t, 256>& box) {
  std::array<uint8_t, 256> inverse{};
  for (int x = 0; x < 256; ++x) inverse[box[x]] = static_cast<uint8_t>(x);
  return inverse;
}

constexpr std::array<uint8_t, 256> sbox = make_sbox();
constexpr std::array<uint8_t, 256> inverse_sbox = make_inverse(sbox);
static_assert(sbox[0x00] == 0x63 && sbox[0x53] == 0xed && sbox[0xff] == 0x16);

void add_round_key(uint8_t* block, const uint8_t* round_key) {
  for (int i = 0; i < 16; ++i) block[i] ^= round_key[i];
}

void sub_bytes(uint8_t* block) {
  for (int i = 0; i < 16; ++i) block[i] = sbox[block[i]];
}

void inverse_sub_bytes(uint8_t* block) {
  for (int i = 0; i < 16; ++i) block[i] = inverse_sbox[block[i]];
}

// The block is stored column by column: byte 4c + r is row r of column c. Row r moves r columns to the left.
void shift_rows(uint8_t* b) {
  uint8_t t = b[1];
  b[1] = b[5], b[5] = b[9], b[9] = b[13], b[13] = t;
  std::swap(b[2], b[10]), std::swap(b[6], b[14]);
  t = b[15];
  b[15] = b[11], b[11] = b[7], b[7] = b[3], b[3] = t;
}

void inverse_shift_rows(uint8_t* b) {
  uint8_t t = b[13];
  b[13] = b[9], b[9] = b[5], b[5] = b[1], b[1] = t;
  std::swap(b[2], b[10]), std::swap(b[6], b[14]);
  t = b[3];
  b[3] = b[7], b[7] = b[11], b[11] = b[15], b[15] = t;
}

void mix_columns(uint8_t* b) {
  for (int c = 0; c < 16; c += 4) {
    uint8_t a0 = b[c], a1 = b[c + 1], a2 = b[c + 2], a3 = b[c + 3];
    uint8_t all = a0 ^ a1 ^ a2 ^ a3;
    b[c] ^= all ^ xtime(a0 ^ a1);
    b[c + 1] ^= all ^ xtime(a1 ^ a2);
    b[c + 2] ^= all ^ xtime(a2 ^ a3);
    b[c + 3] ^= all ^ xtime(a3 ^ a0);
  }
}

// The inverse mixing is the forward one after multiplying each column by the polynomial {04}x^2 + {05}.
void inverse_mix_columns(uint8_t* b) {
  for (int c = 0; c < 16; c += 4) {
    uint8_t u = xtime(xtime(b[c] ^ b[c + 2]));
    uint8_t v = xtime(xtime(b[c + 1] ^ b[c + 3]));
    b[c] ^= u, b[c + 1] ^= v, b[c + 2] ^= u, b[c + 3] ^= v;
  }
  mix_columns(b);
}

// One step of the key expansion: the 32 bytes of round keys 2n, 2n+1 become those of 2n+2, 2n+3. The round
// constant is used, then doubled.
void expand_forwards(uint8_t* k, uint8_t* round_constant) {
  k[0] ^= sbox[k[29]] ^ *round_constant;
  k[1] ^= sbox[k[30]];
  k[2] ^= sbox[k[31]];
  k[3] ^= sbox[k[28]];
  *round_constant = xtime(*round_constant);
  for (int i = 4; i < 16; ++i) k[i] ^= k[i - 4];
  for (int i = 16; i < 20; ++i) k[i] ^= sbox[k[i - 4]];
  for (int i = 20; i < 32; ++i) k[i] ^= k[i - 4];
}

// The step undone: round keys 2n+2, 2n+3 become 2n, 2n+1. The round constant is halved, then used.
void expand_backwards(uint8_t* k, uint8_t* round_constant) {
  for (int i = 31; i >= 20; --i) k[i] ^= k[i - 4];
  for (int i = 16; i < 20; ++i) k[i] ^= sbox[k[i - 4]];
  for (int i = 15; i >= 4; --i) k[i] ^= k[i - 4];
  *round_constant >>= 1;
  k[0] ^= sbox[k[29]] ^ *round_constant;
  k[1] ^= sbox[k[30]];
  k[2] ^= sbox[k[31]];
  k[3] ^= sbox[k[28]];
}

constexpr int EXPANSION_STEPS = 7;       // round keys 0..14 take seven steps past the cipher key
constexpr uint8_t LAST_CONSTANT = 0x80;  // the round constant after those seven steps

}  // namespace

void aes256_key_setup(aes256_context* context, const uint8_t key[32]) {
  std::memcpy(context->encryption_key, key, 32);
  std::memcpy(context->decryption_key, key, 32);
  uint8_t round_constant = 1;
  for (int i = 0; i < EXPANSION_STEPS; ++i) expand_forwards(context->decryption_key, &round_constant);
}

void aes256_encrypt_block(aes256_context* context, uint8_t block[16]) {
  uint8_t* k = context->key;
  std::memcpy(k, context->encryption_key, 32);
  uint8_t round_constant = 1;
  add_round_key(block, k);
  for (int round = 1; round < 14; ++round) {
    sub_bytes(block);
    shift_rows(block);
    mix_columns(block);
    if (round & 1) {
      add_round_key(block, k + 16);
    } else {
      expand_forwards(k, &round_constant);
      add_round_key(block, k);
    }
  }
  sub_bytes(block);
  shift_rows(block);
  expand_forwards(k, &round_constant);
  add_round_key(block, k);
}

void aes256_decrypt_block(aes256_context* context, uint8_t block[16]) {
  uint8_t* k = context->key;
  std::memcpy(k, context->decryption_key, 32);
  uint8_t round_constant = LAST_CONSTANT;
  add_round_key(block, k);
  inverse_shift_rows(block);
  inverse_sub_bytes(block);
  for (int round = 13; round > 0; --round) {
    if (round & 1) {
      expand_backwards(k, &round_constant);
      add_round_key(block, k + 16);
    } else {
      add_round_key(block, k);
    }
    inverse_mix_columns(block);
    inverse_shift_rows(block);
    inverse_sub_bytes(block);
  }
  add_round_key(block, k);
}

void aes256_wipe(aes256_context* context) {
  // Through a volatile pointer so the stores are not dropped as dead before a free.
  volatile uint8_t* bytes = reinterpret_cast<volatile uint8_t*>(context);
  for (size_t i = 0; i < sizeof *context; ++i) bytes[i] = 0;
}
