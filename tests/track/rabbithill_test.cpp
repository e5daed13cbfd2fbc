// The stock track "rabbithill" through the track loader: its objects on the ground, its hash beside another
// digest and other packings of the same files, a clean unload, and a picture from one of its trackside cameras.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "autopilot/autopilot_services.h"
#include "base/array.h"
#include "base/data_folders.h"
#include "base/file_index.h"
#include "base/math_constants.h"
#include "base/stream.h"
#include "graphics/image.h"
#include "scene/scene_services.h"
#include "support/gzip_member.h"
#include "support/stock_data_scope.h"
#include "support/view_matrix.h"
#include "terrain/ground_synth.h"
#include "terrain/lens_flare.h"
#include "terrain/terrain.h"
#include "terrain/terrain_draw.h"
#include "terrain/terrain_files.h"
#include "terrain/terrain_height.h"
#include "track/statue_draw.h"
#include "track/track_hash.h"
#include "track/track_load.h"
#include "track/trackside_cameras.h"
#include "track_hash_check.h"
#include "track_test_fixture.h"

namespace {

// The tests load one real track through track_load and compare the resulting tables, hash, saved
// text and picture with values worked out separately. The order of these names matters, because
// the expected hash is taken over the files' bytes joined in this order, with the statue shape
// files after them. Tests that put other copies into the user folder first unload the track, then
// call forget() so that the next load looks the files up again. TearDown unloads whatever track a
// test leaves loaded.
const char* const HASHED[] = {"terrain.hf", "terrain.png", "texturelist", "tilemap", "tileinfo", "timing_gates",
                              "statues"};

// The bytes of a data file as the stream layer delivers them; false when it does not open.
bool data_bytes(const std::string& name, std::string* out) {
  stream* s = file_open(name.c_str(), "rb");
  if (!s) return false;
  // Clearing comes after the open, so a file that does not open leaves the caller's string as it
  // was.
  out->clear();
  char piece[4096];
  uint32_t n;
  while ((n = stream_read(s, piece, sizeof piece)) > 0) out->append(piece, n);
  file_close(s);
  return true;
}

// The stock data (ZV_HOME, else the build's data folder) and a scratch user folder.
class Rabbithill : public ::testing::Test {
 protected:
  stock_data_scope folders;
  // Initialised from folders, so it must stay declared after it. The tests append file names
  // directly, so the path has to end in a separator.
  const std::string user = folders.user_file("");
  void SetUp() override {
    ASSERT_NE(track_test_window(), nullptr) << "the track tests need a display (run them under xvfb-run)";
    std::string probe;
    // The skip ends SetUp before the terrain is set. The test body does not run then, but TearDown
    // still does.
    if (!data_bytes("@rabbithill/terrain.hf", &probe)) GTEST_SKIP() << "the stock data holds no rabbithill yet";
    current_terrain = &terrain_instance;
  }
  void TearDown() override {
    // This covers tests that end with the track loaded, including those stopped early by a failed
    // ASSERT. A test that has unloaded already, or was skipped, has no current track name and is
    // passed by.
    if (current_track_name) track_unload();
    current_track_dir = nullptr;
    current_terrain = nullptr;
    array_free(&trackside_camera_list);
  }
  // Search folders and the file index are remembered between opens, so files added to or removed
  // from the user folder count only after both are dropped.
  static void forget() {
    search_dirs_forget();
    file_index_forget();
  }
  static int load() {
    current_track_dir = "rabbithill";
    return track_load();
  }
  // The names of the distinct statue shape files, in statue order.
  static std::vector<std::string> shape_files() {
    std::vector<std::string> names;
    for (int32_t i = 0; i < statue_table.count; ++i) {
      const statue& s = array_get<statue>(&statue_table, i);
      if (!s.shape) continue;
      std::string name = s.shape_name;
      // A linear search keeps the order of first appearance, which a sorted set would lose. The
      // hash test joins the shape files in this order, each one once.
      if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
    return names;
  }
};

TEST_F(Rabbithill, LoadsEveryObjectOnTheGroundAndUnloadsClean) {
  ASSERT_EQ(load(), 1);
  const terrain_record* t = current_terrain;
  ASSERT_GT(start_slot_count, 0);
  // The start gates' statues come first in the table, one for each start slot, and those from the
  // track's file follow.
  EXPECT_EQ(first_editable_statue, start_slot_count);
  EXPECT_GT(statue_table.count, first_editable_statue);
  for (int32_t i = 0; i < statue_table.count; ++i) {
    const statue& s = array_get<statue>(&statue_table, i);
    EXPECT_FLOAT_EQ(s.y, terrain_height_at(t, s.x, s.z) + s.height_offset) << "statue " << i;
    EXPECT_NE(s.model, nullptr) << (s.model_name ? s.model_name : "no model named");
    EXPECT_NE(s.texture, 0u) << (s.texture_name ? s.texture_name : "no picture named");
    if (s.shape_name) {  // some props are not solid
      EXPECT_NE(s.shape, nullptr) << s.shape_name;
    }
  }
  // The particles' billboards come first, and the start and finish flaggers add at least two more
  // before the editable ones.
  EXPECT_GE(first_editable_billboard, PARTICLE_BILLBOARDS + 2);
  EXPECT_GT(billboard_table.count, first_editable_billboard);
  // Particle billboards are left out, since the checks on ground height and picture are meant for
  // the placed ones.
  for (int32_t i = PARTICLE_BILLBOARDS; i < billboard_table.count; ++i) {
    const billboard& b = array_get<billboard>(&billboard_table, i);
    EXPECT_FLOAT_EQ(b.y, terrain_height_at(t, b.x, b.z) + b.height_offset) << "billboard " << i;
    EXPECT_NE(b.texture, 0u) << b.picture_name;
  }
  EXPECT_GT(timing_gate_count, 0);
  EXPECT_GT(first_lap_steps, 0);
  EXPECT_GT(normal_lap_steps, 0);
  EXPECT_GT(first_lap_sections, 0);
  EXPECT_NE(line_store, nullptr);
  EXPECT_GE(start_flagger.billboard, 0);
  EXPECT_GE(finish_flagger.billboard, 0);
  EXPECT_GT(flagger_table.count, 0);
  for (int32_t i = 0; i < flagger_table.count; ++i) {
    EXPECT_NE(array_get<flagger>(&flagger_table, i).idle_texture, 0u);
    EXPECT_NE(array_get<flagger>(&flagger_table, i).active_texture, 0u);
  }
  ASSERT_GT(trackside_camera_list.count, 0);
  for (int32_t i = 0; i < trackside_camera_list.count; ++i) {
    const trackside_camera& c = array_get<trackside_camera>(&trackside_camera_list, i);
    EXPECT_GT(c.y, terrain_height_at(t, c.x, c.z)) << "camera " << i;
  }
  EXPECT_NE(track_map_texture, 0u);

  // Unloading here rather than leaving it to TearDown lets the next line check what was freed.
  track_unload();
  expect_track_freed();
}

TEST_F(Rabbithill, HashIsAnotherDigestOfTheFilesAndAlikeGzippedOrPacked) {
  ASSERT_EQ(load(), 1);
  // Kept as a string of its own, because the later loads are compared with it after this track is
  // gone.
  const std::string hash = current_hash_text();
  std::vector<std::string> shapes = shape_files();
  ASSERT_FALSE(shapes.empty());
  std::string bytes, piece;
  std::vector<std::pair<std::string, std::string>> copies;  // data name without "@", bytes
  for (const char* name : HASHED)
    if (data_bytes(std::string("@rabbithill/") + name, &piece)) bytes += piece;
  for (const std::string& name : shapes) {
    ASSERT_TRUE(data_bytes(name, &piece)) << name;
    bytes += piece;
    // Names in the tables start with "@", while paths in the user folder and in the archive do
    // not, so the first character is dropped.
    copies.push_back({name.substr(1), piece});
  }
  // The expected value comes from a second RIPEMD-160 implementation, so an error in the loader's
  // own digest cannot agree with itself.
  EXPECT_EQ(hash, other_ripemd160(bytes));
  track_unload();

  // Every file the track folder has, with the shape files, gzipped into the user folder, which is searched first.
  for (const char* const* names = file_list(); *names; ++names)
    if (std::strncmp(*names, "rabbithill/", 11) == 0 && data_bytes(std::string("@") + *names, &piece))
      copies.push_back({*names, piece});
  // Only ".gz" is added to the name. The loader goes on asking for the plain name and has to find
  // the packed copy by itself.
  for (const auto& [name, data] : copies) put_file(user + name + ".gz", gzip_of(data));
  forget();
  // Without this check the equal hash below would prove little, since the stock files would give
  // the same one.
  stream* probe = file_open("@rabbithill/timing_gates", "rb");
  ASSERT_NE(probe, nullptr);
  EXPECT_EQ(probe->is_gzip, 1);  // the copy is what loads
  file_close(probe);
  ASSERT_EQ(load(), 1);
  EXPECT_EQ(current_hash_text(), hash);
  track_unload();

  // The same files as members of one archive in the user folder.
  std::filesystem::remove_all(user);
  // The archive starts with one "size name" line for each member, then a line with "-", then the
  // contents joined without gaps. A member is located by adding up the sizes before it, so header
  // and body must be filled in the same order.
  std::string header, body;
  for (const auto& [name, data] : copies) {
    header += std::to_string(data.size()) + " " + name + "\n";
    body += data;
  }
  put_file(user + "rabbithill.saf", header + "-\n" + body);
  forget();
  file_index_build();
  int32_t at = file_index_find("rabbithill/statues");
  ASSERT_GE(at, 0);
  // The index entry has to point into the archive, or the load below could be reading the stock
  // files.
  EXPECT_NE(std::string(file_index_at(at)->path).find("rabbithill.saf"), std::string::npos);
  ASSERT_EQ(load(), 1);
  EXPECT_EQ(current_hash_text(), hash);
}

TEST_F(Rabbithill, EditorFilesReadBackAndWriteAgainToTheSameText) {
  const char* const files[] = {"billboards", "statues", "timing_gates"};
  auto save_all = [&]() {
    std::vector<std::string> texts;
    EXPECT_EQ(billboards_save(), 1);
    EXPECT_EQ(statues_save(), 1);
    EXPECT_EQ(timing_gates_save(), 1);
    for (const char* name : files) texts.push_back(read_whole_file(user + "rabbithill/" + name));
    return texts;
  };
  ASSERT_EQ(load(), 1);
  const int32_t statues = statue_table.count, billboards = billboard_table.count, gates = timing_gate_count;
  std::vector<std::string> first = save_all();
  // Two empty texts would compare equal at the end, so each must hold something.
  for (const std::string& text : first) EXPECT_FALSE(text.empty());
  track_unload();
  forget();  // the written files in the user folder are read now
  ASSERT_EQ(load(), 1);
  EXPECT_EQ(statue_table.count, statues);
  EXPECT_EQ(billboard_table.count, billboards);
  EXPECT_EQ(timing_gate_count, gates);
  std::vector<std::string> second = save_all();
  // The second save is compared with the first and not with the stock files, whose number format
  // and spacing may differ from what the save functions write.
  for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(second[i], first[i]) << files[i];
}

// Looks from eye at target with a field of view over the test window.
void look_at(const float eye[3], const float target[3], float fov_degrees) {
  float m[16];
  view_matrix_at(eye, target, m);
  // The angle is halved and turned into radians in one step (PI / 360), then scaled to the near
  // plane at 0.25. For 90 degrees, tan(45 degrees) = 1 and w = 0.25. The field of view is thus the
  // horizontal one, and the height follows from the window's shape.
  double w = 0.25 * std::tan(fov_degrees * PI / 360.0);
  double h = w * TRACK_TEST_HEIGHT / TRACK_TEST_WIDTH;
  glViewport(0, 0, TRACK_TEST_WIDTH, TRACK_TEST_HEIGHT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glFrustum(-w, w, -h, h, 0.25, 5000.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixf(m);
}

TEST_F(Rabbithill, PictureFromATracksideCamera) {
  ASSERT_EQ(load(), 1);
  ASSERT_GT(trackside_camera_list.count, 0);
  terrain_record* t = current_terrain;
  // The camera and the track prop nearest to each other (at least 20 feet apart), looking at the prop.
  int32_t nearest = 0, prop = -1;
  float best = 1e30f;
  for (int32_t i = 0; i < trackside_camera_list.count; ++i)
    for (int32_t k = first_editable_statue; k < statue_table.count; ++k) {
      const trackside_camera& c = array_get<trackside_camera>(&trackside_camera_list, i);
      const statue& s = array_get<statue>(&statue_table, k);
      float d = (c.x - s.x) * (c.x - s.x) + (c.z - s.z) * (c.z - s.z);
      // Distances are compared squared, so 400 stands for 20 feet. If no pair is that far apart,
      // prop stays -1 and the assertion below stops the test before it is used as an index.
      if (d >= 400.0f && d < best) best = d, nearest = i, prop = k;
    }
  ASSERT_GE(prop, 0);
  const trackside_camera& camera = array_get<trackside_camera>(&trackside_camera_list, nearest);
  const statue& seen = array_get<statue>(&statue_table, prop);
  float eye[3] = {camera.x, camera.y, camera.z};
  float target[3] = {seen.x, 0.0f, seen.z};
  // Aims 2 feet above the ground at the prop, not at the height stored for the statue.
  target[1] = terrain_height_at(t, target[0], target[2]) + 2.0f;
  // The ground texture update takes the terrain record as its only argument, so the view has to be
  // stored there before the loop below. The direction is not normalised.
  for (int i = 0; i < 3; ++i) {
    t->view_position[i] = eye[i];
    t->view_direction[i] = target[i] - eye[i];
  }
  for (int frame = 0; frame < 200; ++frame) ground_texture_update(t);
  look_at(eye, target, camera.fov);
  const GLfloat sun[4] = {0.3f, 1.0f, 0.4f, 0.0f};
  // The fourth component is 0, so this is a direction and not a place. OpenGL transforms it by the
  // current modelview matrix, so it has to come after look_at to be fixed to the world instead of
  // the camera.
  glLightfv(GL_LIGHT0, GL_POSITION, sun);
  glClearColor(0.45f, 0.65f, 0.9f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  terrain_draw(t);
  statues_draw(eye);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  std::vector<uint8_t> pixels(TRACK_TEST_WIDTH * TRACK_TEST_HEIGHT * 3);
  // Rows are packed without padding, as the buffer has exactly three bytes for each pixel. The
  // default alignment of 4 could write past its end when a row's length is not a multiple of 4.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, TRACK_TEST_WIDTH, TRACK_TEST_HEIGHT, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
  std::string folder = std::string(TARVEX_BINARY_DIR) + "/test-outputs";
  std::filesystem::create_directories(folder);
  EXPECT_EQ(png_write_rgb((folder + "/rabbithill_trackside.png").c_str(), pixels.data(), TRACK_TEST_WIDTH,
                          TRACK_TEST_HEIGHT),
            1);
  // Ground fills the lower half of the view, sky some of the upper: the picture is not one colour.
  int sky = 0;
  // Sky is whatever still has the clear colour: 0.45, 0.65 and 0.9 times 255 round to 115, 166 and
  // 230. A change to glClearColor above needs new numbers here.
  for (size_t i = 0; i < pixels.size(); i += 3) sky += pixels[i] == 115 && pixels[i + 1] == 166 && pixels[i + 2] == 230;
  EXPECT_LT(sky, TRACK_TEST_WIDTH * TRACK_TEST_HEIGHT / 2);
  // OpenGL state outlives the test, so depth testing is switched off again.
  glDisable(GL_DEPTH_TEST);
}

}  // namespace
