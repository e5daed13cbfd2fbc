// One fuzz input through the demo reader, as the bytes of a ".zvdemo" file: its header, then its frames read as a
// playback reads them (into no riders, so every record is read and dropped) until the frames end.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "base/stream.h"
#include "race/demo_files.h"
#include "race/race_step.h"

// Aborts when the header read breaks what race start and the playback rely on; otherwise returns 0.
inline int fuzz_demo_file(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  FILE* f = fmemopen(bytes.data(), bytes.size(), "rb");
  if (!f) return 0;
  auto s = std::make_unique<stream>();
  if (!stream_attach(s.get(), f, 0, STREAM_WHOLE_FILE, 0, 0)) return 0;
  auto d = std::make_unique<demo_playback_record>();
  uint32_t header = 0;
  const int ok = demo_header_read(s.get(), d.get(), &header, 3);
  auto terminated = [](const char* t, size_t n) { return std::memchr(t, 0, n) != nullptr; };
  if (!terminated(d->track, sizeof d->track)) std::abort();
  for (const demo_rider& r : d->riders) {
    if (r.slot != -1 || std::strlen(r.number) > 3) std::abort();
    if (!terminated(r.bike, sizeof r.bike) || !terminated(r.gear, sizeof r.gear) ||
        !terminated(r.helmet, sizeof r.helmet) || !terminated(r.skin, sizeof r.skin) ||
        !terminated(r.wheels, sizeof r.wheels))
      std::abort();
  }
  if (!ok) {
    if (d->rider_count != 0 || d->track[0] || d->riders[0].bike[0]) std::abort();
    stream_close(s.get());
    return 0;
  }
  if (d->rider_count < 0 || d->rider_count > DEMO_MAX_RIDERS) std::abort();
  if (d->record_bytes != demo_rider_record_size(d->version) || d->record_bytes == 0) std::abort();
  if (header == 0 || header > size) std::abort();
  // The frames, as a playback reads them, until the file ends: never more passes than the bytes can feed.
  d->file = s.get();
  std::swap(demo_playback, *d);
  const size_t frame = size_t(demo_playback.rider_count) * size_t(demo_playback.record_bytes);
  const size_t passes = frame ? (size - header) / frame + 2 : 2;
  for (size_t i = 0; i < passes; ++i) race_play_demo_frame();
  if (demo_playback.file->position > size) std::abort();
  std::swap(demo_playback, *d);
  stream_close(s.get());
  return 0;
}
