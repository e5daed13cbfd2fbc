// One fuzz input through the points series readers: the bytes up to the first zero byte as a ".series" file on a
// track list of "rabbithill" and "hillside", the rest as its standings file.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "base/stream.h"
#include "race/series.h"
#include "track/track_list.h"

inline std::unique_ptr<stream> fuzz_series_stream(std::string* bytes) {
  FILE* f = fmemopen(bytes->data(), bytes->size() ? bytes->size() : 1, "rb");
  if (!f) return nullptr;
  auto record = std::make_unique<stream>();
  if (!stream_attach(record.get(), f, 0, bytes->size() ? STREAM_WHOLE_FILE : 0, 0, 0)) return nullptr;
  return record;
}

// Aborts when an accepted series breaks what the scoring and the menus rely on; otherwise returns 0.
inline int fuzz_series_file(const uint8_t* data, size_t size) {
  static const char* folders[2] = {"rabbithill", "hillside"};
  static const char* names[2] = {"Rabbit Hill", "Hillside"};
  track_list = {folders, names, 2, 0};
  std::string all(reinterpret_cast<const char*>(data), size);
  const size_t cut = all.find('\0');
  std::string file = all.substr(0, cut), standings = cut == std::string::npos ? "" : all.substr(cut + 1);
  auto s = fuzz_series_stream(&file);
  if (!s) return 0;
  series_record r;
  const int ok = series_read(s.get(), "fuzz.series", &r);
  stream_close(s.get());
  if (!ok) return 0;
  if (r.entrant_count < 0 || r.entrant_count > SERIES_MAX_ENTRANTS || r.event_count < 0 ||
      r.event_count > SERIES_MAX_EVENTS || (r.event_count > 0) != (r.events != nullptr))
    std::abort();
  for (int32_t e = 0; e < r.event_count; ++e)
    if (r.events[e].track < 0 || r.events[e].track >= 2) std::abort();
  auto t = fuzz_series_stream(&standings);
  series_read_standings_from(&r, t.get());
  if (t) stream_close(t.get());
  const int32_t n = r.entrant_count;
  if (r.played < 0 || r.played > r.event_count) std::abort();
  for (int32_t e = 0; e < r.played; ++e) {
    bool seen[SERIES_TABLE] = {};
    for (int32_t i = 0; i <= n; ++i) {
      if (r.events[e].results[i] < 0 || r.events[e].results[i] > n) std::abort();
      const int32_t m = r.events[e].meeting_order[i];
      if (r.events[e].meeting_points[0] != 0 && (m < 0 || m > n || seen[m])) std::abort();
      if (m >= 0 && m <= n) seen[m] = true;
    }
  }
  int32_t order[SERIES_TABLE];
  series_standings_order(&r, order);
  int32_t kinds[160];
  if (series_event_lineup(&r, kinds)) {
    int32_t riders = 0;
    for (int32_t k : kinds) riders += k != 0;
    if (riders != n + 1) std::abort();
  }
  std::free(r.events);
  track_list = {nullptr, nullptr, 0, 0};
  return 0;
}
