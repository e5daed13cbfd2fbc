// The texture cache: loading a texture once by name, resolving links, and releasing textures of older tracks.
#include "graphics/texture_cache.h"

#include <GL/gl.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/array.h"
#include "base/intern.h"
#include "base/message_line.h"
#include "base/stream.h"
#include "base/stream_scanf.h"
#include "base/xmalloc.h"
#include "graphics/image.h"
#include "graphics/image_info.h"
#include "graphics/texture_anim.h"
#include "graphics/texture_upload.h"
#include "platform/quav_log.h"

// Serves textures by name, reading a file only when no cached record matches. A request loses its
// "!", passes through at most one alias and then searches the cache; on a miss the file's first
// token picks the reader, with PNG as the fallback. Records carry the generation in which they
// were last used, and textures_release_stale deletes those left behind. A new track's loads should
// therefore run after the generation changes and before the release, so that shared textures
// survive.
int32_t texture_reduction = 0;
int32_t texture_compress = 1;

int32_t texture_generation = 0;
growable_array texture_cache;
growable_array texture_aliases;

namespace {

constexpr const char* LINK_PLACEHOLDER = "@colors/white.png";
constexpr int32_t MAX_LINK_DEPTH = 32;  // links followed inside one request; deeper chains are refused

// Counts the link requests now nested in each other; it is back at 0 whenever no load is running.
int32_t link_depth = 0;

void message(const char* format, const char* text) {
  char line[1024];
  std::snprintf(line, sizeof line, format, text);
  show_message(line);
}

// Records are separate heap blocks, so the returned pointer stays valid while the array grows,
// until the record is released.
texture_record* record_of(texture_id id) {
  for (int32_t i = 0; i < texture_cache.count; ++i)
    if (array_get<texture_record*>(&texture_cache, i)->id == id) return array_get<texture_record*>(&texture_cache, i);
  return nullptr;
}

// A power of two has a single bit set: 64 & 63 is 0, while 96 & 95 is 64.
bool power_of_two(int32_t n) { return n > 0 && (n & (n - 1)) == 0; }

// The rest of a "LINK" file names the texture this name stands for. The alias is entered before the target loads,
// so a cycle of links ends at the placeholder.
texture_id link_resolve(stream* s, const char* name) {
  texture_alias alias{intern_string(name), intern_string(LINK_PLACEHOLDER)};
  // Kept as an index, not a pointer, because the nested load may append aliases and move the
  // array.
  const int32_t index = texture_aliases.count;
  const bool entered = array_append(&texture_aliases, &alias);
  char target[1024];
  uint32_t n = stream_read(s, target, sizeof target - 1);
  // Closed before the nested load, so a chain of links does not pile up open files.
  file_close(s);
  target[n] = 0;
  char* start = target;
  while (*start && std::isspace(static_cast<unsigned char>(*start))) ++start;
  size_t length = std::strlen(start);
  while (length > 0 && std::isspace(static_cast<unsigned char>(start[length - 1]))) start[--length] = 0;

  // The alias keeps its placeholder target here, as it does when the target fails to load: this
  // request returns 0, but later ones get the placeholder.
  if (link_depth >= MAX_LINK_DEPTH) return 0;
  ++link_depth;
  texture_id id = texture_load(start);
  --link_depth;
  if (texture_record* record = id ? record_of(id) : nullptr) {
    // Stores the name the target was finally cached under. If a links to b and b to c, the alias
    // of a ends up pointing at c, so one substitution is enough next time.
    if (entered) array_get<texture_alias>(&texture_aliases, index).target = intern_string(record->name);
  }
  return id;
}

// Adds the record of a texture just loaded; when the cache cannot grow the texture stays usable uncached.
void record_add(texture_id id, int64_t bytes, char* info, const char* name) {
  // The name is copied behind the record because the caller's string may not last. The record also
  // takes over info, which is freed here if the append fails.
  size_t length = std::strlen(name);
  auto* record = static_cast<texture_record*>(xmalloc(sizeof(texture_record) + length + 1));
  char* stored = reinterpret_cast<char*>(record + 1);
  std::memcpy(stored, name, length + 1);
  *record = {id, texture_generation, bytes, info, stored};
  if (!array_append(&texture_cache, &record)) {
    std::free(info);
    std::free(record);
  }
}

}  // namespace

int texture_names_equal_ignoring_case(const char* a, const char* b) {
  for (;; ++a, ++b) {
    // Strings of different length differ here at the shorter one's terminator. The casts matter
    // because tolower is undefined for negative characters.
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return 0;
    if (!*a) return 1;
  }
}

void texture_case_warning(const char* name) { message("Warning: case mismatch on '%.900s'", name); }

int32_t texture_name_flags(const char* name) {
  int32_t flags = 0;
  // The dot is part of the match: "wall-hrepeat.png" repeats in S only, and "-repeat_2.png" asks
  // for nothing. The plain form does not match inside "-hrepeat.", where an h follows the hyphen.
  if (std::strstr(name, "-hrepeat.")) flags |= TEXTURE_REPEAT_S;
  if (std::strstr(name, "-vrepeat.")) flags |= TEXTURE_REPEAT_T;
  if (std::strstr(name, "-repeat.")) flags |= TEXTURE_REPEAT_S | TEXTURE_REPEAT_T;
  return flags;
}

texture_id texture_load(const char* name) {
  if (!texture_cache.data) {
    texture_cache = array_create(sizeof(texture_record*));
    texture_animations = array_create(sizeof(animated_texture*));
    texture_aliases = array_create(sizeof(texture_alias));
  }
  const int64_t bytes_at_entry = texture_memory_bytes;
  int32_t reduction = texture_reduction;
  // Stripped before the lookup, so "!x" and "x" share one record and whichever loads first settles
  // the reduction.
  if (name[0] == '!') {
    reduction = 0;
    ++name;
  }
  for (int32_t i = 0; i < texture_aliases.count; ++i) {
    const texture_alias& alias = array_get<texture_alias>(&texture_aliases, i);
    if (std::strcmp(alias.name, name) == 0) {
      if (alias.target) name = alias.target;
      break;
    }
  }
  int32_t hit = texture_cache_find<texture_record>(&texture_cache, name);
  if (hit >= 0) {
    texture_record* record = array_get<texture_record*>(&texture_cache, hit);
    // Start-up records keep generation 0 and so are never released. An older record is brought up
    // to date and its bytes counted once; further hits in the same generation add nothing.
    if (record->generation != 0 && record->generation != texture_generation) {
      record->generation = texture_generation;
      texture_memory_bytes += record->bytes;
    }
    return record->id;
  }

  stream* s = file_open(name, "rb");
  if (!s) {
    if (verbose_level >= 1) message("Can't open texture \"%.900s\"", name);
    return 0;
  }
  char token[16];
  if (stream_scanf(s, "%15s", token) != 1) {
    file_close(s);
    return 0;
  }
  int32_t flags = texture_name_flags(name);
  texture_id id = 0;
  uint8_t* pixels = nullptr;
  int32_t width = 0, height = 0, depth = 0;
  int ok = 0;
  if (std::strcmp(token, "Q7") == 0) {
    ok = delta_image_read(token, s, depth = 4, &pixels, &width, &height);
  } else if (std::strcmp(token, "Q6") == 0) {
    ok = delta_image_read(token, s, depth = 3, &pixels, &width, &height);
  } else if (std::strcmp(token, "P3") == 0 || std::strcmp(token, "P6") == 0) {
    depth = 3;
    ok = ppm_read(token, s, &pixels, &width, &height);
  } else if (std::strcmp(token, "ANIM1") == 0) {
    id = texture_anim_read(s, flags);
  } else if (std::strcmp(token, "LINK") == 0) {
    // link_resolve closes the stream itself, and the target's own load adds the record, so nothing
    // further is done here.
    return link_resolve(s, name);
  }
  file_close(s);
  if (ok) {
    id = texture_create(pixels, width, height, depth, reduction, flags);
    std::free(pixels);
  }

  char* info = nullptr;
  // An unrecognised token or a failed read also arrives here, and the name is then tried as a PNG.
  if (!id) {
    if (!image_read_png(name, &pixels, &width, &height, &depth, &info)) return 0;
    // The order gives the setting the last word: 0 clears a flag the file asked for, 2 sets it
    // regardless, and 1 leaves the file's choice.
    if (info_has(info, "[compress]")) flags |= TEXTURE_COMPRESS;
    if (texture_compress == 0) flags &= ~TEXTURE_COMPRESS;
    if (texture_compress == 2) flags |= TEXTURE_COMPRESS;
    id = texture_create(pixels, width, height, depth, reduction, flags);
    std::free(pixels);
    if (!id) {
      std::free(info);
      return 0;
    }
    ok = 1;
  }
  // For a sequence ok is still 0 and the sizes were never set, so the test is skipped.
  if (ok && (!power_of_two(width) || !power_of_two(height))) message("Warning: Non power of 2 texture '%.950s'", name);
  // Stored under the name after "!" and alias handling, which is the form the lookup compares. The
  // counter's growth since entry is this load's share.
  record_add(id, texture_memory_bytes - bytes_at_entry, info, name);
  return id;
}

// The string belongs to the record and dies with it at release.
const char* texture_name(texture_id id) {
  texture_record* record = record_of(id);
  return record ? record->name : nullptr;
}

const char* texture_info(texture_id id) {
  texture_record* record = record_of(id);
  return record ? record->info : nullptr;
}

void textures_release_stale() {
  // Walks backwards because entries are removed on the way. Aliases are kept, so a later request
  // through a link loads its target again by name.
  for (int32_t i = texture_cache.count - 1; i >= 0; --i) {
    texture_record* record = array_get<texture_record*>(&texture_cache, i);
    if (record->generation == 0 || record->generation == texture_generation) continue;
    if (verbose_level >= 1) {
      char line[1024];
      std::snprintf(line, sizeof line, "deleting tid %d (%.900s)", static_cast<int>(record->id), record->name);
      show_message(line);
    }
    GLuint gl_name = record->id;
    glDeleteTextures(1, &gl_name);
    std::free(record->info);
    std::free(record);
    array_remove(&texture_cache, i);
  }
  image_cache_release_stale();
  // Has to come after the loop, since it keeps each animation whose texture still has a record.
  texture_anims_release_orphans();
}
