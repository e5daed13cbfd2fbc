// The reader of enciphered data files: deciphers the bytes of a ".scram" file or archive member as they are read.
#pragma once
#include <cstdint>
#include <cstdio>

// An enciphered file, as tools/scram_pack writes it (all numbers little-endian):
//   offset  0:  8 bytes  SCRAM_MAGIC
//   offset  8:  8 bytes  length of the plain data, at most SCRAM_MAX_LENGTH
//   offset 16: 16 bytes  initialisation vector
//   offset 32: 16 bytes  check block: bytes 0..15 enciphered in CBC mode under the vector; it shows that the key is
//                        right and the length undamaged
//   offset 48:           the plain data in 16-byte blocks, AES-256 in CBC mode chained on from the check block, the
//                        last block filled up with zero bytes; bytes after the last block are not read
// The end of the data is its stored length. A header that does not check out, or a file too short for its blocks,
// is refused; a block that cannot be read or whose filling is not zero ends the data there.
constexpr char SCRAM_MAGIC[9] = "TVSCRAM1";
constexpr int SCRAM_HEADER_BYTES = 48;
constexpr uint64_t SCRAM_MAX_LENGTH = 2147483647u;  // the most bytes a stream delivers

// The key: the build setting TARVEX_SCRAM_KEY (64 hex digits) when given, else SCRAM_DEFAULT_KEY. It only keeps the
// shipped files from being read as plain text; it is not a secret.
constexpr char SCRAM_DEFAULT_KEY[65] = "54617276657820736372616d206b65793a206e6f742061207365637265742e2e";
int scram_parse_key(const char* hex, uint8_t key[32]);  // 1 when hex is exactly 64 hex digits (key then filled)
void scram_get_key(uint8_t key[32]);                     // the key readers use
void scram_set_key(const uint8_t key[32]);               // readers opened from now on use key

struct scram_reader;  // opaque: the reader's cipher context and block buffer

// A reader over file, which stands at the first byte of the enciphered data; null when the data is not accepted.
scram_reader* scram_open(FILE* file);
// Deciphered bytes stored, 0..n; fewer than n means the data has ended.
uint32_t scram_read(scram_reader* reader, void* buffer, uint32_t n);
// Wipes the reader's keys and frees it.
void scram_free(scram_reader* reader);
