// One fuzz input through the robot lines reader, as the bytes of a "lines_*" file for a store of three sections.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "autopilot/line_store.h"
#include "base/stream.h"

// Aborts when the store after the read breaks what the auto pilot relies on; otherwise returns 0.
inline int fuzz_line_file(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  FILE* f = fmemopen(bytes.data(), bytes.size(), "rb");
  if (!f) return 0;
  auto record = std::make_unique<stream>();
  if (!stream_attach(record.get(), f, 0, STREAM_WHOLE_FILE, 0, 0)) return 0;
  first_lap_sections = 1;
  normal_lap_sections = 2;
  line_store = static_cast<line_slot*>(std::calloc(3 * LINE_SLOTS, sizeof(line_slot)));
  for (int32_t i = 0; i < 3 * LINE_SLOTS; ++i) line_slot_clear(&line_store[i]);
  line_serial_counter = 0;
  line_store_read_stream(record.get());
  stream_close(record.get());
  for (int32_t i = 0; i < 3 * LINE_SLOTS; ++i) {
    const line_slot& l = line_store[i];
    if (l.point_count < 0 || l.point_count > LINE_POINTS_MAX || (l.point_count > 0) != (l.points != nullptr))
      std::abort();
    if (l.tests < 0 || l.tests > LINE_COUNTER_MAX || l.failures < 0 || l.failures > LINE_COUNTER_MAX) std::abort();
    if (l.sum_section_ticks < 0 || l.sum_section_ticks > LINE_SUM_MAX || l.sum_pair_ticks < 0 ||
        l.sum_pair_ticks > LINE_SUM_MAX)
      std::abort();
    if (l.section_ticks < 0 || l.pair_ticks < 0 || l.best_section_ticks < 0 || l.best_pair_ticks < 0) std::abort();
    for (int32_t k = 0; k < l.point_count; ++k)
      if (!std::isfinite(l.points[k].x) || !std::isfinite(l.points[k].speed)) std::abort();
    if (line_slot_cost(&l) < 0) std::abort();
  }
  line_store_prune_first_lap_sections();
  for (int32_t i = 0; i < 3 * LINE_SLOTS; ++i) line_slot_clear(&line_store[i]);
  std::free(line_store);
  line_store = nullptr;
  first_lap_sections = normal_lap_sections = 0;
  return 0;
}
