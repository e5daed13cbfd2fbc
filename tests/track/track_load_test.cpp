// Loading a hand-made track folder: the order of the objects, the track hash, failure, the hooks, unloading.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "autopilot/autopilot_services.h"
#include "base/array.h"
#include "bike/bike_services.h"
#include "bike/rider_state_frame.h"
#include "editor/editor_services.h"
#include "graphics/image.h"
#include "scene/scene_services.h"
#include "shell/shell_services.h"
#include "support/gzip_member.h"
#include "terrain/ground_settings.h"
#include "terrain/lens_flare.h"
#include "terrain/terrain.h"
#include "terrain/terrain_height.h"
#include "track/track_hash.h"
#include "track/track_list.h"
#include "track/track_load.h"
#include "track/trackside_cameras.h"
#include "track_hash_check.h"
#include "track_test_fixture.h"

namespace {

// Loads a complete small track built from strings and checks what the load leaves behind: object
// order, table bounds, the track hash and the name. The expected hash is computed separately, by
// joining the same source strings in hash order and digesting them with another library, so the
// two sides share no hashing code. Further tests repeat the load from gzipped and archived copies,
// remove the terrain to force a failure, and swap the drawing and editor hooks for recorders that
// show when they run.
const char* const TRIANGLE_QM = "3 1\n0 0 0 0 1 0 0 0\n1 0 0 0 1 0 1 0\n0 0 1 0 1 0 0 1\n0 1 2\n";

// The files of the hand-made track "test": twenty default start gates, three statues over two shapes, a
// billboard, two standing flaggers and one more, two cameras.
std::map<std::string, std::string> test_track_files() {
  // Heights rise with x, from 0 to 25600 of 65535 over 100 feet, so about 39 feet at the far edge.
  // A slope lets the tests tell an object standing on the ground from one left at height 0.
  std::map<std::string, std::string> files = terrain_files("test", [](int x, int) { return uint16_t(x * 100); });
  std::string gates = "startinggate:\n";
  // Slots without names use the default start-gate model, picture and shape, which the fixture
  // writes into the data root.
  for (int i = 0; i < 20; ++i) gates += "[ " + std::to_string(20 + 2 * i) + " 0 40 ] 3.14159\n";
  gates += "checkpoints:\n10 [ 40 0 60 ] [ 1 0 0 ]\n10 [ 100 0 100 ] [ 0 0 1 ]\n10 [ 60 0 150 ] [ -1 0 0 ]\n"
           "firstlap: 0 1 100002\nnormallap: 0 100001 2\n";
  files["timing_gates"] = gates;
  // The first and third statue share a shape with another between them, which shows whether a
  // repeated shape is hashed once or twice.
  files["statues"] =
      "[ 100 0 100 ] 0.3 @test/rock.qm @test/rock.ppm @test/rock.shp\n"
      "[ 120 0 100 ] 1.2 @test/rock.qm @test/rock.ppm @test/post.shp\n"
      "[ 140 0 100 ] 4 @test/rock.qm @test/rock.ppm @test/rock.shp\n";
  files["billboards"] = "[ 30 0 30 ] 6 1 #ff8000#@test/rock.ppm\n";
  files["flaggers"] =
      "[ 20 0 30 ] [ 25 0 30 ] 4 0.5 1 @test/rock.ppm @test/rock.ppm @test/rock.ppm @test/rock.ppm @test/rock.ppm\n"
      "[ 25 0 35 ] 4 0.5 @test/rock.ppm @test/rock.ppm @test/rock.ppm @test/rock.ppm\n"
      "[ 60 0 60 ] 4 0.5 0 -1 -1 -1 @test/rock.ppm @test/rock.ppm\n";
  files["cameras"] = "gate 0 1\nfov 60\naddcamera 50 10 50\naddcamera 150 10 150\n";
  files["rock.qm"] = TRIANGLE_QM;
  files["rock.ppm"] = solid_ppm(4, 4, 120, 110, 100);
  files["rock.shp"] = shape_text({{0, 1, 0, 1.5f}});
  files["post.shp"] = shape_text({{0, 1, 0, 0.5f}, {0, 3, 0, 0.5f}});
  return files;
}

// The bytes the track hash covers, in its order, straight from the files.
std::string hashed_bytes(const std::map<std::string, std::string>& files, const std::string& gate_shape) {
  std::string bytes;
  // The order is part of the hash. Files a track may lack are skipped, as the test track has no
  // "terrain.png" and normally no "texturelist". Models, pictures, billboards, flaggers and
  // cameras are left out, so they don't affect the result.
  for (const char* name : {"terrain.hf", "terrain.png", "texturelist", "tilemap", "tileinfo", "timing_gates", "statues"})
    if (files.count(name)) bytes += files.at(name);
  return bytes + gate_shape + files.at("rock.shp") + files.at("post.shp");
}

// Shared log of the recorders below, since the hooks are plain function pointers and can't carry
// state. Cleared before use.
std::vector<std::string> calls;
void record_projection(float w, float h, float fov) {
  calls.push_back("projection " + std::to_string(int(w)) + "x" + std::to_string(int(h)) + " " +
                  std::to_string(int(fov)));
}
void record_loading(const char* message) { calls.push_back(std::string("loading ") + message); }
// Compares the arguments with the globals and counts the statues listed in the grid, so the logged
// text also tells whether the grid was filled before the editor started.
void record_editor_init(quav_window* window, terrain_record* terrain) {
  int listed = 0;
  for (auto& row : statue_grid)
    for (growable_array& cell : row) listed += cell.count;
  calls.push_back(std::string("editor init ") + (window == main_window ? "window " : "") +
                  (terrain == current_terrain ? "terrain " : "") + (listed > 0 ? "grid built" : "no grid"));
}
// Logs the statue count at the time of the call; a count of 23 means the statues weren't freed
// yet.
void record_editor_shutdown() { calls.push_back("editor shutdown " + std::to_string(statue_table.count)); }

// The default start-gate files must exist before a load. The shape's text is kept as a member
// because the hash tests need its exact bytes and write it again in packed forms. TearDown
// restores the texture setting and frees the camera list, which the base fixture leaves alone.
class TrackLoad : public track_test {
 protected:
  const std::string gate_shape = shape_text({{0, 2, 0, 2}, {0, 4, 0, 1}});
  void SetUp() override {
    track_test::SetUp();
    render_texture = 0;
    write("startgate.shp", gate_shape);
    write("startgate.qm", TRIANGLE_QM);
    write("startgate.ppm", solid_ppm(4, 4, 200, 200, 200));
  }
  void TearDown() override {
    render_texture = 2;
    array_free(&trackside_camera_list);
    track_test::TearDown();
  }
  // The global keeps the pointer, not a copy, so the folder name must outlive the load; the
  // literals used here do.
  int load(const char* folder = "test") {
    current_track_dir = folder;
    return track_load();
  }
};

TEST_F(TrackLoad, LoadsObjectsInOrderAndHashesTheDefiningFiles) {
  auto files = test_track_files();
  write_all("test", files);
  // A value the load can't produce from this terrain, so the check below fails if the origin is
  // left unset.
  rider_state_height_origin = -123.0f;
  ASSERT_EQ(load(), 1);
  EXPECT_STREQ(current_track_name, "test");  // not in the track list: the folder name
  ASSERT_NE(current_terrain->heights, nullptr);
  // State frames measure heights from the minimum the track loaded with.
  EXPECT_EQ(rider_state_height_origin, current_terrain->min_height);

  // Start gates are placed first, one statue per slot, so indices 0 to 19 are theirs and the
  // track's three statues begin at 20.
  EXPECT_EQ(start_slot_count, 20);
  EXPECT_EQ(first_editable_statue, 20);
  EXPECT_EQ(statue_table.count, 23);
  const statue& gate = array_get<statue>(&statue_table, 0);
  EXPECT_NE(gate.model, nullptr);
  EXPECT_NE(gate.shape, nullptr);
  EXPECT_FLOAT_EQ(gate.y, terrain_height_at(current_terrain, gate.x, gate.z));  // standing on the ground
  // The comparison above would also hold on flat ground at 0. Near x = 20 the sample is 2000,
  // about 3 feet, so this shows that the slope was really used.
  EXPECT_GT(gate.y, 1.0f);

  // Particles first, then the standing flaggers and the flagger, then the track's own billboards.
  EXPECT_EQ(first_editable_billboard, PARTICLE_BILLBOARDS + 3);
  EXPECT_EQ(billboard_table.count, PARTICLE_BILLBOARDS + 4);
  // Two side records per billboard.
  EXPECT_EQ(billboard_side_table.count, 2 * billboard_table.count);
  for (int32_t i : {0, 1, PARTICLE_BILLBOARDS - 1}) {
    EXPECT_EQ(particle_billboard[i], i);
    EXPECT_EQ(array_get<billboard>(&billboard_table, i).texture, 0u);
  }
  EXPECT_EQ(start_flagger.billboard, PARTICLE_BILLBOARDS);
  EXPECT_EQ(finish_flagger.billboard, PARTICLE_BILLBOARDS + 1);
  // The green of "ff8000" is hex 80, which is 128.
  EXPECT_EQ(array_get<billboard>(&billboard_table, first_editable_billboard).colour[1], 128);

  EXPECT_EQ(timing_gate_count, 3);
  // The first lap is 0 1 100002 and the normal lap 0 100001 2; without the marked entries two
  // sections remain in each.
  EXPECT_EQ(first_lap_sections, 2);
  EXPECT_EQ(normal_lap_sections, 2);
  EXPECT_EQ(trackside_camera_list.count, 2);
  // Comes from the line "gate 0 1" in the camera file.
  EXPECT_EQ(trackside_camera_of_gate[1], 0);
  EXPECT_EQ(track_map_texture, 0u);  // no "map.png"
  int listed = 0;
  for (auto& row : statue_grid)
    for (growable_array& cell : row) listed += cell.count;
  // A lower bound, which leaves room for a statue listed in more than one cell.
  EXPECT_GE(listed, 23);

  // The hash as "savetrackinfo" writes it: the start gates' shape once, then each statue shape once.
  EXPECT_EQ(current_hash_text(), other_ripemd160(hashed_bytes(files, gate_shape)));

  track_unload();
  expect_track_freed();
}

TEST_F(TrackLoad, HashIsTheSameForGzippedAndPackedFiles) {
  auto files = test_track_files();
  files["texturelist"] = "@test/rock.ppm\n";  // hashed between "terrain.png" and "tilemap" when present
  write_all("test", files);
  ASSERT_EQ(load(), 1);
  const std::string plain = current_hash_text();
  EXPECT_EQ(plain, other_ripemd160(hashed_bytes(files, gate_shape)));
  track_unload();

  // Every file gzipped under its ".gz" name.
  std::filesystem::remove_all(data + "test");
  std::filesystem::remove(data + "startgate.shp");
  for (const auto& [name, bytes] : files) write("test/" + name + ".gz", gzip_of(bytes));
  write("startgate.shp.gz", gzip_of(gate_shape));
  ASSERT_EQ(load(), 1);
  EXPECT_EQ(current_hash_text(), plain);
  track_unload();

  // Every file a member of one ".saf" archive.
  std::filesystem::remove_all(data + "test");
  std::filesystem::remove(data + "startgate.shp.gz");
  std::string header, body;
  // The header gives a size and name per line and no offsets, so the bodies must be appended in
  // the same order. A line with "-" ends the header.
  auto member = [&](const std::string& name, const std::string& bytes) {
    header += std::to_string(bytes.size()) + " " + name + "\n";
    body += bytes;
  };
  for (const auto& [name, bytes] : files) member("test/" + name, bytes);
  member("startgate.shp", gate_shape);
  write("track.saf", header + "-\n" + body);
  ASSERT_EQ(load(), 1);
  EXPECT_EQ(current_hash_text(), plain);
  EXPECT_EQ(timing_gate_count, 3);
  track_unload();
}

// Matching is case-sensitive and the first match wins: "Test" is passed over, and the second
// "test" isn't reached. The folder holds terrain files only, so this also shows that a track
// without gates or statues loads.
TEST_F(TrackLoad, LongNameComesFromTheTrackList) {
  write_all("test", terrain_files("test"));
  const char* folders[] = {"Test", "test", "test"};
  const char* names[] = {"Wrong Case", "Test Hill", "Second Entry"};
  track_list = {folders, names, 3, 0};
  ASSERT_EQ(load(), 1);
  EXPECT_STREQ(current_track_name, "Test Hill");
  track_unload();
  // The list points at arrays local to this test, so it is emptied before they go out of scope.
  track_list = {nullptr, nullptr, 0, 0};
}

// The other files are all present, so the load fails on the heights alone. The terrain record
// itself remains; only its heights must be null.
TEST_F(TrackLoad, AFolderWithoutTerrainFailsAndKeepsNothing) {
  auto files = test_track_files();
  files.erase("terrain.hf");
  write_all("test", files);
  EXPECT_EQ(load(), 0);
  EXPECT_EQ(current_track_dir, nullptr);
  EXPECT_EQ(current_track_name, nullptr);
  EXPECT_EQ(billboard_table.data, nullptr);
  EXPECT_EQ(statue_table.data, nullptr);
  EXPECT_EQ(flagger_table.data, nullptr);
  EXPECT_EQ(statue_grid[0][0].data, nullptr);
  EXPECT_EQ(lens_flare_list.data, nullptr);
  EXPECT_EQ(current_terrain->heights, nullptr);
}

TEST_F(TrackLoad, DrawsOneLoadingFrameAndCallsTheEditorHooks) {
  write_all("test", test_track_files());
  // The hooks are globals shared with other tests, so they are saved here and put back before the
  // log is compared.
  auto projection = scene_set_projection;
  auto loading = loading_screen_draw;
  auto init = editor_init;
  auto shutdown = editor_shutdown;
  scene_set_projection = record_projection;
  loading_screen_draw = record_loading;
  editor_init = record_editor_init;
  editor_shutdown = record_editor_shutdown;
  calls.clear();
  main_window = track_test_window();
  editor_enabled = 1;
  // Differs from the 110 restored below, so the recorded projection shows that the setting was
  // read.
  field_of_view = 100;
  // Expectations that carry on after a failure, as an early return would leave the recorders
  // installed.
  EXPECT_EQ(load(), 1);
  track_unload();
  main_window = nullptr;
  editor_enabled = 0;
  field_of_view = 110;
  scene_set_projection = projection;
  loading_screen_draw = loading;
  editor_init = init;
  editor_shutdown = shutdown;
  // The order matters: the loading frame comes before the work, the editor starts once the grid is
  // filled, and it shuts down while all 20 + 3 statues still exist.
  const std::vector<std::string> expected = {
      "projection " + std::to_string(TRACK_TEST_WIDTH) + "x" + std::to_string(TRACK_TEST_HEIGHT) + " 100",
      "loading Loading track...", "editor init window terrain grid built", "editor shutdown 23"};
  EXPECT_EQ(calls, expected);
}

}  // namespace
