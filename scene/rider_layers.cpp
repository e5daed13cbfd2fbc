// The far riders' pictures as layers of one array texture: taken in from the textures' own mip levels.
#include "scene/rider_layers.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "bike/bike_record.h"
#include "graphics/gl_probe.h"
#include "graphics/shader_programs.h"
#include "graphics/texture_anim.h"
#include "graphics/texture_cache.h"
#include "platform/growable_array.h"

namespace {

// One picture looked at: where it went, or -1 when it could not be taken in (it is not looked at again).
struct layer_entry {
  uint32_t texture;
  uint64_t key;   // 0 for a picture of the texture cache; a number plate's number and bike picture otherwise
  int32_t layer;  // 0..capacity-1, or -1
  bool alpha;
};

std::vector<layer_entry> entries;
uint32_t array_texture = 0;
int32_t capacity = 0;     // layers allocated in array_texture
int32_t layers_used = 0;  // layers filled, 0..capacity
int32_t built_generation = -1;
std::vector<uint8_t> pixels;

// A number plate is drawn anew for each bike and its texture name may come back for another: it is known by its
// number and the bike picture that gave its colours.
uint64_t key_of(const bike_record* b, uint32_t texture) {
  if (texture != b->plate_texture) return 0;
  uint64_t h = 1469598103934665603ull;
  for (const char* c = b->number; *c; ++c) h = (h ^ uint8_t(*c)) * 1099511628211ull;
  h = (h ^ b->skin_texture) * 1099511628211ull;
  return h | 1;
}

layer_entry* find(uint32_t texture, uint64_t key) {
  for (layer_entry& e : entries)
    if (e.texture == texture && e.key == key) return &e;
  return nullptr;
}

bool animated(uint32_t texture) {
  for (int32_t i = 0; i < texture_animations.count; ++i)
    if (array_get<animated_texture*>(&texture_animations, i)->texture == texture) return true;
  return false;
}

// The level of the bound 2D texture whose sides are RIDER_LAYER_SIDE, or -1 when the picture is not square or
// has no such level, repeats, or changes (animated).
int32_t source_level(uint32_t texture) {
  if (animated(texture)) return -1;
  GLint wrap_s = 0, wrap_t = 0;
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap_s);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrap_t);
  if (wrap_s != GL_CLAMP_TO_EDGE || wrap_t != GL_CLAMP_TO_EDGE) return -1;
  for (int32_t level = 0; level < 16; ++level) {
    GLint w = 0, h = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &h);
    if (w != h || w < RIDER_LAYER_SIDE) return -1;
    if (w == RIDER_LAYER_SIDE) return level;
  }
  return -1;
}

// Copies the bound 2D texture's levels from `from` down into layer `layer` of the array; false when a level is
// missing.
bool copy_levels(int32_t from, int32_t layer) {
  int32_t side = RIDER_LAYER_SIDE;
  for (int32_t level = 0; side >= 1; ++level, side /= 2) {
    GLint w = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, from + level, GL_TEXTURE_WIDTH, &w);
    if (w != side) return false;
    pixels.resize(size_t(side) * size_t(side) * 4);
    glGetTexImage(GL_TEXTURE_2D, from + level, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindTexture(GL_TEXTURE_2D_ARRAY, array_texture);
    glTexSubImage3D(GL_TEXTURE_2D_ARRAY, level, 0, 0, layer, side, side, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                    pixels.data());
  }
  return true;
}

int32_t level_count() {
  int32_t n = 0;
  for (int32_t side = RIDER_LAYER_SIDE; side >= 1; side /= 2) ++n;
  return n;
}

void allocate(int32_t layers) {
  if (array_texture) glDeleteTextures(1, &array_texture);
  array_texture = 0;
  glGenTextures(1, &array_texture);
  glBindTexture(GL_TEXTURE_2D_ARRAY, array_texture);
  int32_t side = RIDER_LAYER_SIDE;
  for (int32_t level = 0; level < level_count(); ++level, side /= 2)
    glTexImage3D(GL_TEXTURE_2D_ARRAY, level, GL_RGBA8, side, side, layers, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  // As the pictures themselves are sampled (texture_upload): clamped, nearest level, linear within it.
  glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
  glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAX_LEVEL, level_count() - 1);
  capacity = layers;
  layers_used = 0;
}

// The colour pictures a bike draws with.
int32_t pictures_of(const bike_record* b, uint32_t out[4]) {
  int32_t n = 0;
  for (uint32_t t : {b->skin_texture, b->gear_texture, b->helmet_texture, b->plate_texture})
    if (t) out[n++] = t;
  return n;
}

bool usable() {
  static int supported = -1;
  if (supported < 0) supported = gl_extension_in_list(gl_caps.extensions, "GL_EXT_texture_array");
  return supported && shader_far_layers_available();
}

}  // namespace

void rider_layers_prepare(bike_record* const* bikes, int32_t count) {
  if (!usable()) return;
  if (built_generation != texture_generation) {
    entries.clear();
    layers_used = 0;
    built_generation = texture_generation;
  }
  // Pictures not looked at yet; the array is made afresh for all the riders' pictures when they do not fit and it
  // may still grow. Pictures past the largest array are marked as left out, so they are looked at once.
  int32_t missing = 0;
  for (int32_t i = 0; i < count; ++i) {
    uint32_t pictures[4];
    const int32_t n = pictures_of(bikes[i], pictures);
    for (int32_t k = 0; k < n; ++k) missing += find(pictures[k], key_of(bikes[i], pictures[k])) ? 0 : 1;
  }
  if (missing == 0) return;
  GLint bound_2d = 0, bound_array = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound_2d);
  glGetIntegerv(GL_TEXTURE_BINDING_2D_ARRAY, &bound_array);
  if (!array_texture || (layers_used + missing > capacity && capacity < RIDER_LAYERS_MAX)) {
    // Every distinct picture of these riders, at most RIDER_LAYERS_MAX.
    static std::vector<std::pair<uint32_t, uint64_t>> distinct;
    distinct.clear();
    for (int32_t i = 0; i < count; ++i) {
      uint32_t pictures[4];
      const int32_t n = pictures_of(bikes[i], pictures);
      for (int32_t k = 0; k < n; ++k) {
        const std::pair<uint32_t, uint64_t> p{pictures[k], key_of(bikes[i], pictures[k])};
        if (std::find(distinct.begin(), distinct.end(), p) == distinct.end()) distinct.push_back(p);
      }
    }
    entries.clear();
    int32_t layers = 32;
    while (layers < int32_t(distinct.size()) && layers < RIDER_LAYERS_MAX) layers *= 2;
    allocate(layers);
  }
  GLint alignment = 4;
  glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  for (int32_t i = 0; i < count; ++i) {
    uint32_t pictures[4];
    const int32_t n = pictures_of(bikes[i], pictures);
    for (int32_t k = 0; k < n; ++k) {
      const uint32_t t = pictures[k];
      const uint64_t key = key_of(bikes[i], t);
      if (find(t, key)) continue;
      layer_entry e{t, key, -1, false};
      glBindTexture(GL_TEXTURE_2D, t);
      const int32_t from = source_level(t);
      if (from >= 0 && layers_used < capacity && copy_levels(from, layers_used)) {
        GLint alpha_bits = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_ALPHA_SIZE, &alpha_bits);
        e.alpha = alpha_bits > 0;
        e.layer = layers_used++;
      }
      entries.push_back(e);
    }
  }
  glPixelStorei(GL_PACK_ALIGNMENT, alignment);
  glBindTexture(GL_TEXTURE_2D_ARRAY, GLuint(bound_array));
  glBindTexture(GL_TEXTURE_2D, GLuint(bound_2d));
}

int32_t rider_layer_of(const bike_record* bike, uint32_t texture, bool* alpha) {
  if (!texture || !array_texture) return -1;
  const layer_entry* e = find(texture, key_of(bike, texture));
  if (!e || e->layer < 0) return -1;
  if (alpha) *alpha = e->alpha;
  return e->layer;
}

uint32_t rider_layers_texture() { return array_texture; }

void rider_layers_forget() {
  if (array_texture) glDeleteTextures(1, &array_texture);
  array_texture = 0;
  capacity = layers_used = 0;
  entries.clear();
  built_generation = -1;
}
