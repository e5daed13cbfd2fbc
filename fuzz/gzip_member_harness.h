// One fuzz input through the gzip reader: the bytes as a ".gz" stream, read to the end in a mix of ways.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "base/stream.h"

// The first byte picks the compressed limit and the read pattern; the rest is the file. Always returns 0.
inline int fuzz_gzip_member(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  uint8_t pattern = data[0];
  std::vector<uint8_t> bytes(data + 1, data + size);
  FILE* f = fmemopen(bytes.data(), bytes.size(), "rb");
  if (!f) return 0;
  stream* s = static_cast<stream*>(std::malloc(sizeof(stream)));
  // Half the inputs read as an archive member a few bytes shorter than the file.
  uint32_t limit = pattern & 1 ? static_cast<uint32_t>(bytes.size() - (pattern >> 4) % bytes.size()) : STREAM_WHOLE_FILE;
  if (stream_attach(s, f, 0, limit, 1, 0)) {
    uint8_t buffer[3000];
    char line[100];
    uint64_t total = 0;
    for (int step = 0;; ++step) {
      uint32_t got;
      switch ((((pattern >> 1) & 7) + step) & 3) {
        case 0: got = stream_getc(s) >= 0; break;
        case 1: got = stream_read(s, buffer, sizeof buffer) > 0; break;
        case 2: got = stream_gets(s, line, sizeof line) != nullptr; break;
        default: got = stream_peekc(s) >= 0 && stream_read(s, buffer, 1 + step % 1500) > 0; break;
      }
      if (!got) break;
      if (++total > 100000000) std::abort();  // a reader that never ends
    }
    if (stream_getc(s) != -1) std::abort();  // the end stays the end
    stream_close(s);
  }
  std::free(s);  // a failed attach has closed f already
  return 0;
}
