// The image cache: pictures kept in memory as RGBA mip chains for the terrain's tiles and texture synthesis.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/array.h"
#include "base/message_line.h"
#include "base/stream.h"
#include "base/stream_scanf.h"
#include "base/xmalloc.h"
#include "graphics/image.h"
#include "graphics/texture_cache.h"
#include "graphics/texture_upload.h"
#include "platform/quav_log.h"

// Hands out pictures as RGBA mip chains, answering repeated requests for a name from memory. A
// miss runs through the file readers, the level preparation and, for three-channel pictures, a
// widening to four before its record joins the array. Cached chains belong to their records, so
// callers share those pixels and must not free them. The stale sweep goes by generation: a hit
// renews a record's stamp, while a stamp of 0 keeps a record for good.
growable_array image_cache;

namespace {

// Reads a Q6/Q7 or PPM picture from the open file, else the file as a PNG (its information string dropped).
int read_any(const char* name, stream* s, uint8_t** pixels, int32_t* width, int32_t* height, int32_t* depth) {
  char token[16];
  int ok = 0;
  if (stream_scanf(s, "%15s", token) == 1) {
    if (std::strcmp(token, "Q7") == 0)
      ok = delta_image_read(token, s, *depth = 4, pixels, width, height);
    else if (std::strcmp(token, "Q6") == 0)
      ok = delta_image_read(token, s, *depth = 3, pixels, width, height);
    else if (std::strcmp(token, "P3") == 0 || std::strcmp(token, "P6") == 0)
      ok = ppm_read(token, s, pixels, width, height), *depth = 3;
  }
  // Closed whatever the outcome, so the caller must not close it again; the PNG reader opens the
  // file afresh by name.
  file_close(s);
  if (ok) return 1;
  char* info = nullptr;
  if (!image_read_png(name, pixels, width, height, depth, &info)) return 0;
  std::free(info);
  return 1;
}

}  // namespace

int image_load(const char* name, uint8_t** pixels, int32_t* width, int32_t* height) {
  if (!image_cache.data) image_cache = array_create(sizeof(image_record*));
  int32_t reduction = texture_reduction;
  // The mark is stripped before the lookup, so "!a" and "a" share one record, and the reduction
  // counts only on the load that creates it.
  if (name[0] == '!') {
    reduction = 0;
    ++name;
  }
  int32_t hit = texture_cache_find<image_record>(&image_cache, name);
  if (hit >= 0) {
    image_record* record = array_get<image_record*>(&image_cache, hit);
    if (record->generation != 0 && record->generation != texture_generation) record->generation = texture_generation;
    *pixels = record->pixels;
    *width = record->width;
    *height = record->height;
    return 1;
  }
  stream* s = file_open(name, "rb");
  if (!s) {
    if (verbose_level >= 1) {
      char line[1024];
      std::snprintf(line, sizeof line, "Can't open texture \"%.900s\"", name);
      show_message(line);
    }
    return 0;
  }
  uint8_t* chain;
  int32_t w, h, depth;
  if (!read_any(name, s, &chain, &w, &h, &depth)) return 0;
  chain = image_prepare_levels(chain, &w, &h, depth, reduction);
  if (depth == 3) {  // widened to RGBA over every level
    const size_t n = static_cast<size_t>(mip_chain_pixels(w, h));
    uint8_t* rgba = mip_chain_alloc(w, h, 4);
    for (size_t i = 0; i < n; ++i) {
      std::memcpy(rgba + 4 * i, chain + 3 * i, 3);
      rgba[4 * i + 3] = 255;
    }
    std::free(chain);
    chain = rgba;
  }
  size_t length = std::strlen(name);
  // One block holds the record and, right behind it, the name with its terminator, so a single
  // free releases both.
  auto* record = static_cast<image_record*>(xmalloc(sizeof(image_record) + length + 1));
  char* stored = reinterpret_cast<char*>(record + 1);
  std::memcpy(stored, name, length + 1);
  *record = {w, h, 4, chain, texture_generation, int64_t{w} * h * 4, stored};
  if (!array_append(&image_cache, &record)) {  // not cached: the caller gets the pixels to keep
    std::free(record);
  }
  *pixels = chain;
  *width = w;
  *height = h;
  return 1;
}

// Compares addresses, so only the chain start that image_load handed out matches. The returned
// text lives inside the record and goes with it; uncached pixels give null.
const char* image_name(const uint8_t* pixels) {
  for (int32_t i = 0; i < image_cache.count; ++i) {
    image_record* record = array_get<image_record*>(&image_cache, i);
    if (record->pixels == pixels) return record->name;
  }
  return nullptr;
}

void image_cache_release_stale() {
  // Runs from the end so that removing entry i leaves the entries still to be visited in place.
  for (int32_t i = image_cache.count - 1; i >= 0; --i) {
    image_record* record = array_get<image_record*>(&image_cache, i);
    if (record->generation == 0 || record->generation == texture_generation) continue;
    if (verbose_level >= 1) {
      char line[1024];
      std::snprintf(line, sizeof line, "deleting image %.900s", record->name);
      show_message(line);
    }
    std::free(record->pixels);
    std::free(record);
    array_remove(&image_cache, i);
  }
}
