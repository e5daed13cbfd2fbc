// One fuzz input through the engine sound readers: the bytes as a "SOUNDTABLE" file, then as a ".braap"
// description, whose set is then synthesised for a frame at a few engine speeds.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "base/stream.h"
#include "scene/engine_sound.h"
#include "scene/engine_sound_description.h"
#include "scene/sound_table.h"

// A reading stream over bytes (kept alive by the caller); null when it cannot be made.
inline std::unique_ptr<stream> fuzz_memory_stream(std::string* bytes) {
  FILE* f = fmemopen(bytes->data(), bytes->size(), "rb");
  if (!f) return nullptr;
  auto record = std::make_unique<stream>();
  if (!stream_attach(record.get(), f, 0, STREAM_WHOLE_FILE, 0, 0)) return nullptr;
  return record;
}

inline void fuzz_check_table(const sound_table* t) {
  if (!t || t->rows < 1 || t->rows > SOUND_TABLE_MAX_KEYS || t->columns < 1 || t->columns > SOUND_TABLE_MAX_KEYS)
    std::abort();
  for (int32_t i = 0; i < t->rows * t->columns; ++i) {
    const sound_table_cell& c = t->cells[i];
    if (!c.samples || c.sample_count < 1 || c.sample_count > SOUND_SAMPLE_MAX || c.period < 1) std::abort();
    if (c.remap_count < 0 || (c.remap_count > 0) != (c.remap != nullptr)) std::abort();
    for (int32_t r = 0; r < c.remap_count; ++r)
      if (c.remap[r] < 0 || c.remap[r] >= c.period) std::abort();
  }
}

// Aborts when a reader breaks what the synthesis relies on; otherwise returns 0. Sample files are looked up in the
// data folders as usual; the loaded tables and samples are freed before it returns.
inline int fuzz_engine_sound_files(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  if (auto s = fuzz_memory_stream(&bytes)) {
    sound_table* t = sound_table_read(s.get(), "@fuzz.table");
    stream_close(s.get());
    if (t) fuzz_check_table(t);
    sound_table_free(t);
  }
  if (auto s = fuzz_memory_stream(&bytes)) {
    auto es = std::make_unique<engine_sound>();
    engine_sound_setup(es.get(), nullptr, nullptr);
    engine_sound_read_description(s.get(), &es->params);
    stream_close(s.get());
    const engine_sound_params& p = es->params;
    fuzz_check_table(p.table);
    if (p.bias_count < 1 || p.bias_count > ENGINE_SOUND_STEPS || p.scale_count < 1 ||
        p.scale_count > ENGINE_SOUND_STEPS)
      std::abort();
    for (int32_t d : p.pipe_delay)
      if (d < 1 || d > 32767) std::abort();
    for (float rpm : {0.0f, 3000.0f, 1e9f}) {
      engine_sound_synthesise(es.get(), ENGINE_SOUND_MAX_SAMPLES / 4, rpm, 5.0f);
      for (float v : es->history)
        if (!(v >= -16.0f && v <= 16.0f)) std::abort();
      if (es->write_position < 0 || es->write_position >= ENGINE_SOUND_BUFFER_BYTES) std::abort();
    }
  }
  sound_tables_free_all();
  return 0;
}
