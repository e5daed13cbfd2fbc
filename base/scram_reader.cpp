// The enciphered-file reader: checks the header, then deciphers AES-256 CBC blocks as the stream asks for bytes.
#include "base/scram_reader.h"

#include <cstdlib>
#include <cstring>

#include "base/aes256.h"

#ifndef TARVEX_SCRAM_KEY
#define TARVEX_SCRAM_KEY SCRAM_DEFAULT_KEY
#endif

struct scram_reader {
  aes256_context cipher;  // keyed once at open
  FILE* file;             // not owned: the stream's file, standing at the next enciphered block
  uint64_t remaining;     // plain bytes not yet deciphered into block, <= SCRAM_MAX_LENGTH
  uint8_t chain[16];      // the previous enciphered block (the check block before the first data block)
  uint8_t block[16];      // the current deciphered block
  uint32_t block_read;    // bytes of block already delivered, <= block_valid
  uint32_t block_valid;   // bytes of block that are data, 0..16 (less than 16 only in the last block)
  int32_t damaged;        // 1 once a block could not be read or its filling was wrong; the data then ends
};

namespace {

uint8_t current_key[32];
int32_t key_chosen;  // 0 until the key was parsed from the build setting or set

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void choose_key() {
  if (key_chosen) return;
  // A build setting that is not 64 hex digits is caught by the build; fall back to the default all the same.
  if (!scram_parse_key(TARVEX_SCRAM_KEY, current_key)) scram_parse_key(SCRAM_DEFAULT_KEY, current_key);
  key_chosen = 1;
}

uint64_t load_le64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

// Bytes from the file's position to its end, or -1 when the file cannot tell; the position is kept.
int64_t bytes_left(FILE* file) {
  long here = std::ftell(file);
  if (here < 0 || std::fseek(file, 0, SEEK_END) != 0) return -1;
  long end = std::ftell(file);
  if (std::fseek(file, here, SEEK_SET) != 0) return -1;
  return end < here ? -1 : end - here;
}

// Deciphers the next block into reader->block; 0 (and damaged) when it cannot be read or is malformed.
int next_block(scram_reader* reader) {
  uint8_t enciphered[16];
  if (std::fread(enciphered, 1, 16, reader->file) != 16) {
    reader->damaged = 1;
    return 0;
  }
  std::memcpy(reader->block, enciphered, 16);
  aes256_decrypt_block(&reader->cipher, reader->block);
  for (int i = 0; i < 16; ++i) reader->block[i] ^= reader->chain[i];
  std::memcpy(reader->chain, enciphered, 16);
  uint32_t valid = reader->remaining < 16 ? static_cast<uint32_t>(reader->remaining) : 16;
  for (uint32_t i = valid; i < 16; ++i) {
    if (reader->block[i] != 0) {
      reader->damaged = 1;
      return 0;
    }
  }
  reader->remaining -= valid;
  reader->block_read = 0;
  reader->block_valid = valid;
  return 1;
}

}  // namespace

int scram_parse_key(const char* hex, uint8_t key[32]) {
  uint8_t parsed[32];
  for (int i = 0; i < 32; ++i) {
    int high = hex_digit(hex[2 * i]);
    int low = high < 0 ? -1 : hex_digit(hex[2 * i + 1]);
    if (low < 0) return 0;
    parsed[i] = static_cast<uint8_t>(high << 4 | low);
  }
  if (hex[64] != 0) return 0;
  std::memcpy(key, parsed, 32);
  return 1;
}

void scram_get_key(uint8_t key[32]) {
  choose_key();
  std::memcpy(key, current_key, 32);
}

void scram_set_key(const uint8_t key[32]) {
  std::memcpy(current_key, key, 32);
  key_chosen = 1;
}

scram_reader* scram_open(FILE* file) {
  uint8_t header[SCRAM_HEADER_BYTES];
  int64_t available = bytes_left(file);
  if (std::fread(header, 1, sizeof header, file) != sizeof header) return nullptr;
  if (std::memcmp(header, SCRAM_MAGIC, 8) != 0) return nullptr;
  uint64_t length = load_le64(header + 8);
  if (length > SCRAM_MAX_LENGTH) return nullptr;
  uint64_t blocks = (length + 15) / 16;
  if (available >= 0 && static_cast<uint64_t>(available) < SCRAM_HEADER_BYTES + blocks * 16) return nullptr;

  scram_reader* reader = static_cast<scram_reader*>(std::calloc(1, sizeof(scram_reader)));
  if (!reader) return nullptr;
  uint8_t key[32];
  scram_get_key(key);
  aes256_key_setup(&reader->cipher, key);
  std::memset(key, 0, sizeof key);

  uint8_t check[16];
  std::memcpy(check, header + 32, 16);
  aes256_decrypt_block(&reader->cipher, check);
  for (int i = 0; i < 16; ++i) check[i] ^= header[16 + i];
  if (std::memcmp(check, header, 16) != 0) {
    scram_free(reader);
    return nullptr;
  }
  reader->file = file;
  reader->remaining = length;
  std::memcpy(reader->chain, header + 32, 16);
  return reader;
}

uint32_t scram_read(scram_reader* reader, void* buffer, uint32_t n) {
  uint8_t* out = static_cast<uint8_t*>(buffer);
  uint32_t stored = 0;
  while (stored < n) {
    if (reader->block_read == reader->block_valid) {
      if (reader->remaining == 0 || reader->damaged || !next_block(reader)) break;
    }
    uint32_t take = reader->block_valid - reader->block_read;
    if (take > n - stored) take = n - stored;
    std::memcpy(out + stored, reader->block + reader->block_read, take);
    reader->block_read += take;
    stored += take;
  }
  return stored;
}

void scram_free(scram_reader* reader) {
  if (!reader) return;
  aes256_wipe(&reader->cipher);
  volatile uint8_t* bytes = reinterpret_cast<volatile uint8_t*>(reader->block);
  for (size_t i = 0; i < sizeof reader->block; ++i) bytes[i] = 0;
  std::free(reader);
}
