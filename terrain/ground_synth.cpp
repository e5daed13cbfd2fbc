// Ground texture synthesis: placeholders, low-detail shading textures, the per-frame block update and GPU layers.
#include "terrain/ground_synth.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/array.h"
#include "base/message_line.h"
#include "base/xmalloc.h"
#include "graphics/gl_ext.h"
#include "graphics/gl_probe.h"
#include "graphics/mip_chain.h"
#include "graphics/shader_programs.h"
#include "graphics/texture_upload.h"
#include "platform/quav_check.h"
#include "platform/quav_log.h"
#include "shell/shell_services.h"
#include "terrain/decals.h"
#include "terrain/ground_raster.h"
#include "terrain/ground_settings.h"
#include "terrain/ground_stale.h"
#include "terrain/terrain.h"
#include "terrain/terrain_lod.h"

// Creates the ground's textures and keeps them current a little at a time. Changed shading is
// gathered into low-detail textures, which stamps the blocks showing it as stale;
// ground_texture_update later redraws such blocks, at most one per call once the never-drawn fine
// blocks are done. A block is composed on the CPU, drawn into a framebuffer object, or drawn in
// the window and copied, as ground_path says. A stamp of 0 means up to date, -1 a fine block never
// drawn, and a positive one the frame since which it is stale. The low-detail textures must exist
// before blocks are drawn through OpenGL, and the raster buffer is shared scratch space.
int32_t ground_ati_workaround = 0;

namespace {

inline int32_t wrap4(int64_t v) { return int32_t(((v % 4) + 4) % 4); }  // a modulo that never goes negative

int32_t clip_skip() { return ground_texture_skip < 0 ? 0 : ground_texture_skip; }

// Side of low-detail texture column (or row) c: the smallest power of two covering the rest of the grid and
// both borders, at most 512.
int32_t low_detail_side(const terrain_record* t, int32_t c) {
  // The need shrinks with c, so inner textures reach the cap of 512 and only the last column or
  // row can come out smaller.
  int64_t need = int64_t(t->grid_side - 1) - int64_t(LOW_DETAIL_STEP) * c + 2 * LOW_DETAIL_BORDER;
  int32_t side = 1;
  while (side < need && side < 512) side *= 2;
  return side;
}

// Gathers the texels of low-detail texture (tx, tz) into the raster buffer: shading, or the normal-map bytes.
void low_detail_gather(terrain_record* t, int32_t tx, int32_t tz, int32_t w, int32_t h) {
  // Both sources have 3 bytes per grid vertex, so the same textures serve for shading and for
  // normal maps.
  const uint8_t* bytes = t->normal_maps_on && t->normal_map ? t->normal_map : t->shading;
  int64_t last = t->grid_side - 1;
  for (int32_t l = 0; l < h; ++l) {
    int64_t z = int64_t(LOW_DETAIL_STEP) * tz - LOW_DETAIL_BORDER + l;
    // Beyond the terrain the edge vertex is repeated. Between two textures the border holds the
    // neighbour's vertices instead, so filtering near a joint reads the same values from either
    // side.
    z = z < 0 ? 0 : z > last ? last : z;
    uint8_t* out = t->raster + size_t(3) * size_t(l) * size_t(w);
    for (int32_t k = 0; k < w; ++k) {
      int64_t x = int64_t(LOW_DETAIL_STEP) * tx - LOW_DETAIL_BORDER + k;
      x = x < 0 ? 0 : x > last ? last : x;
      std::memcpy(out + 3 * k, bytes + 3 * (z * t->grid_side + x), 3);
    }
  }
}

// Works on the bound texture. A mipmapped filter is chosen only where something renews the lower
// levels after each redraw; otherwise distant ground would go on showing the placeholder's levels.
void set_block_filters(const terrain_record* t) {
  GLint filter = GL_NEAREST;
  if (ground_mipmaps) {
    if (t->ground_path == GROUND_PATH_FBO) {
      filter = GL_LINEAR_MIPMAP_NEAREST;
      if (qglGenerateMipmapEXT) qglGenerateMipmapEXT(GL_TEXTURE_2D);
    } else if (t->ground_path == GROUND_PATH_COPY) {
      if (gl_caps.has_generate_mipmap) {
        filter = GL_LINEAR_MIPMAP_NEAREST;
        // With this parameter set, each copy into level 0 makes the driver rebuild the lower
        // levels, so ground_draw_block has no separate step for it on the copy path.
        glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP_SGIS, GL_TRUE);
      }
    } else {
      filter = GL_LINEAR_MIPMAP_NEAREST;
    }
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
}

// Relies on the projection of ground_begin_block, under which -1 to 1 at depth -1 is exactly the
// block. The texture coordinates still pass through the current texture matrix.
void fullscreen_quad(float s0, float t0, float s1, float t1) {
  glBegin(GL_QUADS);
  glTexCoord2f(s0, t0);
  glVertex3f(-1.0f, -1.0f, -1.0f);
  glTexCoord2f(s1, t0);
  glVertex3f(1.0f, -1.0f, -1.0f);
  glTexCoord2f(s1, t1);
  glVertex3f(1.0f, 1.0f, -1.0f);
  glTexCoord2f(s0, t1);
  glVertex3f(-1.0f, 1.0f, -1.0f);
  glEnd();
}

void texture_matrix_identity() {
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
}

}  // namespace

// Makes a block_size square of checks, each check texels wide, black and the given brightness;
// check must not be 0. Returns 0 when the upload fails.
texture_id checker_texture(terrain_record* t, int32_t check, int32_t brightness) {
  int32_t b = t->block_size;
  if (gl_headless) return texture_headless_name(b, b, 3, 0);  // a placeholder nothing will draw
  uint8_t* chain = mip_chain_alloc(b, b, 3);
  for (int32_t y = 0; y < b; ++y)
    for (int32_t x = 0; x < b; ++x) {
      uint8_t v = ((x / check) ^ (y / check)) & 1 ? 255 : 0;
      v = uint8_t(v * brightness / 255);
      uint8_t* p = chain + 3 * (size_t(y) * b + x);
      p[0] = p[1] = p[2] = v;
    }
  mip_chain_rgb(chain, b, b);
  texture_id id = texture_upload_plain(chain, b, b, 3);
  std::free(chain);
  if (!id) return 0;
  glBindTexture(GL_TEXTURE_2D, id);
  set_block_filters(t);
  glBindTexture(GL_TEXTURE_2D, 0);
  return id;
}

void ground_low_detail_create(terrain_record* t) {
  int64_t n = terrain_map_side(t);
  // Rounds up the number of textures, each covering three stretches of 128 grid cells. For a map
  // of 256 tiles there are 512 / 128 = 4 stretches, and (4 + 2) / 3 = 2 textures per side.
  int32_t l = int32_t(((2 * n) / 128 + 2) / 3);
  t->low_detail_per_side = l;
  t->low_detail_textures = static_cast<texture_id*>(xmalloc(size_t(l) * l * sizeof(texture_id)));
  // One bit per texture, row by row, rounded up to whole bytes; terrain_shading_refresh finds a
  // texture's bit with the same index.
  t->low_detail_stale = static_cast<uint8_t*>(xmalloc(size_t(l * l + 7) / 8));
  std::memset(t->low_detail_stale, 0, size_t(l * l + 7) / 8);
  // The map is square, so the last column and the last row share this scale;
  // ground_shading_texmatrix takes 1 / 512 for the others.
  t->edge_low_detail_scale = 1.0f / float(low_detail_side(t, l - 1));
  // The gathered rows follow each other without padding, while OpenGL by default expects each row
  // to start at a multiple of 4 bytes.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  for (int32_t tz = 0; tz < l; ++tz)
    for (int32_t tx = 0; tx < l; ++tx) {
      int32_t w = low_detail_side(t, tx), h = low_detail_side(t, tz);
      low_detail_gather(t, tx, tz, w, h);
      t->low_detail_textures[tz * l + tx] = texture_upload_nomip(t->raster, w, h, 3);
    }
  t->low_detail_cursor = 0;
}

// Gives every block a texture that can be shown at once. The clip slots start as not ready and the
// fine blocks with stamp -1, which is what makes ground_texture_update draw them.
void ground_placeholders_create(terrain_record* t) {
  for (int32_t m = 0; m < CLIP_LEVELS; ++m)
    for (int32_t row = 0; row < CLIP_SIDE; ++row)
      for (int32_t column = 0; column < CLIP_SIDE; ++column) {
        // Coarser levels are darker and have smaller checks: level 0 gets 1530 / 6 = 255 with
        // checks of 64 texels, level 3 gets 765 / 6 = 127 with checks of 8.
        int32_t brightness = (1530 - 255 * m) / 6;
        t->clip_colour[m][row][column] = checker_texture(t, 64 >> m, brightness);
        if (t->normal_maps_on) {
          t->clip_normal[m][row][column] = checker_texture(t, 64 >> m, brightness);
          t->clip_specular[m][row][column] = checker_texture(t, 64 >> m, brightness);
        }
        t->clip_ready[m][row][column] = 0;
        t->clip_stamps[m][row][column] = 0;
      }
  int32_t f = terrain_fine_per_side(t);
  int32_t kinds = t->normal_maps_on ? 3 : 1;
  // One allocation holds all the kinds one after another. The normal and specular pointers point
  // into it, so only fine_colour may be freed.
  t->fine_colour = static_cast<texture_id*>(xmalloc(size_t(kinds) * f * f * sizeof(texture_id)));
  t->fine_normal = t->normal_maps_on ? t->fine_colour + f * f : nullptr;
  t->fine_specular = t->normal_maps_on ? t->fine_colour + 2 * f * f : nullptr;
  t->fine_block_stamps = static_cast<int32_t*>(xmalloc(size_t(f) * f * sizeof(int32_t)));
  for (int32_t i = 0; i < f * f; ++i) {
    t->fine_colour[i] = checker_texture(t, 16, 0);
    if (t->normal_maps_on) {
      t->fine_normal[i] = checker_texture(t, 16, 0);
      t->fine_specular[i] = checker_texture(t, 16, 0);
    }
    t->fine_block_stamps[i] = -1;
  }
}

// Must run with the same normal_maps_on as the creation, since that decides which clip textures
// are deleted. The pointers and names are cleared at the end, and a null fine_block_stamps makes
// ground_texture_update do nothing.
void ground_placeholders_free(terrain_record* t) {
  glDeleteTextures(CLIP_LEVELS * CLIP_SIDE * CLIP_SIDE, &t->clip_colour[0][0][0]);
  if (t->normal_maps_on) {
    glDeleteTextures(CLIP_LEVELS * CLIP_SIDE * CLIP_SIDE, &t->clip_normal[0][0][0]);
    glDeleteTextures(CLIP_LEVELS * CLIP_SIDE * CLIP_SIDE, &t->clip_specular[0][0][0]);
  }
  if (t->fine_colour) {
    int32_t f = terrain_fine_per_side(t);
    glDeleteTextures(f * f, t->fine_colour);
    if (t->fine_normal) glDeleteTextures(f * f, t->fine_normal);
    if (t->fine_specular) glDeleteTextures(f * f, t->fine_specular);
    std::free(t->fine_colour);
  }
  std::free(t->fine_block_stamps);
  std::memset(t->clip_colour, 0, sizeof t->clip_colour);
  std::memset(t->clip_normal, 0, sizeof t->clip_normal);
  std::memset(t->clip_specular, 0, sizeof t->clip_specular);
  t->fine_colour = t->fine_normal = t->fine_specular = nullptr;
  t->fine_block_stamps = nullptr;
}

// The largest block, halved as often as needed, that fits the smaller window side. In a window of
// 640 x 200 a block of 512 is capped to 256 and halved to 128. It never halves below 32, and a
// window side of 0 leaves only the cap.
int32_t ground_copy_block_fit(int32_t block) {
  if (block > 256) block = 256;
  int32_t fit = frame_width < frame_height ? frame_width : frame_height;
  while (fit > 0 && block > 32 && block > fit) block /= 2;
  return block;
}

// Rebuilds up to count stale low-detail textures, or all of them when count is 0 or less. The
// cursor stays where the last call stopped, so with a small count every texture gets its turn even
// if early ones keep going stale.
void terrain_shading_refresh(terrain_record* t, int32_t count) {
  if (t->ground_path != GROUND_PATH_COPY && t->ground_path != GROUND_PATH_FBO) return;
  if (!t->low_detail_stale) return;
  int32_t l = t->low_detail_per_side, total = l * l;
  if (count <= 0) count = total;
  int32_t rebuilt = 0;
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // Ends after one full round even when fewer than count textures are stale.
  for (int32_t examined = 0; examined < total && rebuilt < count; ++examined) {
    int32_t bit = t->low_detail_cursor;
    t->low_detail_cursor = bit == total - 1 ? 0 : bit + 1;
    uint8_t mask = uint8_t(1u << (bit & 7));
    if (!(t->low_detail_stale[bit >> 3] & mask)) continue;
    t->low_detail_stale[bit >> 3] &= uint8_t(~mask);
    int32_t tx = bit % l, tz = bit / l;
    int64_t x0 = int64_t(LOW_DETAIL_STEP) * tx, z0 = int64_t(LOW_DETAIL_STEP) * tz;
    // The blocks drawn with the old shading now differ from this texture, so they are stamped for
    // redrawing here.
    ground_flag_grid_box(t, x0, z0, x0 + LOW_DETAIL_STEP, z0 + LOW_DETAIL_STEP);
    int32_t w = low_detail_side(t, tx), h = low_detail_side(t, tz);
    low_detail_gather(t, tx, tz, w, h);
    glBindTexture(GL_TEXTURE_2D, t->low_detail_textures[bit]);
    // The side depends only on the grid and the column or row, so the new texels fit the storage
    // allocated at creation.
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, t->raster);
    ++rebuilt;
  }
  glBindTexture(GL_TEXTURE_2D, 0);
}

void terrain_upkeep(terrain_record* t) {
  terrain_lod_update(t, TERRAIN_LOD_BUDGET);
  terrain_shading_refresh(t, 1);
}

// Lifts the budget of the detail update, but still rebuilds just one shading texture.
void terrain_upkeep_all(terrain_record* t) {
  terrain_lod_update(t, INT_MAX);
  terrain_shading_refresh(t, 1);
  // With no view cell the next ground_texture_update finds every slot outside the old window, so
  // all the clip blocks lose their ready flags and are drawn again.
  t->view_cell_x = VIEW_CELL_NONE;
}

// Prepares the target and projection for one layer of a block. It can change ground_path, so
// callers must read the path after this call, not before. Depth writes stay off until
// ground_draw_block turns them on again.
void ground_begin_block(terrain_record* t, texture_id texture) {
  int32_t b = t->block_size;
  glDepthMask(GL_FALSE);
  glDisable(GL_DEPTH_TEST);
  glViewport(0, 0, b, b);
  if (t->ground_path == GROUND_PATH_FBO) {
    qglBindFramebufferEXT(GL_FRAMEBUFFER_EXT, t->framebuffer);
    qglFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, texture, 0);
    GLenum status = qglCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT);
    if (status != GL_FRAMEBUFFER_COMPLETE_EXT) {
      // This driver cannot draw into the blocks: say so once and draw them in the window and copy them.
      char message[64];
      std::snprintf(message, sizeof message, "Framebuffer error %x", unsigned(status));
      show_message(message);
      qglBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
      // The change is lasting: later blocks go straight to the copy path, and this one is drawn in
      // the window.
      t->ground_path = GROUND_PATH_COPY;
    }
  }
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // At depth -1 this frustum reaches 0.5 * 1 / 0.5 = 1 to each side, so coordinates from -1 to 1
  // fill the viewport.
  glFrustum(-0.5, 0.5, -0.5, 0.5, 0.5, 2.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

// Binds the low-detail texture under a grid square and sets the texture matrix so that -1 to 1
// spans the square. Both apply to the active texture unit, and the caller must reset the matrix
// afterwards.
void ground_shading_texmatrix(terrain_record* t, int32_t gx, int32_t gz, int32_t gsize) {
  int32_t l = t->low_detail_per_side;
  int32_t column = gx / LOW_DETAIL_STEP, row = gz / LOW_DETAIL_STEP;
  if (column > l - 1) column = l - 1;
  if (row > l - 1) row = l - 1;
  glBindTexture(GL_TEXTURE_2D, t->low_detail_textures[row * l + column]);
  float ks = column == l - 1 ? t->edge_low_detail_scale : 1.0f / 512.0f;
  float kt = row == l - 1 ? t->edge_low_detail_scale : 1.0f / 512.0f;
  float gxm = float(gx - column * LOW_DETAIL_STEP), gzm = float(gz - row * LOW_DETAIL_STEP);
  // The 64 must equal the border that low_detail_gather puts in front, and 0.5 aims at texel
  // centres. At 128 cells into an inner texture, a square of 128 runs from 192.5 / 512 to 320.5 /
  // 512.
  float s0 = (gxm + 64.0f + 0.5f) * ks, s1 = (gxm + float(gsize) + 64.0f + 0.5f) * ks;
  float t0 = (gzm + 64.0f + 0.5f) * kt, t1 = (gzm + float(gsize) + 64.0f + 0.5f) * kt;
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  glTranslatef((s0 + s1) / 2.0f, (t0 + t1) / 2.0f, 0.0f);
  glScalef((s1 - s0) / 2.0f, (t1 - t0) / 2.0f, 1.0f);
  glMatrixMode(GL_MODELVIEW);
}

void ground_draw_decals(terrain_record* t, int32_t x, int32_t z, int32_t size, int32_t layer) {
  if (!t->decals.data) return;
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_TEXTURE_2D);
  float cs = t->cell_size;
  // A tile is two grid cells wide, hence the factor 2 from tile cells to world units.
  float e = 2.0f * float(x) * cs, f = 2.0f * float(z) * cs;
  float g = 2.0f * float(x + size) * cs, h = 2.0f * float(z + size) * cs;
  const growable_array* list = decal_grid_query(t, e, f, g, h);
  t->ground_quads_drawn += list->count;
  float q = 1.0f / (g - e);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  glColor3f(1.0f, 1.0f, 1.0f);
  texture_id bound = 0;
  bool open = false;
  for (int32_t k = 0; k < list->count; ++k) {
    const decal& d = array_get<decal>(&t->decals, array_get<int32_t>(list, k));
    texture_id picture = layer == 0 ? d.texture : layer == 1 ? d.normal_texture : d.specular_texture;
    if (!picture) continue;
    // A texture cannot be bound between glBegin and glEnd, so a run of decals with one picture
    // shares a batch and a change of picture closes it. The list order is kept, because later
    // decals blend over earlier ones.
    if (picture != bound || !open) {
      if (open) glEnd();
      glBindTexture(GL_TEXTURE_2D, picture);
      bound = picture;
      glBegin(GL_QUADS);
      open = true;
    }
    float cx = (d.x - e) * 2.0f * q - 1.0f, cz = (d.z - f) * 2.0f * q - 1.0f;
    // Half the decal's extent on the block's -1 to 1 scale: size 32 on a block 128 units wide
    // gives 0.25, a quarter of the width in all. The aspect stretches only the u axis.
    float ua = d.size * d.aspect * q, va = d.size * q;
    float ux = d.cosine * ua, uz = -d.sine * ua, vx = d.sine * va, vz = d.cosine * va;
    int32_t splits = 1;
    if (ground_ati_workaround && d.size > 256.0f) {
      // Halves the pieces until none is longer than 256 units: size 1000 gives 4 splits of 250, so
      // 16 quads. The cap ends the loop even for an infinite size.
      splits = 2;
      while (d.size / float(splits) > 256.0f && splits < 65536) splits *= 2;
    }
    float step = 1.0f / float(splits);
    for (int32_t pj = 0; pj < splits; ++pj)
      for (int32_t pi = 0; pi < splits; ++pi) {
        float a0 = float(pi) * step, a1 = a0 + step, b0 = float(pj) * step, b1 = b0 + step;
        const float corner[4][2] = {{a0, b0}, {a1, b0}, {a1, b1}, {a0, b1}};
        for (const auto& c : corner) {
          float su = 2.0f * c[0] - 1.0f, sv = 2.0f * c[1] - 1.0f;  // -1 .. 1 along each half-axis
          glTexCoord2f(c[0], c[1]);
          glVertex3f(cx + su * ux + sv * vx, cz + su * uz + sv * vz, -1.0f);
        }
      }
  }
  if (open) glEnd();
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}

// Draws the tiles, then the decals over them, then the shading over both, so that decals are
// shaded like the ground beneath.
void ground_draw_colour_layer(terrain_record* t, int32_t x, int32_t z, int32_t size) {
  glDisable(GL_BLEND);
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glColor3f(1.0f, 1.0f, 1.0f);
  int64_t n = terrain_map_side(t);
  float d = 2.0f / float(size);
  texture_id bound = 0;
  bool any = false;
  for (int32_t i = 0; i < size; ++i)
    for (int32_t j = 0; j < size; ++j) {
      int64_t cx = x + j, cz = z + i;
      // Cells off the map have no entry in tile_map and are left undrawn.
      if (cx < 0 || cz < 0 || cx >= n || cz >= n) continue;
      QUAV_CHECK(t->tile_map[cz * n + cx] < t->tile_count);
      texture_id texture = t->tile_textures[t->tile_map[cz * n + cx]];
      if (!any || texture != bound) {
        glBindTexture(GL_TEXTURE_2D, texture);
        bound = texture;
        any = true;
      }
      float x0 = -1.0f + float(j) * d, y0 = -1.0f + float(i) * d;
      float x1 = -1.0f + float(j + 1) * d, y1 = -1.0f + float(i + 1) * d;
      glBegin(GL_QUADS);
      // Leaves out a sixteenth of the picture on each side, so filtering at a tile's edge does not
      // reach the picture's own border. Of 128 texels, 8 to 120 are shown.
      glTexCoord2f(0.0625f, 0.0625f);
      glVertex3f(x0, y0, -1.0f);
      glTexCoord2f(0.9375f, 0.0625f);
      glVertex3f(x1, y0, -1.0f);
      glTexCoord2f(0.9375f, 0.9375f);
      glVertex3f(x1, y1, -1.0f);
      glTexCoord2f(0.0625f, 0.9375f);
      glVertex3f(x0, y1, -1.0f);
      glEnd();
    }
  t->ground_quads_drawn += size * size;
  ground_draw_decals(t, x, z, size, 0);
  // With normal maps on, the low-detail textures hold normal-map bytes, which must not be
  // multiplied into the colour.
  if (!t->normal_maps_on) {
    glEnable(GL_BLEND);
    // Source times destination is added twice, giving 2 * shading * colour: a shading of 128
    // leaves the colour almost unchanged, 64 halves it.
    glBlendFunc(GL_DST_COLOR, GL_SRC_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    ground_shading_texmatrix(t, 2 * x, 2 * z, 2 * size);
    fullscreen_quad(-1.0f, -1.0f, 1.0f, 1.0f);
    texture_matrix_identity();
  }
}

// Fills the block with the ground's own normal-map bytes, then draws the decals' normal pictures
// through a shader that has the same ground texture bound on unit 1.
void ground_draw_normal_layer(terrain_record* t, int32_t x, int32_t z, int32_t size) {
  glDisable(GL_BLEND);
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glColor3f(1.0f, 1.0f, 1.0f);
  ground_shading_texmatrix(t, 2 * x, 2 * z, 2 * size);
  fullscreen_quad(-1.0f, -1.0f, 1.0f, 1.0f);
  texture_matrix_identity();
  shader_use(SHADER_TERRAIN_NORMALS);
  qglActiveTextureARB(GL_TEXTURE1_ARB);
  glEnable(GL_TEXTURE_2D);
  ground_shading_texmatrix(t, 2 * x, 2 * z, 2 * size);
  // ground_draw_decals binds its pictures on the active unit, so unit 0 has to be active again, or
  // they would replace the ground texture.
  qglActiveTextureARB(GL_TEXTURE0_ARB);
  ground_draw_decals(t, x, z, size, 1);
  qglActiveTextureARB(GL_TEXTURE1_ARB);
  glDisable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, 0);
  texture_matrix_identity();
  qglActiveTextureARB(GL_TEXTURE0_ARB);
  shader_use(SHADER_FIXED);
}

void ground_draw_specular_layer(terrain_record* t, int32_t x, int32_t z, int32_t size) {
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
  glColor3f(0.0f, 1.0f, 1.0f);
  fullscreen_quad(0.0f, 0.0f, 1.0f, 1.0f);
  // ground_draw_decals returns before setting a colour when there are no decals, so white is
  // restored here.
  glColor3f(1.0f, 1.0f, 1.0f);
  ground_draw_decals(t, x, z, size, 2);
}

namespace {

// On the copy path the blocks are drawn in the window and copied from its lower-left corner, so they must fit in
// it (after a fall back from framebuffer objects, or once the window shrank). 1 when they do; otherwise every
// block is made anew at the size that fits, all of them to be drawn again, and 0.
int copy_block_fits(terrain_record* t) {
  int32_t fit = ground_copy_block_fit(t->block_size);
  if (fit == t->block_size) return 1;
  quav_log("Ground blocks of %d texels made anew at %d to fit the window\n", t->block_size, fit);
  ground_placeholders_free(t);
  // The size changes between the two calls because the new placeholders are made at block_size.
  // Texture names read earlier are no longer valid.
  t->block_size = fit;
  ground_placeholders_create(t);
  return 0;
}

}  // namespace

// Draws all layers of one block, position and size being in tile cells. Returns 0 when the blocks
// were made anew; the given textures are then deleted and the caller must not mark the block as
// drawn.
int ground_draw_block(terrain_record* t, texture_id colour, texture_id normal, texture_id specular, int32_t x,
                      int32_t z, int32_t size) {
  if (t->ground_path == GROUND_PATH_CPU) {
    ground_render_block_cpu(t, colour, x, z, size);
    return 1;
  }
  int32_t layers = t->normal_maps_on ? 3 : 1;
  const texture_id textures[3] = {colour, normal, specular};
  for (int32_t layer = 0; layer < layers; ++layer) {
    ground_begin_block(t, textures[layer]);
    // Tested only after ground_begin_block, which may just have fallen back to the copy path.
    if (t->ground_path == GROUND_PATH_COPY && !copy_block_fits(t)) {
      glDepthMask(GL_TRUE);
      return 0;
    }
    if (layer == 0)
      ground_draw_colour_layer(t, x, z, size);
    else if (layer == 1)
      ground_draw_normal_layer(t, x, z, size);
    else
      ground_draw_specular_layer(t, x, z, size);
    glDisable(GL_BLEND);
    if (t->ground_path == GROUND_PATH_FBO) {
      // The framebuffer is released first, so the texture is no longer the drawing target when its
      // mip levels are built from it.
      qglBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
      glBindTexture(GL_TEXTURE_2D, textures[layer]);
      if (ground_mipmaps) qglGenerateMipmapEXT(GL_TEXTURE_2D);
    } else {
      glBindTexture(GL_TEXTURE_2D, textures[layer]);
      glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, t->block_size, t->block_size);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    glDepthMask(GL_TRUE);
  }
  return 1;
}

namespace {

void draw_clip_slot(terrain_record* t, int32_t s, int32_t row, int32_t column, int32_t wx, int32_t wz) {
  if (!ground_draw_block(t, t->clip_colour[s][row][column], t->clip_normal[s][row][column],
                         t->clip_specular[s][row][column], (wx + column) << s, (wz + row) << s, 1 << s))
    return;  // the blocks were made anew: this one is drawn later
  t->clip_stamps[s][row][column] = 0;
  t->clip_ready[s][row][column] = 1;
}

// The stamp is cleared only after a full draw. After a remake the array is a new one, and its -1
// stays so that the block is drawn later.
void draw_fine_block(terrain_record* t, int32_t index) {
  int32_t f = terrain_fine_per_side(t);
  int32_t row = index / f, column = index % f;
  if (ground_draw_block(t, t->fine_colour[index], t->fine_normal ? t->fine_normal[index] : 0,
                        t->fine_specular ? t->fine_specular[index] : 0, FINE_BLOCK_CELLS * column,
                        FINE_BLOCK_CELLS * row, FINE_BLOCK_CELLS))
    t->fine_block_stamps[index] = 0;
}

int32_t view_cell(float world, float cs) {
  float c = std::floor(world * (1.0f / cs));
  // Written as a negation so that NaN lands here too, since converting it or a huge value to an
  // integer is undefined. The result counts as no view cell in the tests against -999999.
  if (!(c > -1.0e9f)) return -1000000000;
  if (c > 1.0e9f) return 1000000000;
  return int32_t(c);
}

// Moves the slots of level s from the old window origin to the new one: textures wrap round, ready flags and
// stamps move without wrapping.
void shift_level(terrain_record* t, int32_t s, int64_t dx, int64_t dz) {
  if (dx == 0 && dz == 0) return;
  texture_id colour[4][4], normal[4][4], specular[4][4];
  int32_t ready[4][4], stamps[4][4];
  // The slots are overwritten while being read, so the moves work from copies.
  std::memcpy(colour, t->clip_colour[s], sizeof colour);
  std::memcpy(normal, t->clip_normal[s], sizeof normal);
  std::memcpy(specular, t->clip_specular[s], sizeof specular);
  std::memcpy(ready, t->clip_ready[s], sizeof ready);
  std::memcpy(stamps, t->clip_stamps[s], sizeof stamps);
  for (int32_t row = 0; row < CLIP_SIDE; ++row)
    for (int32_t column = 0; column < CLIP_SIDE; ++column) {
      // Wrapping keeps each texture in exactly one slot. With dx = 1 column 0 takes old column 1,
      // and column 3 takes the texture of old column 0, whose ground left the window, to be drawn
      // over.
      int32_t r = wrap4(row + dz), c = wrap4(column + dx);
      t->clip_colour[s][row][column] = colour[r][c];
      t->clip_normal[s][row][column] = normal[r][c];
      t->clip_specular[s][row][column] = specular[r][c];
      int64_t or_ = row + dz, oc = column + dx;
      bool inside = or_ >= 0 && or_ < CLIP_SIDE && oc >= 0 && oc < CLIP_SIDE;
      t->clip_ready[s][row][column] = inside ? ready[or_][oc] : 0;
      t->clip_stamps[s][row][column] = inside ? stamps[or_][oc] : 0;
    }
}

}  // namespace

// Call it once per frame: it follows the viewer with the clip windows and then draws at most one
// missing or stale block, which spreads the work over frames.
void ground_texture_update(terrain_record* t) {
  if (!t->fine_block_stamps) return;  // no terrain loaded
  static bool renderer_checked = false;
  if (!renderer_checked) {
    renderer_checked = true;
    if (gl_caps.renderer && std::strstr(gl_caps.renderer, "ATI Radeon X1270")) {
      ground_ati_workaround = 1;
      quav_log("Working around ATI Radeon X1270 bug\n");
    }
  }
  int32_t n = t->size_exponent;
  int64_t old_x[CLIP_LEVELS], old_z[CLIP_LEVELS];
  for (int32_t s = 0; s < CLIP_LEVELS; ++s) {
    bool none = t->view_cell_x < -999999;
    // The old origins must be taken before the view cell is replaced below, as the slots still lie
    // in that order.
    old_x[s] = none ? VIEW_CELL_NONE : clip_window_origin(n, s, t->view_cell_x);
    old_z[s] = none ? VIEW_CELL_NONE : clip_window_origin(n, s, t->view_cell_z);
  }
  int32_t f = terrain_fine_per_side(t);
  // Fine blocks never drawn are all done in this call, without waiting their turn.
  for (int32_t i = 0; i < f * f; ++i)
    if (t->fine_block_stamps[i] == -1) draw_fine_block(t, i);

  t->view_cell_x = view_cell(t->view_position[0], t->cell_size);
  t->view_cell_z = view_cell(t->view_position[2], t->cell_size);
  // Reset after the fine blocks, so the count covers only the single block drawn below.
  t->ground_quads_drawn = 0;
  int32_t wx[CLIP_LEVELS], wz[CLIP_LEVELS];
  for (int32_t s = CLIP_LEVELS - 1; s >= 0; --s) {
    wx[s] = clip_window_origin(n, s, t->view_cell_x);
    wz[s] = clip_window_origin(n, s, t->view_cell_z);
    // Every level is shifted on each call, even those not drawn, so the slots always match the
    // stored view cell that ground_flag_grid_box relies on.
    shift_level(t, s, wx[s] - old_x[s], wz[s] - old_z[s]);
  }
  int32_t skip = clip_skip();
  // Missing slots come before stale ones and the coarsest level goes first, as its blocks cover
  // the most ground. After the return the remaining slots wait for later calls.
  for (int32_t s = CLIP_LEVELS - 1; s >= skip; --s)
    for (int32_t row = 0; row < CLIP_SIDE; ++row)
      for (int32_t column = 0; column < CLIP_SIDE; ++column)
        if (!t->clip_ready[s][row][column]) {
          draw_clip_slot(t, s, row, column, wx[s], wz[s]);
          return;
        }
  // The oldest stale block: clip slots from the finest level drawn, then fine blocks; ties keep the first.
  int32_t best = INT32_MAX, best_s = -1, best_row = 0, best_column = 0, best_fine = -1;
  for (int32_t s = skip; s < CLIP_LEVELS; ++s)
    for (int32_t row = 0; row < CLIP_SIDE; ++row)
      for (int32_t column = 0; column < CLIP_SIDE; ++column) {
        int32_t stamp = t->clip_stamps[s][row][column];
        if (stamp > 0 && stamp < best) best = stamp, best_s = s, best_row = row, best_column = column;
      }
  for (int32_t i = 0; i < f * f; ++i) {
    int32_t stamp = t->fine_block_stamps[i];
    // A fine block wins only when strictly older than the best clip slot; clearing best_s then
    // leaves one winner.
    if (stamp > 0 && stamp < best) best = stamp, best_fine = i, best_s = -1;
  }
  if (best_fine >= 0)
    draw_fine_block(t, best_fine);
  else if (best_s >= 0)
    draw_clip_slot(t, best_s, best_row, best_column, wx[best_s], wz[best_s]);
}
