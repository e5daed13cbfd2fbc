// The AES-256 block cipher with its round keys derived on the fly, so a context holds only three 32-byte keys.
#pragma once
#include <cstdint>

struct aes256_context {
  uint8_t key[32];             // working key: the two round keys in use; overwritten while a block is processed
  uint8_t encryption_key[32];  // the cipher key itself (round keys 0 and 1)
  uint8_t decryption_key[32];  // the key expansion's final state (round key 14 and the unused half after it)
};

void aes256_key_setup(aes256_context* context, const uint8_t key[32]);
void aes256_encrypt_block(aes256_context* context, uint8_t block[16]);  // in place
void aes256_decrypt_block(aes256_context* context, uint8_t block[16]);  // in place
void aes256_wipe(aes256_context* context);                              // all three keys become zero bytes
