// The texture cache: textures and in-memory images loaded once by name, links between names, load generations.
#pragma once
#include <cstdint>
#include <cstring>

#include "base/array.h"

typedef uint32_t texture_id;  // a GL texture name; 0 means none or failure

// 0 from start-up until the first track change; race start adds 1 whenever the track changes.
extern int32_t texture_generation;

// One loaded texture, owned by the cache.
struct texture_record {
  texture_id id;       // never 0
  int32_t generation;  // texture_generation when loaded or last reused; 0 for start-up textures
  int64_t bytes;       // what its load added to texture_memory_bytes
  char* info;          // the picture's information string (owned), or null
  const char* name;    // the name as looked up, without a leading "!"; stored behind the record
};

// One "LINK" file: requests of name go to target. Both interned; live for the run.
struct texture_alias {
  const char* name;
  const char* target;  // "@colors/white.png" until the link's target loaded, then that texture's cached name
};

// One picture served by image_load, owned by the cache.
struct image_record {
  int32_t width;       // level 0
  int32_t height;
  int32_t depth;       // always 4
  uint8_t* pixels;     // the RGBA mip chain (owned by the record: callers must not free it)
  int32_t generation;  // as for textures
  int64_t bytes;       // width x height x 4
  const char* name;    // stored behind the record
};

extern growable_array texture_cache;  // of texture_record*, in load order (empty until first use)
extern growable_array texture_aliases;  // of texture_alias
extern growable_array image_cache;    // of image_record*

// The texture of that name, loading it on first request: Q6/Q7, PPM or PNG pictures, "ANIM1" sequences, "LINK"
// files. "-repeat.", "-hrepeat." and "-vrepeat." in the name choose wrapping; a leading "!" exempts it from
// texture reduction. 0 when nothing could be loaded.
texture_id texture_load(const char* name);

const char* texture_name(texture_id id);  // the cached name, or null when no record has that id
const char* texture_info(texture_id id);  // the record's information string, or null

// The cached RGBA chain of that picture file (reduced and resampled as textures are), with its level-0 size.
int image_load(const char* name, uint8_t** pixels, int32_t* width, int32_t* height);
const char* image_name(const uint8_t* pixels);  // the name of the record holding exactly that buffer, or null

// Frees every texture, image and animation of a generation that is neither 0 nor the current one.
void textures_release_stale();

// 1 when a and b are equal with letter case folded.
int texture_names_equal_ignoring_case(const char* a, const char* b);
void texture_case_warning(const char* name);  // shows "Warning: case mismatch on '...'"

// The index of the first record in cache (of Record*, each with a name) whose name equals name, or failing that
// equals it ignoring letter case (shown as a warning); -1 when none.
template <typename Record> int32_t texture_cache_find(const growable_array* cache, const char* name) {
  for (int32_t i = 0; i < cache->count; ++i) {
    const char* cached = array_get<Record*>(cache, i)->name;
    if (std::strcmp(cached, name) == 0) return i;
    if (texture_names_equal_ignoring_case(cached, name)) {
      texture_case_warning(name);
      return i;
    }
  }
  return -1;
}

// The repeat flags a texture name asks for.
int32_t texture_name_flags(const char* name);

// Frees the images of older generations (part of textures_release_stale).
void image_cache_release_stale();

// The texture settings: the largest mip levels dropped from textures and images not named "!..." (0..4), and the
// "Compress Textures" index (0 No, 1 Yes as the file says (default), 2 Always).
extern int32_t texture_reduction;
extern int32_t texture_compress;
