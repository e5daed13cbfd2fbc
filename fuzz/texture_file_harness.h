// One fuzz input as a texture file ("LINK" and "ANIM1" files, and the pictures they lead to) through the texture
// cache; needs a current GL context with the driver probed.
#pragma once
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/array.h"
#include "graphics/texture_anim.h"
#include "graphics/texture_cache.h"
#include "graphics/texture_upload.h"

// The file the inputs are written to, in a scratch folder of its own.
inline const std::string& fuzz_texture_path() {
  static std::string path = [] {
    const char* base = std::getenv("TARVEX_TEST_TMP");
    if (!base || !*base) base = std::getenv("TMPDIR");
    static std::string dir = std::string(base && *base ? base : "/tmp") + "/tarvex-texture-fuzz." + std::to_string(getpid());
    mkdir(dir.c_str(), 0700);
    std::atexit([] {
      std::remove((dir + "/in.tex").c_str());
      rmdir(dir.c_str());
    });
    return dir + "/in.tex";
  }();
  return path;
}

// Aborts when an accepted animation breaks its record's rules. Every texture, alias and animation the input made
// is released again, and the cache's generation, byte count and aliases are as before. Always returns 0.
inline int fuzz_texture_file(const uint8_t* data, size_t size) {
  const std::string& path = fuzz_texture_path();
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);

  const int32_t generation = texture_generation;
  const int64_t bytes = texture_memory_bytes;
  const int32_t aliases = texture_aliases.data ? texture_aliases.count : 0;
  texture_generation = generation + 1000;  // a generation of its own, released below
  texture_id id = texture_load(path.c_str());
  if (id && !texture_name(id)) std::abort();
  for (int32_t i = 0; i < texture_animations.count; ++i) {
    const animated_texture* a = array_get<animated_texture*>(&texture_animations, i);
    if (a->length < 1 || a->length > ANIM_MAX_LENGTH || a->image_count < 1 || a->image_count > ANIM_MAX_IMAGES ||
        a->frame_ticks < 1 || a->current < 0 || a->current >= a->image_count)
      std::abort();
    for (int32_t k = 0; k < a->length; ++k)
      if (a->sequence[k] < 0 || a->sequence[k] >= a->image_count) std::abort();
    for (int32_t k = 0; k < a->image_count; ++k)
      if (a->images[k].width != a->images[0].width || a->images[k].height != a->images[0].height ||
          a->images[k].depth != a->images[0].depth || (a->images[k].depth != 3 && a->images[k].depth != 4))
        std::abort();
  }
  for (int32_t tick = 0; tick < 4; ++tick) texture_anims_update(tick * 7);
  texture_generation = generation + 1001;
  textures_release_stale();
  texture_generation = generation;
  texture_memory_bytes = bytes;
  if (texture_aliases.data) texture_aliases.count = aliases;
  return 0;
}
