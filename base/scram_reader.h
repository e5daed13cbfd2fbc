// The reader of enciphered data files: deciphers the bytes of a ".scram" file or archive member as they are read.
#pragma once
#include <cstdint>
#include <cstdio>

struct scram_reader;  // opaque: the reader's cipher context and block buffer

// A reader over file, which stands at the first byte of the enciphered data; null when the data is not accepted.
scram_reader* scram_open(FILE* file);
// Deciphered bytes stored, 0..n; fewer than n means the data has ended.
uint32_t scram_read(scram_reader* reader, void* buffer, uint32_t n);
// Wipes the reader's keys and frees it.
void scram_free(scram_reader* reader);
