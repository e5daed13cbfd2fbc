// The stock track "rabbithill": it loads, survives a save and a load, and is drawn from above into a picture.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "base/array.h"
#include "base/data_folders.h"
#include "base/file_index.h"
#include "base/stream.h"
#include "graphics/image.h"
#include "terrain/decals.h"
#include "terrain/ground_synth.h"
#include "terrain/terrain.h"
#include "terrain/terrain_draw.h"
#include "terrain/terrain_files.h"
#include "terrain/terrain_height.h"
#include "terrain_gl_fixture.h"

namespace {

// Points the search folders at a scratch user folder and at the stock data (ZV_HOME, else the build's data
// folder). False when the stock data holds no "rabbithill".
bool stock_folders(const std::string& user_root) {
  // The environment is set before the two forget calls, so that lookups after them start from the
  // new folders and not from what an earlier test left.
  setenv("XDG_DATA_HOME", user_root.c_str(), 1);
  std::string data = !stock_zv_home().empty() ? stock_zv_home() : std::string(TARVEX_BINARY_DIR) + "/data";
  setenv("ZV_HOME", data.c_str(), 1);
  search_dirs_forget();
  file_index_forget();
  // Opening the height file serves only as a probe; the stream is closed again at once.
  stream* s = file_open("@rabbithill/terrain.hf", "rb");
  if (!s) return false;
  file_close(s);
  return true;
}

// The fixture loads into the global terrain_instance, so the tests share one record and TearDown
// has to empty it. GoogleTest runs TearDown after a skip or a failed ASSERT too, so terrain_free
// also meets a record that was not loaded.
class Rabbithill : public terrain_gl_test {
 protected:
  terrain_record* t = &terrain_instance;
  std::string user;
  void SetUp() override {
    terrain_gl_test::SetUp();
    user = scratch_folder("user");
    if (!stock_folders(user)) GTEST_SKIP() << "the stock data holds no rabbithill yet";
  }
  void TearDown() override {
    terrain_free(t);
    current_track_dir = nullptr;
    unsetenv("XDG_DATA_HOME");
    search_dirs_forget();
    file_index_forget();
  }
};

}  // namespace

TEST_F(Rabbithill, LoadsAndSaveThenLoadKeepsHeightsTileMapAndDecals) {
  ASSERT_EQ(terrain_load(t, "@rabbithill", GROUND_PATH_FBO), 1);
  EXPECT_GE(t->size_exponent, 7);
  EXPECT_GT(t->tile_count, 0);
  int64_t w = t->grid_side, n = int64_t(1) << t->size_exponent;
  // Copies, because terrain_free comes before the comparison and the second load fills the record
  // anew.
  std::vector<float> heights(t->heights, t->heights + w * w);
  std::vector<uint8_t> map(t->tile_map, t->tile_map + n * n);
  std::vector<decal> decals;
  for (int32_t i = 0; i < t->decals.count; ++i) decals.push_back(array_get<decal>(&t->decals, i));
  // One step of a 16-bit sample over the height range, the tolerance for the round trip: a range
  // of 131.07 gives 0.002. Taken before the reload replaces both limits.
  float step = (t->max_height - t->min_height) / 65535.0f;
  current_track_dir = "rabbithill";
  ASSERT_EQ(terrain_save(t), 1);
  terrain_free(t);
  file_index_forget();
  ASSERT_EQ(terrain_load(t, "@rabbithill", GROUND_PATH_FBO), 1);  // now from the user folder
  // The loop below indexes both height arrays with the old w, so a different side has to stop the
  // test here.
  ASSERT_EQ(t->grid_side, w);
  for (int64_t i = 0; i < w * w; ++i) ASSERT_NEAR(t->heights[i], heights[i], step) << i;
  EXPECT_EQ(std::memcmp(map.data(), t->tile_map, map.size()), 0);
  ASSERT_EQ(t->decals.count, int32_t(decals.size()));
  for (size_t i = 0; i < decals.size(); ++i) {
    const decal& d = array_get<decal>(&t->decals, int32_t(i));
    EXPECT_NEAR(d.x, decals[i].x, 1e-4);
    EXPECT_NEAR(d.z, decals[i].z, 1e-4);
    EXPECT_NEAR(d.size, decals[i].size, 1e-4);
    EXPECT_STREQ(d.name, decals[i].name);
  }
}

TEST_F(Rabbithill, PictureFromAbove) {
  ASSERT_EQ(terrain_load(t, "@rabbithill", GROUND_PATH_FBO), 1);
  float s = t->terrain_size;
  // At 1.25 s above the highest ground the frustum reaches 1.25 s to each side and 0.9375 s up and
  // down, so the terrain's half side of 0.5 s fits with sky around it.
  float eye[3] = {s / 2, t->max_height + s * 1.25f, s / 2}, down[3] = {0.0f, -1.0f, 0.0f};
  std::memcpy(t->view_position, eye, sizeof eye);
  std::memcpy(t->view_direction, down, sizeof down);
  for (int frame = 0; frame < 200; ++frame) ground_texture_update(t);
  // Viewport and matrices are set after the texture updates, so nothing those change in them
  // reaches the picture.
  glViewport(0, 0, TERRAIN_GL_WIDTH, TERRAIN_GL_HEIGHT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glFrustum(-0.25, 0.25, -0.1875, 0.1875, 0.25, 5000.0);
  glMatrixMode(GL_MODELVIEW);
  // Column-major: ground 10 below the eye lands at z = -10, in front of the camera, and world +z
  // points down the picture.
  const float look_down[16] = {1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1};  // y up becomes towards the eye
  glLoadMatrixf(look_down);
  glTranslatef(-eye[0], -eye[1], -eye[2]);
  glClearColor(0.2f, 0.3f, 0.5f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  terrain_draw(t);
  EXPECT_EQ(terrain_check_cracks(t), 0);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  std::vector<uint8_t> pixels(TERRAIN_GL_WIDTH * TERRAIN_GL_HEIGHT * 3);
  // Rows are packed without padding, as the buffer's size assumes.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, TERRAIN_GL_WIDTH, TERRAIN_GL_HEIGHT, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
  std::string path = test_output_folder() + "/rabbithill_from_above.png";
  EXPECT_EQ(png_write_rgb(path.c_str(), pixels.data(), TERRAIN_GL_WIDTH, TERRAIN_GL_HEIGHT), 1);
}
