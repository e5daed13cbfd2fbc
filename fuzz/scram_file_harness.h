// One fuzz input through the enciphered-file reader: the bytes as a ".scram" file, plain and as enciphered gzip.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/scram_reader.h"
#include "base/stream.h"

// An accepted file delivers at most its stored length and never more than its blocks hold, and ends for good.
// Always returns 0.
inline int fuzz_scram_file(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  for (int32_t gzip = 0; gzip <= 1; ++gzip) {
    FILE* f = fmemopen(bytes.empty() ? nullptr : bytes.data(), bytes.size(), "rb");
    if (!f) return 0;
    stream s;
    if (!stream_attach(&s, f, 0, STREAM_WHOLE_FILE, gzip, 1)) continue;  // refused: the file is closed
    uint64_t stored = 0;
    if (size >= 16) std::memcpy(&stored, data + 8, sizeof stored);  // little-endian on this machine
    uint8_t piece[700];
    uint64_t total = 0;
    for (uint32_t n = 1; uint32_t got = stream_read(&s, piece, n); n = n % 600 + 97) total += got;
    if (!gzip) {
      if (size < SCRAM_HEADER_BYTES || total > stored || total > size - SCRAM_HEADER_BYTES) std::abort();
    }
    if (stream_getc(&s) != -1 || stream_read(&s, piece, sizeof piece) != 0) std::abort();
    stream_close(&s);
  }
  return 0;
}
