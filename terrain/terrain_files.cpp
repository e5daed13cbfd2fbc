// Loading the terrain files of a track folder, choosing the ground path, saving the editable files, releasing.
#include "terrain/terrain_files.h"

#include <GL/gl.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "base/array.h"
#include "base/intern.h"
#include "base/message_line.h"
#include "base/ripemd160.h"
#include "base/stream.h"
#include "base/stream_scanf.h"
#include "base/xmalloc.h"
#include "graphics/gl_ext.h"
#include "graphics/gl_probe.h"
#include "graphics/image.h"
#include "graphics/texture_cache.h"
#include "graphics/texture_upload.h"
#include "platform/quav_check.h"
#include "platform/quav_log.h"
#include "shell/shell_services.h"
#include "terrain/decals.h"
#include "terrain/ground_settings.h"
#include "terrain/finite_values.h"
#include "terrain/ground_synth.h"
#include "terrain/lighting.h"
#include "terrain/terrain.h"
#include "terrain/terrain_lod.h"
#include "terrain/terrain_shading.h"
#include "terrain/save_set.h"
#include "terrain/tile_defs.h"
#include "terrain/track_names.h"

const char* current_track_dir = nullptr;

namespace {

void show_formatted(const char* format, const char* text) {
  // Longer text is cut to fit. The callers' "%.950s" leaves room for the closing quote: 950
  // characters and the 13 around them stay below 1100.
  char message[1100];
  std::snprintf(message, sizeof message, format, text);
  show_message(message);
}

void cant_open(const char* folder, const char* name) {
  char path[1100];
  std::snprintf(path, sizeof path, "%s/%s", folder, name);
  show_formatted("Can't open '%.950s'", path);
}

// The memory belongs to whoever stores the pointer and is released with std::free; the arrays kept
// in the record go in terrain_free.
template <typename T> T* allocate(int64_t count) { return static_cast<T*>(xmalloc(size_t(count) * sizeof(T))); }

// Reads the inline heights after ":" (W*W little-endian samples), feeding the digest. 0 when they end early.
int read_inline_heights(terrain_record* t, stream* s, ripemd160_context* digest) {
  int64_t w = t->grid_side, total = w * w;
  // The factor is 1 / 65535, so sample 0 gives min_height and 65535 gives max_height. Both must be
  // set before; with a range of 0..100, sample 32768 gives about 50.0008.
  double scale = (double(t->max_height) - double(t->min_height)) * 1.5259021896696422e-05;
  uint8_t buffer[8192];
  int64_t done = 0;
  while (done < total) {
    // At most 4096 samples are taken at a time, and a short read fails the load even if part of
    // the heights arrived.
    int64_t want = total - done < int64_t(sizeof buffer / 2) ? total - done : int64_t(sizeof buffer / 2);
    uint32_t got = stream_read(s, buffer, uint32_t(want * 2));
    if (got != want * 2) return 0;
    ripemd160_update(digest, buffer, got);
    for (int64_t i = 0; i < want; ++i) {
      // Putting the value together from bytes makes it independent of the machine's byte order:
      // 0x34, 0x12 is 0x1234.
      uint32_t v = uint32_t(buffer[2 * i]) | uint32_t(buffer[2 * i + 1]) << 8;
      t->heights[done + i] = float(double(t->min_height) + double(v) * scale);
    }
    done += want;
  }
  return 1;
}

// Reads the heights from "terrain.png" beside it: vertex (x, z) takes the sample at (min(x, w-1), min(z, h-1)).
int read_png_heights(terrain_record* t, const char* folder, ripemd160_context* digest) {
  char path[1100];
  std::snprintf(path, sizeof path, "%s/terrain.png", folder);
  uint16_t* samples = nullptr;
  int32_t width = 0, height = 0;
  if (!png_read_grey16(path, &samples, &width, &height, IMAGE_GRID_MAX_PIXELS)) return 0;
  int64_t w = t->grid_side;
  double scale = (double(t->max_height) - double(t->min_height)) * 1.5259021896696422e-05;
  for (int64_t z = 0; z < w; ++z)
    for (int64_t x = 0; x < w; ++x) {
      // A picture smaller than the grid repeats its last column and row, and a larger one is
      // cropped. With a width of 256 and W = 257, column 256 takes sample 255.
      int64_t sx = x < width - 1 ? x : width - 1, sz = z < height - 1 ? z : height - 1;
      uint16_t v = samples[sz * width + sx];
      // The low byte goes first, as in the inline form, so equal samples give the same digest
      // whichever way they are stored.
      uint8_t bytes[2] = {uint8_t(v & 255), uint8_t(v >> 8)};
      ripemd160_update(digest, bytes, 2);
      t->heights[z * w + x] = float(double(t->min_height) + double(v) * scale);
    }
  std::free(samples);
  return 1;
}

void choose_ground_path(terrain_record* t, int32_t requested) {
  // The setting is limited to 0..5, which gives blocks of 32 to 1024 texels.
  int32_t dim = ground_texture_dim < 0 ? 0 : ground_texture_dim > 5 ? 5 : ground_texture_dim;
  int32_t block = 32 << dim;
  // The CPU path is what remains when framebuffer objects were requested but are not available or
  // no name could be made; there is no step down to copying. The name is kept in the record for
  // terrain_free to delete.
  t->ground_path = GROUND_PATH_CPU;
  if (requested == GROUND_PATH_FBO && gl_caps.has_framebuffer_object && qglGenFramebuffersEXT) {
    GLuint name = 0;
    qglGenFramebuffersEXT(1, &name);
    if (name) {
      t->framebuffer = name;
      t->ground_path = GROUND_PATH_FBO;
    }
  } else if (requested == GROUND_PATH_COPY) {
    t->ground_path = GROUND_PATH_COPY;
  }
  if (t->ground_path != GROUND_PATH_FBO && block > 256) block = 256;
  // Blocks are drawn in the window's frame buffer and copied from its lower-left corner: they must fit in it.
  if (t->ground_path == GROUND_PATH_COPY) block = ground_copy_block_fit(block);
  t->block_size = block;
  static const char* const messages[] = {"", "Terrain texture rendering with TexSubImage",
                                         "Terrain texture rendering with CopyTexSubImage",
                                         "Terrain texture rendering with framebuffer objects"};
  show_message(messages[t->ground_path]);
  // The tiles, decals and normal map loaded later depend on the path and on this flag, so both are
  // settled first.
  t->normal_maps_on = terrain_normal_maps_on && track_lighting.dynamic_lighting &&
                      (t->ground_path == GROUND_PATH_COPY || t->ground_path == GROUND_PATH_FBO);
}

// Reads the shading (half intensity in memory). 0 after its message when it is missing or unusable.
int read_shading(terrain_record* t, const char* folder) {
  int halve = 0;
  // "shadingx2.ppm" already holds the half-intensity values and is preferred. The full-intensity
  // "shading.ppm" is the fallback and is halved on reading, 200 becoming 100; only its absence is
  // reported, since the first file is optional.
  stream* s = track_file_open(folder, "shadingx2.ppm", "rb", 0);
  if (!s) {
    s = track_file_open(folder, "shading.ppm", "rb", 1);
    if (!s) return 0;
    halve = 1;
  }
  uint8_t* pixels = nullptr;
  int32_t width = 0, height = 0;
  int ok = rgb_grid_read(s, IMAGE_GRID_MAX_PIXELS, &pixels, &width, &height);
  file_close(s);
  if (!ok) {
    show_message("Error reading shading");
    return 0;
  }
  // The shading is indexed by grid vertex without scaling, so its sides must be exactly W.
  if (width != t->grid_side || height != t->grid_side) {
    char message[128];
    std::snprintf(message, sizeof message, "Bad shading dimensions (%dx%d)", width, height);
    show_message(message);
    std::free(pixels);
    return 0;
  }
  int64_t bytes = int64_t(width) * height * 3;
  t->shading = allocate<uint8_t>(bytes);
  for (int64_t i = 0; i < bytes; ++i) t->shading[i] = halve ? uint8_t(pixels[i] >> 1) : pixels[i];
  std::free(pixels);
  return 1;
}

int read_shadows(terrain_record* t, const char* folder) {
  int64_t w = t->grid_side;
  t->shadows = allocate<uint8_t>(w * w);
  stream* s = track_file_open(folder, "shadows.pgm", "rb", 0);
  if (!s) {
    // A track without a shadow file is fully lit.
    std::memset(t->shadows, 0, size_t(w * w));
    return 1;
  }
  uint8_t* grey = nullptr;
  int32_t width = 0, height = 0;
  int ok = pgm_read(s, &grey, &width, &height, IMAGE_GRID_MAX_PIXELS);
  file_close(s);
  if (!ok) {
    show_message("Error reading shadows");
    return 0;
  }
  if (width != w || height != w) {
    quav_log("Bad shadow dimensions (%dx%d)\n", width, height);
    std::free(grey);
    return 0;
  }
  // The file has white for light and the record has 0 for light, so the values are inverted: 255
  // becomes 0.
  for (int64_t i = 0; i < w * w; ++i) t->shadows[i] = uint8_t(255 - grey[i]);
  std::free(grey);
  return 1;
}

int read_tiles(terrain_record* t, const char* folder) {
  const char* file = "tileinfo";
  // "tileinfo" is tried silently and "texturelist" only when it cannot be opened. A "tileinfo"
  // that opens but fails to load does not lead to the fallback.
  stream* s = track_file_open(folder, file, "rb", 0);
  int ok;
  if (s) {
    ok = tileinfo_load(t, s);
    if (!ok) show_message("Error reading tileinfo");
  } else {
    file = "texturelist";
    s = track_file_open(folder, file, "rb", 1);
    if (!s) return 0;
    ok = texturelist_load(t, s);
  }
  file_close(s);
  if (ok && t->tile_count == 0) {  // a tile map needs at least one tile to point at
    cant_open(folder, file);
    return 0;
  }
  if (verbose_level >= 1)
    quav_log("%lu bytes texture memory used after ground tiles loaded\n", (unsigned long)texture_memory_bytes);
  return ok;
}

int read_tile_map(terrain_record* t, const char* folder) {
  stream* s = track_file_open(folder, "tilemap", "rb", 1);
  if (!s) return 0;
  int ok = terrain_tile_map_read(t, s);
  file_close(s);
  if (!ok) cant_open(folder, "tilemap");
  return ok;
}

// The picture of a companion map: the decal's name with its part from the last "." replaced.
texture_id companion_texture(const char* name, const char* suffix) {
  // For "@grass.png" and "_tnorm" this tries "@grass_tnorm.png" and then "@grass_tnorm.ppm". A
  // name without a dot, or with neither picture, gives 0.
  const char* dot = std::strrchr(name, '.');
  if (!dot) return 0;
  char path[1100];
  for (const char* ext : {".png", ".ppm"}) {
    std::snprintf(path, sizeof path, "%.*s%s%s", int(dot - name), name, suffix, ext);
    if (texture_id id = texture_load(path)) return id;
  }
  return 0;
}

}  // namespace

int terrain_tile_map_read(terrain_record* t, stream* s) {
  // The tiles must be loaded first, because their count limits the map's values, and an existing
  // map would be lost here.
  QUAV_CHECK(t->tile_count >= 1 && t->tile_count <= MAX_TILES && !t->tile_map);
  int64_t n = terrain_map_side(t);
  t->tile_map = allocate<uint8_t>(n * n);
  uint32_t got = stream_read(s, t->tile_map, uint32_t(n * n));
  if (int64_t(got) != n * n) return 0;
  // Numbers past the last tile are lowered to it, so that the map can index the tile arrays
  // directly. With 256 tiles the limit is 255 and nothing changes.
  uint8_t last = uint8_t(t->tile_count - 1);
  for (int64_t i = 0; i < n * n; ++i)
    if (t->tile_map[i] > last) t->tile_map[i] = last;
  return 1;
}

void terrain_decals_read(terrain_record* t, stream* s) {
  // The list is made before any record is read, so a decal file without entries still counts as
  // having one, and terrain_save writes it again.
  decal_list_create(t);
  for (;;) {
    decal d = {};
    char name[1024];
    // Reading stops at the first record that is incomplete or not finite, and the decals before it
    // stay. The width 1023 leaves room for the terminator in name.
    if (stream_scanf(s, "[ %f %f ] %f %f %f %1023s ", &d.x, &d.z, &d.angle, &d.size, &d.aspect, name) < 6 ||
        !all_finite({d.x, d.z, d.angle, d.size, d.aspect}))
      break;
    if (!track_name_ok(name)) continue;  // a picture that is no "@" data name: the decal is dropped
    // The CPU path composes from pixels and the others draw with textures, so only the form that
    // the chosen path needs is loaded.
    if (t->ground_path == GROUND_PATH_CPU) {
      if (!image_load(name, &d.pixels, &d.pixel_width, &d.pixel_height)) d.pixels = nullptr;
    } else {
      d.texture = texture_load(name);
      if (t->normal_maps_on) {
        d.normal_texture = companion_texture(name, "_tnorm");
        d.specular_texture = companion_texture(name, "_tspec");
      }
    }
    d.sine = std::sin(d.angle);
    d.cosine = std::cos(d.angle);
    // The buffer is local to this round, so the decal keeps an interned copy, which save_decals
    // writes back.
    d.name = intern_string(name);
    array_append(&t->decals, &d);  // a decal the list cannot take is dropped
  }
  // The loop ends in the same way at the end of the file and at bad data, so the stream is asked
  // afterwards. Damage drops the whole list but does not fail the track's load.
  if (track_file_damaged(s)) {
    show_message("Error reading decals: the file is damaged");
    decal_list_free(t);
    return;
  }
  // The grid holds indices into the list, so it is filled only once the list is complete and
  // accepted.
  for (int32_t i = 0; i < t->decals.count; ++i) decal_grid_add(t, i);
}

int terrain_heights_load(terrain_record* t, const char* folder) {
  stream* s = track_file_open(folder, "terrain.hf", "rb", 1);
  if (!s) return 0;
  int32_t n = 0;
  float cs = 0.0f, low = 0.0f, high = 0.0f;
  // The terrain must span a finite size, and its heights a range whose minimum is not above its maximum.
  if (stream_scanf(s, "%d %f %f %f ", &n, &cs, &low, &high) < 4 || !(cs > 0.0f) || !std::isfinite(cs) ||
      !std::isfinite(low) || !std::isfinite(high) || !(low <= high) ||
      !std::isfinite(float(int64_t(2) << (n >= 0 && n <= 30 ? n : 0)) * cs)) {
    show_message("Bad height field parameters");
    show_message("Error reading heights");
    file_close(s);
    return 0;
  }
  // The size test above shifts by 0 for an exponent outside 0..30, so that the shift stays
  // defined; such a value is rejected here with its own message.
  if (n < TERRAIN_MIN_EXPONENT || n > TERRAIN_MAX_EXPONENT) {
    char message[128];
    std::snprintf(message, sizeof message, "Terrain size exponent %d is outside %d..%d", n, TERRAIN_MIN_EXPONENT,
                  TERRAIN_MAX_EXPONENT);
    show_message(message);
    file_close(s);
    return 0;
  }
  // For n = 7 the map side is 128, the grid has 257 vertices a side and the quadtree 21845 nodes,
  // whose bits take 2731 bytes.
  int64_t side = int64_t(1) << n;
  t->size_exponent = n;
  t->lod_level = n;
  t->cell_size = cs;
  t->grid_side = int32_t(2 * side + 1);
  t->terrain_size = float(2 * side) * cs;
  t->tile_size = 2.0f * cs;
  t->detail_tolerance = ground_detail_tolerance;
  t->modification_counter = 1;
  t->min_height = low;
  t->max_height = high;
  int64_t nodes = terrain_node_count(n);
  t->detail_bits = allocate<uint8_t>((nodes + 7) / 8);
  int64_t w = t->grid_side;
  t->heights = allocate<float>(w * w);

  ripemd160_context digest;
  ripemd160_init(&digest);
  // Heights that end early, or a "terrain.png" that cannot be read, fail the load: no made-up ground.
  int inline_heights = stream_getc(s) == ':';
  int ok = inline_heights ? read_inline_heights(t, s, &digest) : read_png_heights(t, folder, &digest);
  file_close(s);
  if (!ok) {
    cant_open(folder, inline_heights ? "terrain.hf" : "terrain.png");
    return 0;
  }
  ripemd160_final(&digest);
  if (verbose_level >= 2) {
    char hex[2 * RIPEMD160_DIGEST_SIZE + 1];
    // Each write puts two digits and a terminator, which the next one overwrites; the last
    // terminator is the extra byte of hex.
    for (int i = 0; i < RIPEMD160_DIGEST_SIZE; ++i) std::snprintf(hex + 2 * i, 3, "%02x", digest.digest[i]);
    quav_log("%s\n", hex);
  }
  t->current_node_errors = allocate<float>(nodes);
  t->next_node_errors = allocate<float>(nodes);
  // The error pass reads the heights and the tolerance set above. INT_MAX stands in place of the
  // small budget per frame, so that the errors are there before the first drawing.
  terrain_lod_update(t, INT_MAX);
  return 1;
}

namespace {

int load_steps(terrain_record* t, const char* folder, int32_t requested) {
  // The order matters: the heights fix the grid size, the ground path decides what form pictures
  // are loaded in, and the tile map needs the tile count. A failing step returns at once and
  // leaves what it allocated to terrain_load.
  if (!terrain_heights_load(t, folder)) return 0;
  int64_t side = int64_t(1) << t->size_exponent, w = t->grid_side;

  choose_ground_path(t, requested);
  if (!read_shading(t, folder) || !read_shadows(t, folder)) return 0;
  if (verbose_level >= 1)
    quav_log("%lu bytes texture memory used before ground tiles loaded\n", (unsigned long)texture_memory_bytes);
  if (!read_tiles(t, folder) || !read_tile_map(t, folder)) return 0;
  if (t->normal_maps_on) {
    t->normal_map = allocate<uint8_t>(w * w * 3);
    terrain_normal_map_fill(t);
  }
  if (t->ground_path == GROUND_PATH_COPY || t->ground_path == GROUND_PATH_FBO) {
    // The number of 384-vertex steps along a side, rounded up: for n = 10, 2048 / 128 = 16 and (16
    // + 2) / 3 = 6.
    int32_t l = int32_t(((2 * side) / 128 + 2) / 3);
    if (verbose_level >= 1) quav_log("%dx%d low detail textures needed for %dx%d field\n", l, l, int(w), int(w));
    ground_low_detail_create(t);
  }
  if (verbose_level >= 1)
    quav_log("%lu bytes texture memory used after low detail ground textures\n", (unsigned long)texture_memory_bytes);
  ground_placeholders_create(t);

  stream* decals = track_file_open(folder, "decals", "rb", 0);
  if (decals) {
    terrain_decals_read(t, decals);
    file_close(decals);
  }
  return 1;
}

}  // namespace

int track_file_damaged(stream* s) {
  constexpr uint32_t MOST_DRAINED = 64u << 20;  // past this much unread text a file counts as damaged
  uint8_t rest[4096];
  uint32_t drained = 0;
  // Damage may show only when the rest of the stream is read, so the remainder is used up here and
  // nothing can be read from it afterwards. The limit bounds the time spent on a file that unpacks
  // to very much.
  while (drained <= MOST_DRAINED) {
    uint32_t got = stream_read(s, rest, sizeof rest);
    if (got == 0) break;
    drained += got;
  }
  return s->damaged || drained > MOST_DRAINED;
}

stream* track_file_open(const char* folder, const char* name, const char* mode, int complain) {
  char path[1100];
  std::snprintf(path, sizeof path, "%s/%s", folder, name);
  stream* s = file_open(path, mode);
  // Optional files pass complain as 0 and handle the null themselves. An opened stream is the
  // caller's to close.
  if (!s && complain) show_formatted("Can't open '%.950s'", path);
  return s;
}

int terrain_load(terrain_record* t, const char* folder, int32_t requested_path) {
  // The reset drops pointers without freeing them, so an earlier terrain must have gone through
  // terrain_free. It also lets terrain_free clean up after a load that stopped at any step, as
  // what was not reached is null.
  terrain_reset(t);
  if (load_steps(t, folder, requested_path)) return 1;
  terrain_free(t);
  return 0;
}

void terrain_free(terrain_record* t) {
  if (t->framebuffer && qglDeleteFramebuffersEXT) {
    GLuint name = t->framebuffer;
    qglDeleteFramebuffersEXT(1, &name);
  }
  if (t->decals.data) decal_list_free(t);
  ground_placeholders_free(t);
  std::free(t->shadows);
  std::free(t->low_detail_stale);
  if (t->low_detail_textures) {
    // The count comes from the record, so the textures must go before the reset below clears it.
    glDeleteTextures(t->low_detail_per_side * t->low_detail_per_side, t->low_detail_textures);
    std::free(t->low_detail_textures);
  }
  std::free(t->tile_map);
  std::free(t->shading);
  std::free(t->normal_map);
  std::free(t->heights);
  std::free(t->detail_bits);
  std::free(t->current_node_errors);
  std::free(t->next_node_errors);
  // With the pointers null again, a second call frees nothing twice.
  terrain_reset(t);
}

namespace {

// Opens the temporary of name in the save set; null (after "Can't open '<name>'") when it cannot be made.
stream* save_open(save_set* set, const char* name) {
  // The temporary is entered in the set before it is opened, so save_set_abandon knows of it
  // whatever happens next.
  const char* temp = save_set_begin(set, name);
  stream* s = temp ? file_open(temp, "wb") : nullptr;
  if (!s) show_formatted("Can't open '%.950s'", name);
  return s;
}

// Closes a written temporary: 1 when every write reached it, else 0 after saying so.
int save_close(stream* s, const char* name, int written) {
  // file_close stands first so that the stream is closed even after a failed write; its result
  // also covers data written out only on closing.
  if (file_close(s) && written) return 1;
  show_formatted("Error writing '%.512s'", name);
  return 0;
}

int save_header(save_set* set, const terrain_record* t, float low, float high) {
  stream* s = save_open(set, "terrain.hf");
  if (!s) return 0;
  int written = stream_printf(s, "%d %f %f %f\n", t->size_exponent, double(t->cell_size), double(low), double(high)) > 0;
  return save_close(s, "terrain.hf", written);
}

int save_heights(save_set* set, const terrain_record* t, float low, float high) {
  const char* temp = save_set_begin(set, "terrain.png");
  if (!temp) {
    show_message("Can't open 'terrain.png'");
    return 0;
  }
  int64_t w = t->grid_side, count = w * w;
  uint16_t* samples = allocate<uint16_t>(count);
  // A flat terrain has no range to divide by; its samples are all 0 and load as low again.
  double inverse = high > low ? 1.0 / (double(high) - double(low)) : 0.0;
  for (int64_t i = 0; i < count; ++i)
    samples[i] = high > low ? uint16_t((double(t->heights[i]) - double(low)) * inverse * 65535.0 + 0.5) : 0;
  int ok = png_write_grey16(temp, samples, int32_t(w), int32_t(w));
  std::free(samples);
  if (!ok) show_message("Can't open 'terrain.png'");
  return ok;
}

int save_shading(save_set* set, const terrain_record* t, const char* name, int doubled) {
  stream* s = save_open(set, name);
  if (!s) return 0;
  int64_t w = t->grid_side;
  QUAV_CHECK(w >= 1 && w <= 8193);
  int written = stream_printf(s, "P6\n%d %d\n255\n", int(w), int(w)) > 0;
  uint8_t row[3 * 8193];
  for (int64_t z = 0; z < w && written; ++z) {
    const uint8_t* source = t->shading + 3 * z * w;
    // Doubling undoes the halving of the load but stops at 255, so 100 becomes 200 and everything
    // from 128 up becomes 255. The undoubled file keeps those brighter values.
    for (int64_t i = 0; i < 3 * w; ++i) row[i] = doubled ? uint8_t(source[i] > 127 ? 255 : source[i] * 2) : source[i];
    written = stream_write(s, row, uint32_t(3 * w)) == uint32_t(3 * w);
  }
  return save_close(s, name, written);
}

int save_tile_map(save_set* set, const terrain_record* t) {
  stream* s = save_open(set, "tilemap");
  if (!s) return 0;
  int64_t n = terrain_map_side(t);
  int written = stream_write(s, t->tile_map, uint32_t(n * n)) == uint32_t(n * n);
  return save_close(s, "tilemap", written);
}

int save_decals(save_set* set, const terrain_record* t) {
  stream* s = save_open(set, "decals");
  if (!s) return 0;
  int written = 1;
  for (int32_t i = 0; i < t->decals.count && written; ++i) {
    const decal& d = array_get<decal>(&t->decals, i);
    const char* name = d.name;
    // A decal without a name of its own is looked up by its picture, in the image cache on the CPU
    // path and the texture cache on the others.
    if (!name) name = t->ground_path == GROUND_PATH_CPU ? image_name(d.pixels) : texture_name(d.texture);
    if (!name) continue;  // a picture the caches do not know cannot be named in the file
    written = stream_printf(s, "[%f %f] %f %f %f %s\n", double(d.x), double(d.z), double(d.angle), double(d.size),
                            double(d.aspect), name) > 0;
  }
  return save_close(s, "decals", written);
}

}  // namespace

int terrain_save(terrain_record* t) {
  if (!t->heights) return 0;  // no terrain loaded
  int64_t w = t->grid_side, count = w * w;
  // Deformations only widen the stored range, so the exact one is measured here. That spends the
  // 16 bits of the samples on heights that occur.
  float low = t->heights[0], high = t->heights[0];
  for (int64_t i = 1; i < count; ++i) {
    if (t->heights[i] < low) low = t->heights[i];
    if (t->heights[i] > high) high = t->heights[i];
  }
  t->min_height = low;
  t->max_height = high;

  // Every file is written before any replaces its old one: a save that fails part way changes nothing.
  save_set set = {};
  // The chain stops at the first failure. It begins at most six files, within the eight of a set,
  // and writes decals only when the track has a decal list.
  int ok = save_header(&set, t, low, high) && save_heights(&set, t, low, high) &&
           save_shading(&set, t, "shading.ppm", 1) && save_shading(&set, t, "shadingx2.ppm", 0) &&
           save_tile_map(&set, t) && (!t->decals.data || save_decals(&set, t));
  if (!ok) {
    save_set_abandon(&set);
    return 0;
  }
  if (!save_set_commit(&set)) {
    show_message("Error writing the terrain files");
    return 0;
  }
  return 1;
}
