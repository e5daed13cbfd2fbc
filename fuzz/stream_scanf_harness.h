// One fuzz input through the game's scanf over a memory stream: a format of the game's own or one from the input.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/stream.h"
#include "base/stream_scanf.h"

// The formats the game's description files are read with.
inline const char* const fuzz_scanf_formats[] = {
    "%d",     "%d %d",   "%f %f %f", "%15s",   " %1[#]%*[^\n]", " #%*[^\n]%n", "%i%n",  "%x,%o",
    "%lf %Lf", "%hd%c",  "QM%d",     "%d %1023s", "[ %f %f ] %f %f %f %1023s ", "%3c%[a-z-]%[^]x]", "%%%*d%n",
};

// The first byte picks a format of the list (odd) or takes one from the input up to its first zero byte (even);
// the rest is the stream's bytes. Aborts when scanf breaks an invariant; otherwise returns 0.
inline int fuzz_stream_scanf(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  std::string format;
  size_t start = 1;
  if (data[0] & 1) {
    format = fuzz_scanf_formats[(data[0] >> 1) % (sizeof fuzz_scanf_formats / sizeof fuzz_scanf_formats[0])];
  } else {
    const void* end = std::memchr(data + 1, 0, size - 1);
    if (!end) return 0;
    format.assign(reinterpret_cast<const char*>(data + 1), static_cast<const uint8_t*>(end) - (data + 1));
    start += format.size() + 1;
  }
  // Each "%" takes at most one pointer; every pointer gets room for all the input's bytes and a zero byte.
  constexpr int SLOTS = 12;
  int percents = 0;
  for (char c : format) percents += c == '%';
  if (percents > SLOTS) return 0;

  std::string input(reinterpret_cast<const char*>(data + start), size - start);
  std::vector<std::vector<char>> slots(SLOTS, std::vector<char>(input.size() + sizeof(long double) + 1));
  std::string bytes = input;
  FILE* f = fmemopen(bytes.data(), bytes.size(), "rb");
  if (!f) return 0;
  auto record = std::make_unique<stream>();
  stream* s = record.get();
  if (!stream_attach(s, f, 0, STREAM_WHOLE_FILE, 0, 0)) return 0;

  char* p[SLOTS];
  for (int i = 0; i < SLOTS; ++i) p[i] = slots[i].data();
  int result = stream_scanf(s, format.c_str(), p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8], p[9], p[10],
                            p[11]);
  if (result < -1 || result > percents) std::abort();
  stream_skip_comments(s);
  stream_scan_int(s);
  // Whatever was consumed, the rest comes out unchanged: scanf takes a prefix and nothing else.
  uint32_t taken = s->position - (s->pushed_back != -1 ? 1 : 0);
  if (taken > input.size()) std::abort();
  std::string rest;
  for (int c; (c = stream_getc(s)) >= 0;) rest += static_cast<char>(c);
  if (rest != input.substr(taken)) std::abort();
  stream_close(s);
  return 0;
}
