// One fuzz input through the terrain's own file readers: "terrain.hf" with its heights, "tilemap" or "decals".
#pragma once
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "base/array.h"
#include "base/stream.h"
#include "terrain/decals.h"
#include "terrain/terrain.h"
#include "terrain/terrain_files.h"

// Frees what the GL-free readers leave in a record and resets it.
inline void fuzz_terrain_release(terrain_record* t) {
  if (t->decals.data) decal_list_free(t);
  std::free(t->heights);
  std::free(t->detail_bits);
  std::free(t->current_node_errors);
  std::free(t->next_node_errors);
  std::free(t->tile_map);
  terrain_reset(t);
}

// The first byte picks the reader (its value modulo 3: "terrain.hf", "tilemap", "decals"); for the tile map the
// second byte gives the tile count (1..256) of a size-7 terrain. The rest is the file. Aborts when a reader breaks
// an invariant; otherwise returns 0.
inline int fuzz_terrain_files(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  int reader = data[0] % 3;
  static terrain_record* t = static_cast<terrain_record*>(std::calloc(1, sizeof(terrain_record)));
  terrain_reset(t);
  if (reader == 0) {
    static std::string folder = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                                "/tarvex-fuzz-terrain-" + std::to_string(getpid());
    std::filesystem::create_directories(folder);
    std::string path = folder + "/terrain.hf";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data + 1, 1, size - 1, f);
    std::fclose(f);
    int ok = terrain_heights_load(t, folder.c_str());
    std::remove(path.c_str());
    if (ok) {
      int32_t n = t->size_exponent;
      if (n < TERRAIN_MIN_EXPONENT || n > TERRAIN_MAX_EXPONENT) std::abort();
      if (t->grid_side != 2 * (1 << n) + 1 || !(t->min_height <= t->max_height)) std::abort();
      if (!std::isfinite(t->terrain_size) || !(t->cell_size > 0.0f)) std::abort();
      int64_t w = t->grid_side;
      for (int64_t i = 0; i < w * w; ++i)
        if (!std::isfinite(t->heights[i])) std::abort();
    }
    fuzz_terrain_release(t);
    return 0;
  }
  FILE* f = fmemopen(const_cast<uint8_t*>(data + 2), size - 2, "rb");
  if (!f) return 0;
  auto record = std::make_unique<stream>();
  if (!stream_attach(record.get(), f, 0, STREAM_WHOLE_FILE, 0, 0)) return 0;
  t->size_exponent = 7;
  t->grid_side = 257;
  t->cell_size = 1.0f;
  t->terrain_size = 256.0f;
  t->tile_size = 2.0f;
  t->ground_path = GROUND_PATH_CPU;  // decal pictures stay in memory: no GL needed
  if (reader == 1) {
    t->tile_count = data[1] + 1;
    if (terrain_tile_map_read(t, record.get()))
      for (int64_t i = 0; i < 128 * 128; ++i)
        if (t->tile_map[i] >= t->tile_count) std::abort();
  } else {
    terrain_decals_read(t, record.get());
    for (int32_t i = 0; t->decals.data && i < t->decals.count; ++i) {
      const decal& d = array_get<decal>(&t->decals, i);
      if (!std::isfinite(d.x) || !std::isfinite(d.z) || !std::isfinite(d.size) || !std::isfinite(d.aspect))
        std::abort();
      if (!d.name || d.name[0] != '@' || std::strstr(d.name, "..")) std::abort();
    }
  }
  stream_close(record.get());
  fuzz_terrain_release(t);
  return 0;
}
