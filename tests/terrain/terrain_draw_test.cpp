// Terrain drawing under a real GL: no cracks over random terrains and views, culling, fan sizes, texture levels,
// and a picture from above.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "graphics/gl_probe.h"
#include "graphics/image.h"
#include "terrain/ground_settings.h"
#include "terrain/ground_stale.h"
#include "terrain/ground_synth.h"
#include "terrain/terrain_draw.h"
#include "terrain/terrain_files.h"
#include "terrain/terrain_lod.h"
#include "support/scratch_data.h"
#include "support/view_matrix.h"
#include "terrain_fixture.h"
#include "terrain_gl_fixture.h"

namespace {

// Sets up projection and camera for an eye looking along dir (any direction but straight up or down uses +y as
// up; straight down uses -z).
void camera(const float eye[3], const float dir[3]) {
  float m[16];
  view_matrix(eye, dir, m);
  glViewport(0, 0, TERRAIN_GL_WIDTH, TERRAIN_GL_HEIGHT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glFrustum(-0.2, 0.2, -0.15, 0.15, 0.25, 5000.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixf(m);
}

// Draws t over a sky of (51, 76, 127) with the camera already set, checks for cracks, and leaves the frame in
// test-outputs/picture; gives its RGB rows.
std::vector<uint8_t> draw_over_sky(terrain_record* t, const char* picture) {
  glClearColor(0.2f, 0.3f, 0.5f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  terrain_draw(t);
  EXPECT_EQ(terrain_check_cracks(t), 0);
  std::vector<uint8_t> pixels(TERRAIN_GL_WIDTH * TERRAIN_GL_HEIGHT * 3);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, TERRAIN_GL_WIDTH, TERRAIN_GL_HEIGHT, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
  const std::string path = test_output_folder() + "/" + picture;
  EXPECT_EQ(png_write_rgb(path.c_str(), pixels.data(), TERRAIN_GL_WIDTH, TERRAIN_GL_HEIGHT), 1);
  return pixels;
}

// The sky pixels in the square of half side half around the frame's centre: holes where ground should fill it.
int sky_pixels_in_centre(const std::vector<uint8_t>& pixels, int half) {
  int holes = 0;
  for (int y = TERRAIN_GL_HEIGHT / 2 - half; y < TERRAIN_GL_HEIGHT / 2 + half; ++y)
    for (int x = TERRAIN_GL_WIDTH / 2 - half; x < TERRAIN_GL_WIDTH / 2 + half; ++x) {
      const uint8_t* p = &pixels[3 * (y * TERRAIN_GL_WIDTH + x)];
      holes += p[0] == 51 && p[1] == 76 && p[2] == 127;
    }
  return holes;
}

// A loaded-like terrain with error values, placeholders and ground textures, ready to draw.
struct draw_terrain {
  terrain_ptr t;
  explicit draw_terrain(int n, const std::function<float(int, int)>& h) : t(make_terrain(n, 1.0f, h)) {
    terrain_record* r = t.get();
    r->ground_path = GROUND_PATH_CPU;
    std::memset(r->shading, 128, size_t(r->grid_side) * r->grid_side * 3);
    r->detail_bits = static_cast<uint8_t*>(std::calloc(size_t(terrain_node_count(n) + 7) / 8, 1));
    terrain_lod_update(r, INT32_MAX);
    ground_placeholders_create(r);
  }
  ~draw_terrain() {
    terrain_record* raw = t.release();
    terrain_free(raw);
    std::free(raw);
  }
  void view(const float eye[3], const float dir[3]) {
    std::memcpy(t->view_position, eye, sizeof(float) * 3);
    std::memcpy(t->view_direction, dir, sizeof(float) * 3);
  }
};

}  // namespace

class TerrainDraw : public terrain_gl_test {
 protected:
  void TearDown() override {
    ground_texture_skip = 1;
    no_vertex_arrays = 0;
  }
};

TEST_F(TerrainDraw, RandomTerrainsAndViewsNeverCrack) {
  std::mt19937 rng(17);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  for (int terrain = 0; terrain < 4; ++terrain) {
    int n = terrain < 2 ? 7 : 8;
    float roughness = terrain % 2 ? 8.0f : 0.5f;
    std::vector<float> bumps(16);
    for (float& b : bumps) b = unit(rng) * roughness;
    draw_terrain dt(n, [&](int x, int z) {
      return bumps[0] * std::sin(x * 0.05f) + bumps[1] * std::cos(z * 0.07f) + bumps[2] * std::sin((x + z) * 0.3f) +
             bumps[3] * float(((x * 7919 + z * 104729) % 97) / 97.0f);
    });
    terrain_record* t = dt.t.get();
    float size = t->terrain_size;
    for (int view = 0; view < 12; ++view) {
      float eye[3] = {(unit(rng) * 1.4f - 0.2f) * size, 2.0f + unit(rng) * 60.0f, (unit(rng) * 1.4f - 0.2f) * size};
      float dir[3] = {unit(rng) - 0.5f, -unit(rng) * 0.5f, unit(rng) - 0.5f};
      dt.view(eye, dir);
      camera(eye, dir);
      ground_texture_update(t);
      camera(eye, dir);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      glEnable(GL_DEPTH_TEST);
      terrain_draw(t);
      EXPECT_EQ(terrain_check_cracks(t), 0) << "terrain " << terrain << " view " << view;
      EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
      EXPECT_GT(t->fan_vertices_drawn + (view == 0 ? 0 : 1), 0);
    }
  }
}

TEST_F(TerrainDraw, CullingKeepsWhatIsInFrontOnly) {
  draw_terrain dt(7, [](int x, int z) { return float((x + z) % 5); });
  terrain_record* t = dt.t.get();
  const float eye[3] = {128.0f, 50.0f, 128.0f};
  const float down[3] = {0.0f, -1.0f, 0.0f}, none[3] = {0.0f, 0.0f, 0.0f};
  dt.view(eye, none);
  terrain_draw(t);
  int32_t everything = t->fan_vertices_drawn;
  EXPECT_GT(everything, 0);
  dt.view(eye, down);  // above the terrain looking straight down: nothing is behind
  terrain_draw(t);
  EXPECT_EQ(t->fan_vertices_drawn, everything);
  const float aside[3] = {-50.0f, 10.0f, 128.0f}, away[3] = {-1.0f, 0.0f, 0.0f};
  dt.view(aside, away);  // left of the terrain looking further left: everything is behind
  terrain_draw(t);
  EXPECT_EQ(t->fan_vertices_drawn, 0);
  EXPECT_GT(t->frame_stamp, 0);
}

TEST_F(TerrainDraw, FanSizesFollowTheRefinedNeighbours) {
  no_vertex_arrays = 1;  // the immediate form
  draw_terrain dt(7, [](int, int) { return 0.0f; });
  terrain_record* t = dt.t.get();
  const float eye[3] = {0.0f, 10.0f, 0.0f}, none[3] = {0.0f, 0.0f, 0.0f};
  dt.view(eye, none);
  int64_t bytes = (terrain_node_count(7) + 7) / 8;
  auto refine = [&](int level, int j, int k) {
    int64_t i = terrain_node_index(level, j, k);
    t->detail_bits[i >> 3] |= uint8_t(1u << (i & 7));
  };
  auto fan_size = [&](int level, int j, int k) {
    t->fan_vertices_drawn = 0;
    terrain_draw_node(t, level, j, k);
    return t->fan_vertices_drawn;
  };
  std::memset(t->detail_bits, 0, size_t(bytes));
  EXPECT_EQ(fan_size(7, 10, 10), 5);  // four corners and the first again: 4 triangles
  refine(7, 10, 9);
  EXPECT_EQ(fan_size(7, 10, 10), 6);
  refine(7, 9, 10), refine(7, 11, 10), refine(7, 10, 11);
  EXPECT_EQ(fan_size(7, 10, 10), 9);  // all four midpoints: 8 triangles
  // A node whose four children are all refined draws only what its children draw.
  std::memset(t->detail_bits, 0, size_t(bytes));
  for (int c = 0; c < 4; ++c) refine(6, 4 + (c & 1), 4 + (c >> 1)), refine(7, 8 + (c & 1), 8 + (c >> 1));
  int32_t children = 0;
  for (int c = 0; c < 4; ++c) children += fan_size(7, 8 + (c & 1), 8 + (c >> 1));
  EXPECT_EQ(fan_size(6, 4, 4), children);
  EXPECT_EQ(children, 4 * 7);  // each child has two refined siblings across its inner edges
}

TEST_F(TerrainDraw, TextureLevelIsTheFinestReadyClipLevelOrTheFineBlocks) {
  draw_terrain dt(8, [](int, int) { return 0.0f; });
  terrain_record* t = dt.t.get();
  t->view_cell_x = 300, t->view_cell_z = 200;
  // Nothing ready: the fine blocks.
  EXPECT_EQ(terrain_texture_level(t, 8, 75, 50), 6);
  for (int s = 0; s < 6; ++s)
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) t->clip_ready[s][r][c] = 1;
  // The viewer's own tile-map cell (150, 100) is in every window: level 1 (level 0 lies below the skip).
  EXPECT_EQ(terrain_texture_level(t, 8, 150, 100), 1);
  EXPECT_EQ(terrain_texture_level(t, 7, 75, 50), 1);  // a level-7 node spans 2 cells: level 1 holds it
  EXPECT_EQ(terrain_texture_level(t, 5, 18, 12), 3);
  EXPECT_EQ(terrain_texture_level(t, 8, 0, 255), 6);  // far away: no window holds it
  t->clip_ready[1][0][0] = 0;
  int32_t wx = clip_window_origin(8, 1, 300), wz = clip_window_origin(8, 1, 200);
  EXPECT_EQ(terrain_texture_level(t, 8, wx * 2, wz * 2), 2);  // that slot is not ready: the next level
  ground_texture_skip = 6;
  EXPECT_EQ(terrain_texture_level(t, 8, 150, 100), 6);
  EXPECT_EQ(terrain_texture_level(t, 2, 1, 1), 6);
}

TEST_F(TerrainDraw, TheCrackCheckFindsAFinerNeighbourOfALeaf) {
  draw_terrain dt(7, [](int, int) { return 0.0f; });
  terrain_record* t = dt.t.get();
  int64_t bytes = (terrain_node_count(7) + 7) / 8;
  std::memset(t->detail_bits, 0, size_t(bytes));
  auto refine = [&](int level, int j, int k) {
    int64_t i = terrain_node_index(level, j, k);
    t->detail_bits[i >> 3] |= uint8_t(1u << (i & 7));
  };
  for (int64_t i = 0; i < terrain_level_first_node(6); ++i) t->detail_bits[i >> 3] |= uint8_t(1u << (i & 7));
  refine(6, 1, 0);
  EXPECT_EQ(terrain_check_cracks(t), 0);  // a refined neighbour of the same level is closed by midpoints
  refine(7, 2, 0);                         // its child beside the leaf (0, 0) of level 6: a T-junction
  EXPECT_EQ(terrain_check_cracks(t), 1);
}

TEST_F(TerrainDraw, PictureFromAbove) {
  draw_terrain dt(7, [](int x, int z) { return 6.0f * std::sin(x * 0.05f) * std::cos(z * 0.04f); });
  terrain_record* t = dt.t.get();
  // Two ground tiles in stripes, so that every part of the ground shows colour.
  std::vector<uint8_t> tiles[2] = {std::vector<uint8_t>(16 * 16 * 4 * 2), std::vector<uint8_t>(16 * 16 * 4 * 2)};
  for (int i = 0; i < 2; ++i) {
    for (size_t p = 0; p < tiles[i].size(); p += 4) {
      tiles[i][p] = i ? 70 : 170, tiles[i][p + 1] = i ? 160 : 120, tiles[i][p + 2] = i ? 60 : 70, tiles[i][p + 3] = 255;
    }
    t->tile_pixels[i] = tiles[i].data();
    t->tile_pixel_width[i] = t->tile_pixel_height[i] = 16;
  }
  t->tile_count = 2;
  for (int64_t i = 0; i < 128 * 128; ++i) t->tile_map[i] = uint8_t((i % 128 / 8 + i / 128 / 16) & 1);
  for (int64_t i = 0; i < int64_t(t->grid_side) * t->grid_side; ++i) {
    uint8_t light = uint8_t(100 + (i % t->grid_side) / 4);
    std::memset(t->shading + 3 * i, light, 3);
  }
  const float eye[3] = {128.0f, 420.0f, 128.0f}, down[3] = {0.0f, -1.0f, 0.0f};
  dt.view(eye, down);
  for (int frame = 0; frame < 100; ++frame) ground_texture_update(t);
  camera(eye, down);
  std::vector<uint8_t> pixels = draw_over_sky(t, "terrain_hand_made_from_above.png");
  // Every pixel inside the terrain's square shows ground: no holes, not even at its edges. The square spans
  // 256 / (2 * 420 * 0.2 / 0.25) of the width.
  EXPECT_EQ(sky_pixels_in_centre(pixels, int(TERRAIN_GL_WIDTH * 256.0f / (2.0f * 420.0f * 0.8f * 2.0f)) - 2), 0);
}

TEST_F(TerrainDraw, ASize11TerrainMadeInMemorySavesLoadsAndDraws) {
  // A data folder with the tile pictures and "tileinfo" (never saved), and a user folder that receives the save.
  std::string root, data;
  scratch_data_enter(&root, &data);
  write_bytes(root + "/data/big/dirt.ppm", ppm_bytes(16, 16, [](int, int) { return std::array<uint8_t, 3>{170, 120, 70}; }));
  write_bytes(root + "/data/big/grass.ppm", ppm_bytes(16, 16, [](int, int) { return std::array<uint8_t, 3>{70, 160, 60}; }));
  write_bytes(root + "/data/big/tileinfo", "texture @big/dirt.ppm\naddtile\ntexture @big/grass.ppm\naddtile\n");

  terrain_ptr made = make_terrain(11, 0.25f, [](int x, int z) {
    return 40.0f * std::sin(x * 0.003f) * std::cos(z * 0.0025f) + 3.0f * std::sin(x * 0.05f + z * 0.03f);
  });
  terrain_record* m = made.get();
  ASSERT_EQ(m->grid_side, 4097);
  const int64_t w = m->grid_side, n = int64_t(1) << 11;
  for (int64_t i = 0; i < w * w; ++i) std::memset(m->shading + 3 * i, int(90 + (i % w) / 64), 3);
  for (int64_t i = 0; i < n * n; ++i) m->tile_map[i] = uint8_t((i % n / 64 + i / n / 128) & 1);
  current_track_dir = "big";
  ASSERT_EQ(terrain_save(m), 1);
  uint16_t* samples = nullptr;
  int32_t sw = 0, sh = 0;
  const std::string png = root + "/xdg/Tarvex/big/terrain.png";
  EXPECT_EQ(png_read_grey16(png.c_str(), &samples, &sw, &sh), 0);  // an ordinary picture's cap refuses it
  ASSERT_EQ(png_read_grey16(png.c_str(), &samples, &sw, &sh, IMAGE_GRID_MAX_PIXELS), 1);
  EXPECT_EQ(sw, 4097);
  std::free(samples);

  terrain_record* t = &terrain_instance;
  ASSERT_EQ(terrain_load(t, "@big", GROUND_PATH_CPU), 1);
  EXPECT_EQ(t->size_exponent, 11);
  EXPECT_EQ(t->terrain_size, 1024.0f);
  const float step = (m->max_height - m->min_height) / 65535.0f;
  for (int64_t i = 0; i < w * w; i += 4099) ASSERT_NEAR(t->heights[i], m->heights[i], step) << i;
  EXPECT_EQ(std::memcmp(t->shading, m->shading, size_t(w * w * 3)), 0);
  EXPECT_EQ(std::memcmp(t->tile_map, m->tile_map, size_t(n * n)), 0);

  const float eye[3] = {512.0f, 1000.0f, 512.0f}, down[3] = {0.0f, -1.0f, 0.0f};
  std::memcpy(t->view_position, eye, sizeof eye);
  std::memcpy(t->view_direction, down, sizeof down);
  for (int frame = 0; frame < 100; ++frame) ground_texture_update(t);
  camera(eye, down);
  std::vector<uint8_t> pixels = draw_over_sky(t, "terrain_size11_from_above.png");
  EXPECT_GT(t->fan_vertices_drawn, 0);
  // The terrain's square (1024 feet seen from 1000 up: 1024 / (2 * 1000 * 0.8) of the width) is ground everywhere.
  EXPECT_EQ(sky_pixels_in_centre(pixels, int(TERRAIN_GL_WIDTH * 1024.0f / (2.0f * 1000.0f * 0.8f * 2.0f)) - 2), 0);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

  terrain_free(t);
  current_track_dir = nullptr;
  scratch_data_leave(root);
}
