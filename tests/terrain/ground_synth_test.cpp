// Ground texture synthesis under a real GL: GPU blocks against the CPU raster, the clip-slot update order, window
// moves, staleness after deformation, the framebuffer fallback and the CPU upload.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "base/array.h"
#include "base/cpu_mmx.h"
#include "graphics/gl_ext.h"
#include "graphics/shader_programs.h"
#include "graphics/texture_upload.h"
#include "support/message_watch.h"
#include "terrain/decals.h"
#include "terrain/ground_raster.h"
#include "terrain/ground_settings.h"
#include "terrain/ground_stale.h"
#include "terrain/ground_synth.h"
#include "terrain/terrain_deform.h"
#include "terrain/terrain_draw.h"
#include "terrain/terrain_files.h"
#include "terrain/terrain_shading.h"
#include "terrain_fixture.h"
#include "terrain_gl_fixture.h"

namespace {

using rgba = std::array<uint8_t, 4>;

std::vector<uint8_t> solid_rgba_chain(int side, rgba c) {
  std::vector<uint8_t> chain;
  for (int s = side;; s /= 2) {
    for (int i = 0; i < s * s; ++i) chain.insert(chain.end(), c.begin(), c.end());
    if (s == 1) break;
  }
  chain.insert(chain.end(), c.begin(), c.end());  // the spare pixel
  return chain;
}

// A terrain of size exponent n whose two tiles and decal exist both as CPU pictures and as textures, with a
// shading gradient, on ground path `path`.
struct synth_terrain {
  terrain_ptr t;
  std::vector<uint8_t> tiles[2], decal_picture;
  synth_terrain(int n, int32_t path, int32_t block = 128, bool normal_maps = false) : t(make_terrain(n, 1.0f)) {
    terrain_record* r = t.get();
    r->ground_path = path;
    r->block_size = block;
    if (normal_maps) {
      r->normal_maps_on = 1;
      r->normal_map = static_cast<uint8_t*>(std::malloc(size_t(r->grid_side) * r->grid_side * 3));
      terrain_normal_map_fill(r);
    }
    const rgba colours[2] = {{200, 120, 60, 255}, {60, 180, 90, 255}};
    for (int i = 0; i < 2; ++i) {
      tiles[i] = solid_rgba_chain(16, colours[i]);
      r->tile_pixels[i] = tiles[i].data();
      r->tile_pixel_width[i] = r->tile_pixel_height[i] = 16;
      r->tile_textures[i] = texture_upload_plain(tiles[i].data(), 16, 16, 4);
    }
    r->tile_count = 2;
    int64_t side = terrain_map_side(r);
    for (int64_t z = 0; z < side; ++z)
      for (int64_t x = 0; x < side; ++x) r->tile_map[z * side + x] = uint8_t(((x / 3) + (z / 2)) & 1);
    int64_t w = r->grid_side;
    for (int64_t z = 0; z < w; ++z)
      for (int64_t x = 0; x < w; ++x) {
        uint8_t* s = r->shading + 3 * (z * w + x);
        s[0] = uint8_t(80 + x / 4), s[1] = uint8_t(150 - z / 5), s[2] = 128;  // smooth, as baked light is
      }
    decal_list_create(r);
    decal_picture = solid_rgba_chain(8, {250, 250, 20, 255});
    decal d = {};
    d.pixels = decal_picture.data(), d.pixel_width = d.pixel_height = 8;
    d.texture = texture_upload_plain(decal_picture.data(), 8, 8, 4);
    d.x = 40.0f, d.z = 50.0f, d.angle = 0.6f, d.size = 20.0f, d.aspect = 1.5f;
    d.sine = std::sin(d.angle), d.cosine = std::cos(d.angle);
    array_append(&r->decals, &d);
    decal_grid_add(r, 0);
    r->detail_bits = static_cast<uint8_t*>(std::calloc(size_t(terrain_node_count(n) + 7) / 8, 1));
    if (path != GROUND_PATH_CPU) ground_low_detail_create(r);
    if (path == GROUND_PATH_FBO) {
      GLuint fb = 0;
      qglGenFramebuffersEXT(1, &fb);
      r->framebuffer = fb;
    }
    ground_placeholders_create(r);
  }
  ~synth_terrain() {
    terrain_record* r = t.get();
    glDeleteTextures(1, &array_get<decal>(&r->decals, 0).texture);
    glDeleteTextures(2, r->tile_textures);
    // terrain_free gives back the textures and arrays; the fixture deleter must not free them again.
    terrain_record* raw = t.release();
    terrain_free(raw);
    std::free(raw);
  }
};

std::vector<uint8_t> texture_bytes(texture_id texture, int side, int level = 0) {
  std::vector<uint8_t> out(size_t(side) * side * 3);
  glBindTexture(GL_TEXTURE_2D, texture);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, level, GL_RGB, GL_UNSIGNED_BYTE, out.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  return out;
}

// The share of channels that differ by more than tolerance.
double share_beyond(const std::vector<uint8_t>& a, const uint8_t* b, int tolerance) {
  size_t beyond = 0;
  for (size_t i = 0; i < a.size(); ++i) beyond += std::abs(int(a[i]) - int(b[i])) > tolerance;
  return double(beyond) / double(a.size());
}

}  // namespace

class GroundSynth : public terrain_gl_test {
 protected:
  int32_t saved_mmx = cpu_mmx;
  void TearDown() override {
    ground_texture_skip = 1;
    ground_mipmaps = 1;
    ground_ati_workaround = 0;
    cpu_mmx = saved_mmx;
  }
};

TEST_F(GroundSynth, GpuBlocksMatchTheCpuRaster) {
  cpu_mmx = 0;
  struct block_case {
    int32_t path, x, z, size;
  };
  const block_case cases[] = {
      {GROUND_PATH_FBO, 0, 0, 64},   // a fine block
      {GROUND_PATH_FBO, 16, 20, 8},  // a clip-level-3 block under the decal
      {GROUND_PATH_COPY, 16, 20, 8},
      {GROUND_PATH_COPY, 64, 64, 64},
  };
  for (const block_case& c : cases) {
    synth_terrain st(7, c.path);
    terrain_record* t = st.t.get();
    texture_id block = checker_texture(t, 16, 0);
    ground_draw_block(t, block, 0, 0, c.x, c.z, c.size);
    std::vector<uint8_t> gpu = texture_bytes(block, 128);
    ground_compose_block_cpu(t, c.x, c.z, c.size);
    // Tiles and shading agree within the rounding of 8-bit blending (the GPU samples the shading half a grid
    // cell further on, at pixel centres); the decal's rim may differ by a pixel.
    EXPECT_LT(share_beyond(gpu, t->raster, 3), 0.01) << "path " << c.path << " block " << c.x << "," << c.z;
    EXPECT_LT(share_beyond(gpu, t->raster, 24), 0.002) << "path " << c.path << " block " << c.x << "," << c.z;
    glDeleteTextures(1, &block);
  }
}

TEST_F(GroundSynth, LargeDecalsSplitForTheAtiRendererLookTheSame) {
  synth_terrain st(7, GROUND_PATH_FBO);
  terrain_record* t = st.t.get();
  decal& d = array_get<decal>(&t->decals, 0);
  decal_grid_remove(t, 0);
  d.size = 300.0f, d.x = 20.0f, d.z = 20.0f;
  decal_grid_add(t, 0);
  texture_id plain = checker_texture(t, 16, 0), split = checker_texture(t, 16, 0);
  ground_draw_block(t, plain, 0, 0, 0, 0, 16);
  ground_ati_workaround = 1;
  ground_draw_block(t, split, 0, 0, 0, 0, 16);
  std::vector<uint8_t> a = texture_bytes(plain, 128), b = texture_bytes(split, 128);
  EXPECT_LT(share_beyond(a, b.data(), 1), 0.001);
  glDeleteTextures(1, &plain);
  glDeleteTextures(1, &split);
}

TEST_F(GroundSynth, FirstUpdatesDrawFineBlocksThenOneClipSlotAFrameCoarsestFirst) {
  synth_terrain st(7, GROUND_PATH_FBO);
  terrain_record* t = st.t.get();
  t->view_position[0] = 100.0f, t->view_position[2] = 60.0f;
  ground_texture_update(t);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(t->fine_block_stamps[i], 0);
  EXPECT_EQ(t->view_cell_x, 100);
  EXPECT_EQ(t->view_cell_z, 60);
  EXPECT_EQ(t->clip_ready[5][0][0], 1);
  EXPECT_EQ(t->clip_ready[5][0][1], 0);
  for (int frame = 1; frame < 16 * 5; ++frame) ground_texture_update(t);
  for (int s = 1; s < 6; ++s)
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) EXPECT_EQ(t->clip_ready[s][r][c], 1) << s << " " << r << " " << c;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(t->clip_ready[0][r][c], 0);  // below the skip
}

TEST_F(GroundSynth, MovingOneLevelThreeBlockKeepsTwelveSlotsAndTheirTextures) {
  synth_terrain st(9, GROUND_PATH_FBO);
  terrain_record* t = st.t.get();
  t->view_position[0] = 512.5f, t->view_position[2] = 512.5f;
  for (int frame = 0; frame < 1 + 16 * 5; ++frame) ground_texture_update(t);
  texture_id before[4][4];
  std::memcpy(before, t->clip_colour[3], sizeof before);
  int32_t wx = clip_window_origin(9, 3, 512);
  t->view_position[0] += 16.0f;  // one level-3 block: 8 tile-map cells of 2 grid cells
  ASSERT_EQ(clip_window_origin(9, 3, 528), wx + 1);
  ground_texture_update(t);
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(t->clip_ready[3][r][c], 1) << r << " " << c;
      EXPECT_EQ(t->clip_colour[3][r][c], before[r][c + 1]);
    }
    EXPECT_EQ(t->clip_colour[3][r][3], before[r][0]);  // the texture that left is reused
    if (r > 0) {
      EXPECT_EQ(t->clip_ready[3][r][3], 0) << r;
    }
  }
}

TEST_F(GroundSynth, SkipSixDrawsOnlyFineBlocksAndStaleOnesOldestFirst) {
  ground_texture_skip = 6;
  synth_terrain st(8, GROUND_PATH_COPY);
  terrain_record* t = st.t.get();
  t->view_position[0] = 10.0f, t->view_position[2] = 10.0f;
  for (int frame = 0; frame < 5; ++frame) ground_texture_update(t);
  for (int s = 0; s < 6; ++s) EXPECT_EQ(t->clip_ready[s][0][0], 0);
  // A deformation only flags the low-detail texture; the refresh flags the blocks above it.
  t->frame_stamp = 5;
  terrain_deform(t, 300.0f, 300.0f, 3.0f, 1.0f);  // fine block (2, 2), low-detail texture (0, 0)
  for (int i = 0; i < 16; ++i) EXPECT_EQ(t->fine_block_stamps[i], 0);
  EXPECT_EQ(t->low_detail_stale[0] & 1, 1);
  t->frame_stamp = 6;
  terrain_deform(t, 450.0f, 100.0f, 3.0f, 1.0f);  // low-detail texture (1, 0)
  terrain_shading_refresh(t, 1);
  // The refresh starts at texture 0, which covers grid 0..384: fine blocks of rows and columns 0..3.
  EXPECT_EQ(t->fine_block_stamps[2 * 4 + 2], 6);
  terrain_shading_refresh(t, 1);
  t->frame_stamp = 9;
  terrain_deform(t, 10.0f, 10.0f, 3.0f, 1.0f);
  terrain_shading_refresh(t, 0);
  EXPECT_EQ(t->fine_block_stamps[0], 6);  // already stale: the oldest staleness stays
  int drawn = 0;
  while (drawn < 20) {
    int32_t before[16];
    std::memcpy(before, t->fine_block_stamps, sizeof before);
    ground_texture_update(t);
    int changed = -1;
    for (int i = 0; i < 16; ++i)
      if (before[i] != t->fine_block_stamps[i]) changed = i;
    if (changed < 0) break;
    // Every block redrawn had the smallest stamp left.
    for (int i = 0; i < 16; ++i)
      if (before[i] > 0) {
        EXPECT_LE(before[changed], before[i]);
      }
    ++drawn;
  }
  EXPECT_GT(drawn, 0);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(t->fine_block_stamps[i], 0);
}

TEST_F(GroundSynth, IncompleteFramebufferSaysSoOnceAndFallsBackToCopying) {
  synth_terrain st(7, GROUND_PATH_FBO);
  terrain_record* t = st.t.get();
  message_watch watch;
  ground_draw_block(t, 0, 0, 0, 0, 0, 8);  // no texture to attach: incomplete
  std::vector<std::string> lines = watch.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("Framebuffer error 8c", 0), 0u) << lines[0];
  EXPECT_EQ(t->ground_path, GROUND_PATH_COPY);
  texture_id block = checker_texture(t, 16, 0);
  ground_draw_block(t, block, 0, 0, 16, 20, 8);
  EXPECT_EQ(watch.lines().size(), 1u);
  ground_compose_block_cpu(t, 16, 20, 8);
  EXPECT_LT(share_beyond(texture_bytes(block, 128), t->raster, 40), 0.01);  // the copy path drew it
  glDeleteTextures(1, &block);
}

TEST_F(GroundSynth, CopiedBlocksTooLargeForTheWindowAreMadeAnewAtASizeThatFits) {
  cpu_mmx = 0;
  const struct {
    int32_t path, block, window_width, window_height, fitted;
  } cases[] = {
      {GROUND_PATH_FBO, 512, TERRAIN_GL_WIDTH, TERRAIN_GL_HEIGHT, 256},  // the fall back after an incomplete one
      {GROUND_PATH_COPY, 256, 200, 100, 64},                              // a window smaller than the blocks
  };
  for (const auto& c : cases) {
    synth_terrain st(7, c.path, c.block);
    terrain_record* t = st.t.get();
    frame_width = c.window_width, frame_height = c.window_height;
    EXPECT_EQ(ground_draw_block(t, c.path == GROUND_PATH_FBO ? 0 : t->fine_colour[0], 0, 0, 0, 0, 64), 0);
    EXPECT_EQ(t->ground_path, GROUND_PATH_COPY);
    EXPECT_EQ(t->block_size, c.fitted);
    GLint width = 0;
    glBindTexture(GL_TEXTURE_2D, t->clip_colour[2][1][3]);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    EXPECT_EQ(width, c.fitted);  // every block made anew at that size, all to be drawn again
    EXPECT_EQ(t->fine_block_stamps[3], -1);
    EXPECT_EQ(t->clip_ready[2][1][3], 0);
    // Now a block draws whole within the window.
    EXPECT_EQ(ground_draw_block(t, t->fine_colour[0], 0, 0, 0, 0, 64), 1);
    ground_compose_block_cpu(t, 0, 0, 64);
    EXPECT_LT(share_beyond(texture_bytes(t->fine_colour[0], c.fitted), t->raster, 40), 0.01) << c.block;
    frame_width = TERRAIN_GL_WIDTH, frame_height = TERRAIN_GL_HEIGHT;
  }
}

TEST_F(GroundSynth, CpuPathUploadsTheBlockAndItsMipLevels) {
  cpu_mmx = 0;
  for (int32_t mipmaps : {1, 0}) {
    ground_mipmaps = mipmaps;
    synth_terrain st(7, GROUND_PATH_CPU);
    terrain_record* t = st.t.get();
    texture_id block = checker_texture(t, 16, 0);
    std::vector<uint8_t> placeholder_level1 = texture_bytes(block, 64, 1);
    ground_render_block_cpu(t, block, 16, 20, 8);
    std::vector<uint8_t> level0 = texture_bytes(block, 128);
    EXPECT_EQ(std::memcmp(level0.data(), t->raster, level0.size()), 0);
    std::vector<uint8_t> level1 = texture_bytes(block, 64, 1);
    if (mipmaps) {
      // The 2 x 2 box average of level 0.
      const uint8_t* p = level0.data() + 3 * (2 * 10 * 128 + 2 * 7);
      EXPECT_EQ(level1[3 * (10 * 64 + 7)], (p[0] + p[3] + p[3 * 128] + p[3 * 128 + 3]) >> 2);
    } else {
      EXPECT_EQ(level1, placeholder_level1);  // only level 0 was uploaded
    }
    glDeleteTextures(1, &block);
  }
}

TEST_F(GroundSynth, NormalMappedBlocksGetColourNormalAndSpecularLayers) {
  shaders_in_use = shaders_init();
  ASSERT_EQ(shaders_in_use, 1);
  synth_terrain st(7, GROUND_PATH_FBO, 128, true);
  terrain_record* t = st.t.get();
  texture_id colour = checker_texture(t, 16, 0), normal = checker_texture(t, 16, 0), specular = checker_texture(t, 16, 0);
  ground_draw_block(t, colour, normal, specular, 0, 0, 8);  // away from the decal
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  std::vector<uint8_t> c = texture_bytes(colour, 128), n = texture_bytes(normal, 128), s = texture_bytes(specular, 128);
  // Colour: the tile pictures without baked light. Specular: the plain (0, 1, 1). Normal: green carries the light
  // of the unshadowed flat ground.
  const uint8_t tile0[3] = {200, 120, 60}, tile1[3] = {60, 180, 90};
  for (int y = 0; y < 128; y += 9)
    for (int x = 0; x < 128; x += 7) {
      const uint8_t* expected = ((x / 16 / 3) + (y / 16 / 2)) & 1 ? tile1 : tile0;
      const uint8_t* p = &c[3 * (y * 128 + x)];
      ASSERT_EQ(p[0], expected[0]) << x << "," << y;
      ASSERT_EQ(p[1], expected[1]) << x << "," << y;
      const uint8_t* q = &s[3 * (y * 128 + x)];
      ASSERT_EQ(q[0], 0);
      ASSERT_EQ(q[1], 255);
      ASSERT_EQ(q[2], 255);
      ASSERT_GE(n[3 * (y * 128 + x) + 1], 254);
    }
  // The terrain drawing selects the terrain program and puts the fixed pipeline back.
  t->view_position[0] = 20.0f, t->view_position[1] = 10.0f, t->view_position[2] = 20.0f;
  terrain_draw(t);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  glDeleteTextures(1, &colour);
  glDeleteTextures(1, &normal);
  glDeleteTextures(1, &specular);
  shaders_delete_all();
  shaders_in_use = 0;
}
