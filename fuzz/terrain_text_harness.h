// One fuzz input through the terrain's text readers: "tileinfo", "texturelist" or "lighting".
#pragma once
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

#include "base/stream.h"
#include "terrain/lighting.h"
#include "terrain/terrain.h"
#include "terrain/tile_defs.h"

// The first byte picks the reader (its value modulo 3: tile definitions, the older tile list, the lighting); the
// rest is the file. Aborts when a reader breaks an invariant; otherwise returns 0.
inline int fuzz_terrain_text(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  int reader = data[0] % 3;
  if (reader < 2) {
    static terrain_record* t = static_cast<terrain_record*>(std::calloc(1, sizeof(terrain_record)));
    terrain_reset(t);
    t->ground_path = GROUND_PATH_CPU;  // pictures stay in memory: no GL needed
    FILE* f = fmemopen(bytes.data(), bytes.size(), "rb");
    if (!f) return 0;
    auto record = std::make_unique<stream>();
    if (!stream_attach(record.get(), f, 0, STREAM_WHOLE_FILE, 0, 0)) return 0;
    int result = reader == 0 ? tileinfo_load(t, record.get()) : texturelist_load(t, record.get());
    stream_close(record.get());
    if (result != 1 || t->tile_count < 0 || t->tile_count > MAX_TILES) std::abort();
    for (int32_t i = 0; i < t->tile_count; ++i) {
      int32_t a = t->tile_codes[i] >> 16, b = (t->tile_codes[i] >> 8) & 255;
      if (a < 0 || a >= t->tile_count || b >= t->tile_count) std::abort();
      // "tileinfo" raises grip and rolling resistance to 0; the older list stores its numbers as they are.
      if (reader == 0 && (t->friction_coefficient[i][0] < 0.0f || t->roll_resist[i][0][0] < 0.0f)) std::abort();
    }
    return 0;
  }
  static std::string path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                            "/tarvex-fuzz-lighting-" + std::to_string(getpid());
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  lighting_load(path.c_str());
  std::remove(path.c_str());
  const track_lighting_record& l = track_lighting;
  if (!(l.near_plane >= 0.0009765625f && l.near_plane <= 0.875f)) std::abort();
  if (!(l.far_plane >= l.near_plane && l.far_plane <= 1048576.0f)) std::abort();
  return 0;
}
