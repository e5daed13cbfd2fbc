// Loading, saving and releasing the terrain files of hand-made track folders.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <span>

#include "base/array.h"
#include "base/data_folders.h"
#include "base/file_index.h"
#include "graphics/image.h"
#include "support/gzip_member.h"
#include "support/message_watch.h"
#include "terrain/decals.h"
#include "terrain/ground_settings.h"
#include "terrain/terrain.h"
#include "terrain/terrain_files.h"
#include "track_fixture.h"

namespace {

// Runs the terrain loader, saver and release against track folders written on the spot, then
// checks the resulting record, the messages and the files on disk. A test typically changes a few
// fields of a track_layout, has write_track turn it into files and calls terrain_load. Tests that
// save hold a data_folders_scope, so "@" names resolve to their own data and user folders and
// terrain_save writes into the latter. The terrain record, ground_texture_dim, gl_caps,
// current_track_dir and the environment are shared by the whole process, so changes to them must
// not reach the next test.
class TerrainFiles : public terrain_gl_test {
 protected:
  terrain_record* t = &terrain_instance;
  // Also runs after a failed ASSERT, so a loaded terrain does not reach the next test through the
  // shared record. Tests that have already freed the terrain, or whose load failed, end here too,
  // so terrain_free has to accept an empty record.
  void TearDown() override {
    terrain_free(t);
    ground_texture_dim = 2;
  }
  std::string folder(const std::string& name) { return scratch_folder("files/" + name); }
};

}  // namespace

TEST_F(TerrainFiles, LoadsInlineHeightsTilesMapAndDecals) {
  track_layout layout;
  // The corner alone reaches the top of the sample range: the largest other sample is 256 * 100 +
  // 256 = 25856.
  layout.sample = [](int x, int z) -> uint16_t { return x == 0 && z == 0 ? 65535 : uint16_t(x * 100 + z); };
  // Tile (3, 1) asks for 200 in a set of two. The plain pattern would give (3 + 1) & 1 = 0 there,
  // so the 1 expected below can only come from lowering 200.
  layout.tile = [](int x, int z) -> uint8_t { return x == 3 && z == 1 ? 200 : uint8_t((x + z) & 1); };
  std::string dir = folder("inline");
  layout.decals = "[ 10 20 ] 0.5 4 2 " + data_name_of(dir + "/dirt.ppm") + "\n[ 30.5 25 ] 0 2 1 " +
                  data_name_of(dir + "/missing.ppm") + "\nbogus 1 2\n";
  write_track(dir, layout);
  message_watch watch;
  ASSERT_EQ(terrain_load(t, dir.c_str(), 1), 1);
  EXPECT_TRUE(watch.saw("Terrain texture rendering with TexSubImage"));
  EXPECT_EQ(t->size_exponent, 7);
  EXPECT_EQ(t->grid_side, 257);
  EXPECT_EQ(t->terrain_size, 256.0f);
  EXPECT_EQ(t->tile_size, 2.0f);
  EXPECT_EQ(t->heights[0], 100.0f);  // sample 65535 is the maximum
  // Heights are stored row by row with z as the row. Vertex (3, 5) has sample 3 * 100 + 5 = 305,
  // which on the range 0 to 100 is about 0.465.
  EXPECT_FLOAT_EQ(t->heights[5 * 257 + 3], float(305 * 100.0 / 65535.0));
  EXPECT_EQ(t->modification_counter, 1);
  EXPECT_EQ(t->lod_pass_state, 1);  // the error pass ran to completion
  EXPECT_EQ(t->ground_path, GROUND_PATH_CPU);
  EXPECT_EQ(t->block_size, 128);
  EXPECT_EQ(t->tile_count, 2);
  EXPECT_NE(t->tile_pixels[0], nullptr);
  EXPECT_EQ(t->tile_textures[0], 0u);
  EXPECT_EQ(t->friction_coefficient[1][0], 0.5f);
  EXPECT_EQ(t->tile_map[1 * 128 + 3], 1);  // 200 is lowered to the last tile
  EXPECT_EQ(t->tile_map[1 * 128 + 2], 1);
  EXPECT_EQ(t->shading[3 * 1000], 128);
  EXPECT_EQ(t->shadows[1000], 0);  // no shadow file: all lit
  EXPECT_EQ(t->fine_block_stamps[0], -1);
  EXPECT_EQ(t->fine_block_stamps[3], -1);
  EXPECT_NE(t->clip_colour[5][3][3], 0u);
  EXPECT_EQ(t->view_cell_x, VIEW_CELL_NONE);
  // Two decals read, the "bogus" line ends the list; the one whose picture is missing keeps its name.
  ASSERT_EQ(t->decals.count, 2);
  const decal& first = array_get<decal>(&t->decals, 0);
  EXPECT_EQ(first.x, 10.0f);
  EXPECT_EQ(first.z, 20.0f);
  EXPECT_FLOAT_EQ(first.sine, std::sin(0.5f));
  EXPECT_NE(first.pixels, nullptr);
  EXPECT_EQ(array_get<decal>(&t->decals, 1).pixels, nullptr);
  EXPECT_STREQ(array_get<decal>(&t->decals, 1).name, data_name_of(dir + "/missing.ppm").c_str());
  // The box surrounds only the decal at (10, 20), yet the one at (30.5, 25) comes back too: the
  // query answers with whole buckets, so a caller gets candidates and not exact hits.
  const growable_array* near_first = decal_grid_query(t, 9, 19, 11, 21);
  ASSERT_EQ(near_first->count, 2);  // both lie in bucket (0, 0)
  // Freed here and not left to TearDown, so that the cleared pointers can be checked. The block
  // size is expected to outlive the release.
  terrain_free(t);
  EXPECT_EQ(t->heights, nullptr);
  EXPECT_EQ(t->decals.data, nullptr);
  EXPECT_EQ(t->fine_colour, nullptr);
  EXPECT_EQ(t->block_size, 128);
}

// One header line for "terrain.hf" and the kind of complaint it must cause. Whether the load
// succeeds is not stored here: the test works that out from the header text.
struct header_case {
  const char* header;
  bool messages;  // the header message pair (else the size exponent's message)
};

TEST_F(TerrainFiles, BadHeadersFailTheLoad) {
  const header_case cases[] = {
      {"7 1.0 0", true},          // three values
      {"seven 1 0 100 :", true},  // no number
      {"7 0 0 100 :", true},      // no cell size
      {"7 -2 0 100 :", true},
      {"7 1.0 100 0 :", true},    // minimum above maximum
      {"7 1.0 5 5 :", false},     // equal is a flat terrain: it loads
      {"12 1e35 0 100 :", true},  // 8192 cells of 1e35 feet overflow the terrain size to infinity
      {"7 1.0 0 1e39 :", true},   // a maximum that overflows a float
      {"6 1.0 0 100 :", false},   // too small: the coarsest texture window would leave the tile map
      {"13 1.0 0 100 :", false},  // too large
      {"-1 1.0 0 100 :", false},
  };
  for (const header_case& c : cases) {
    track_layout layout;
    layout.header = c.header;
    std::string dir = write_track(folder("header"), layout);
    message_watch watch;
    // Matches the one loadable row by its exact text, so an edit of that row in the table has to
    // be repeated here.
    bool flat = std::string(c.header) == "7 1.0 5 5 :";
    EXPECT_EQ(terrain_load(t, dir.c_str(), 1), flat ? 1 : 0) << c.header;
    EXPECT_EQ(watch.saw("Bad height field parameters"), c.messages) << c.header;
    EXPECT_EQ(watch.saw("Error reading heights"), c.messages) << c.header;
    // Gives 0 for "seven", which does no harm: that row expects the header messages, so the size
    // message built from this number must be absent.
    int exponent = std::atoi(c.header);
    bool outside = !c.messages && !flat;
    EXPECT_EQ(watch.saw("Terrain size exponent " + std::to_string(exponent) + " is outside 7..12"), outside)
        << c.header;  // on the message line, where the player sees it
    if (flat) {
      EXPECT_EQ(t->heights[1000], 5.0f);
      terrain_free(t);
    }
    // Holds for both outcomes: a refused header has to leave the record just as empty as the
    // terrain_free above leaves it after the flat terrain.
    EXPECT_EQ(t->heights, nullptr);
    EXPECT_EQ(t->size_exponent, 0);
  }
}

TEST_F(TerrainFiles, MissingOrShortHeightsFailWithCantOpen) {
  std::string dir = folder("short");
  track_layout layout;
  // One byte short of a full grid: 257 * 257 vertices of two bytes are 132098, and 132097 are
  // written. The last sample is cut in half, and the loader reports this with the same message as
  // a file that is not there.
  layout.sample_bytes = 2 * 257 * 257 - 1;
  write_track(dir, layout);
  message_watch watch;
  EXPECT_EQ(terrain_load(t, dir.c_str(), 1), 0);
  EXPECT_TRUE(watch.saw("Can't open '" + dir + "/terrain.hf'"));
  EXPECT_EQ(t->heights, nullptr);

  // Without ":" the heights come from "terrain.png", which is missing here.
  layout = track_layout();
  layout.header = "7 1.0 0 100\n";
  write_track(dir, layout);
  message_watch png_watch;
  EXPECT_EQ(terrain_load(t, dir.c_str(), 1), 0);
  EXPECT_TRUE(png_watch.saw("Can't open '" + dir + "/terrain.png'"));

  // Now neither height file exists. The message has to name "terrain.hf", since without its header
  // nothing says where the heights should come from.
  std::filesystem::remove(dir + "/terrain.hf");
  message_watch none_watch;
  EXPECT_EQ(terrain_load(t, dir.c_str(), 1), 0);
  EXPECT_TRUE(none_watch.saw("Can't open '" + dir + "/terrain.hf'"));
}

TEST_F(TerrainFiles, SmallTerrainPngFillsTheGridFromItsTopLeft) {
  std::string dir = folder("png");
  track_layout layout;
  layout.header = "7 2.0 -10 10\n";
  write_track(dir, layout);
  // 129 samples a side for a grid of 257, so about half of each row and column has no sample of
  // its own. The largest value, 128 * 500 + 128 = 64128, still fits 16 bits, so no two samples are
  // confused by wrapping.
  std::vector<uint16_t> samples(129 * 129);
  for (int z = 0; z < 129; ++z)
    for (int x = 0; x < 129; ++x) samples[z * 129 + x] = uint16_t(x * 500 + z);
  ASSERT_EQ(png_write_grey16((dir + "/terrain.png").c_str(), samples.data(), 129, 129), 1);
  ASSERT_EQ(terrain_load(t, dir.c_str(), 1), 1);
  // The long factor is 1 / 65535, and 20 is the range from -10 to 10. Sample (100, 7) is 50007,
  // which gives about 5.261. The results are compared with EXPECT_EQ, so this has to be computed
  // in double and rounded to float once at the end; a rearranged formula could differ in the last
  // bit.
  auto expected = [](int sx, int sz) { return float(-10.0 + (sx * 500 + sz) * 20.0 * 1.5259021896696422e-05); };
  EXPECT_EQ(t->heights[0], -10.0f);
  EXPECT_EQ(t->heights[7 * 257 + 100], expected(100, 7));
  EXPECT_EQ(t->heights[7 * 257 + 200], expected(128, 7));     // past the last column: the last column
  EXPECT_EQ(t->heights[256 * 257 + 256], expected(128, 128));  // and the last row
  EXPECT_EQ(t->terrain_size, 512.0f);
}

TEST_F(TerrainFiles, ShadingAndShadowFiles) {
  std::string dir = folder("shading");
  track_layout layout;
  layout.shading_full = true;
  // An odd value, so that the halving shows its rounding: 201 / 2 is stored as 100.
  layout.shading_byte = 201;
  layout.shadows = pgm_bytes(257, 257, [](int x, int) { return x == 4 ? 55 : 255; });
  write_track(dir, layout);
  ASSERT_EQ(terrain_load(t, dir.c_str(), 1), 1);
  EXPECT_EQ(t->shading[0], 100);  // full intensity halved
  EXPECT_EQ(t->shadows[4], 200);  // 255 - 55
  EXPECT_EQ(t->shadows[5], 0);
  terrain_free(t);

  // One damaged layout, which must make the whole load fail. With logged_only set, only the
  // failure is checked and the message is left unchecked.
  struct shading_case {
    track_layout layout;
    std::string message;
    bool logged_only;
  };
  std::vector<shading_case> cases(4);
  cases[0].layout.no_shading = true, cases[0].message = "Can't open '" + dir + "/shading.ppm'";
  cases[1].layout.shading_side = 10, cases[1].message = "Bad shading dimensions (10x10)";
  cases[2].layout.shadows = pgm_bytes(9, 9, [](int, int) { return 0; }), cases[2].logged_only = true;
  // The header announces 257 * 257 = 66049 bytes and five follow, so the size check passes and the
  // read itself has to fail.
  cases[3].layout.shadows = "P5\n257 257\n255\nshort", cases[3].message = "Error reading shadows";
  for (shading_case& c : cases) {
    std::string case_dir = folder("shading-bad");
    // The message in the table was built from the folder of the first half of this test. The cases
    // load from another folder, so the path is rebuilt here.
    if (c.message.find("shading.ppm") != std::string::npos) c.message = "Can't open '" + case_dir + "/shading.ppm'";
    write_track(case_dir, c.layout);
    message_watch watch;
    EXPECT_EQ(terrain_load(t, case_dir.c_str(), 1), 0) << c.message;
    if (!c.logged_only) {
      EXPECT_TRUE(watch.saw(c.message)) << c.message;
    }
    // The shading is one part of the set, but its failure has to take the heights with it: a
    // failed load leaves no partly filled terrain.
    EXPECT_EQ(t->shading, nullptr);
    EXPECT_EQ(t->heights, nullptr);
  }
  // Garbage in place of the picture.
  std::string garbage = folder("shading-garbage");
  write_track(garbage, track_layout());
  // Replaces the whole file, leaving a picture signature with no dimensions after it. A file that
  // exists but cannot be decoded is reported differently from one that is missing.
  write_bytes(garbage + "/shadingx2.ppm", "P6\nnot a picture");
  message_watch watch;
  EXPECT_EQ(terrain_load(t, garbage.c_str(), 1), 0);
  EXPECT_TRUE(watch.saw("Error reading shading"));
}

TEST_F(TerrainFiles, TileFilesAndTheTileMap) {
  // The older list: numbers then a picture name, or the name alone.
  std::string dir = folder("texturelist");
  track_layout layout;
  layout.tileinfo = "";
  // The first line sets friction 0.8 and the rolling pair 2 and 9. The second has a name only and
  // gets the default pair 5 and 15. The empty line between them and the leading blanks must not
  // count as tiles, hence the count of 2 below.
  layout.texturelist = "0.8 2 9 ground/dirt.png\n\n   dirt.png\n";
  write_track(dir, layout);
  ASSERT_EQ(terrain_load(t, dir.c_str(), 1), 1);
  EXPECT_EQ(t->tile_count, 2);
  EXPECT_EQ(t->friction_coefficient[0][0], 0.8f);
  EXPECT_EQ(t->friction_slip[0][0], 1.0f);
  EXPECT_EQ(t->friction_slip[0][1], 0.0f);
  EXPECT_EQ(t->roll_resist[0][0][0], 2.0f);
  EXPECT_EQ(t->roll_resist[0][0][1], 9.0f);
  EXPECT_EQ(t->roll_resist[1][0][0], 5.0f);
  EXPECT_EQ(t->roll_resist[1][0][1], 15.0f);
  EXPECT_EQ(t->roost[0][0].kind, 1);
  EXPECT_EQ(t->roost[0][1].kind, 0);
  EXPECT_EQ(t->erode[1][ERODE_RADIUS], 4.0f);
  // Both are named "dirt.png": the first tile of that name is ground 0, so each is plain ground 0 or its own.
  EXPECT_EQ(t->tile_codes[0], 0);
  EXPECT_EQ(t->tile_codes[1], (1 << 16) | (1 << 8));
  terrain_free(t);

  struct tiles_case {
    const char* label;
    track_layout layout;
    std::string message;
  };
  std::string bad = folder("tiles-bad");
  std::vector<tiles_case> cases(4);
  cases[0].label = "no tile file", cases[0].layout.tileinfo = "", cases[0].message = "Can't open '" + bad + "/texturelist'";
  // A "texture" line by itself adds no tile; that takes an "addtile" line. The list therefore ends
  // up empty, which is reported as a file that can't be opened.
  cases[1].label = "no tiles", cases[1].layout.tileinfo = "texture nothing.png\n",
  cases[1].message = "Can't open '" + bad + "/tileinfo'";
  cases[2].label = "no map", cases[2].layout.tilemap_bytes = -2, cases[2].message = "Can't open '" + bad + "/tilemap'";
  // One tile short of the 128 * 128 = 16384 bytes the map needs. A short map gives the same
  // message as an absent one.
  cases[3].label = "short map", cases[3].layout.tilemap_bytes = 128 * 128 - 1,
  cases[3].message = "Can't open '" + bad + "/tilemap'";
  for (tiles_case& c : cases) {
    // The folder was made once, before the loop, because the messages above contain its path. It
    // has to be emptied for each case, or a file left by the previous case could stand in for the
    // one meant to be missing.
    std::filesystem::remove_all(bad);
    write_track(bad, c.layout);
    message_watch watch;
    EXPECT_EQ(terrain_load(t, bad.c_str(), 1), 0) << c.label;
    EXPECT_TRUE(watch.saw(c.message)) << c.label;
    EXPECT_EQ(t->tile_map, nullptr) << c.label;
  }
}

TEST_F(TerrainFiles, GroundPathFromTheRequestAndTheDriver) {
  std::string dir = write_track(folder("paths"), track_layout());
  // The first three values go in: the requested path, ground_texture_dim and whether framebuffer
  // objects are offered. The others are the outcome. The second and third rows use the same dim 4
  // but get blocks of 256 and 512, so the block size depends on the chosen path as well.
  struct path_case {
    int32_t requested, dim, fbo;
    int32_t path, block;
    const char* message;
  };
  const path_case cases[] = {
      {1, 2, 1, 1, 128, "Terrain texture rendering with TexSubImage"},
      {2, 4, 1, 2, 256, "Terrain texture rendering with CopyTexSubImage"},  // 512 capped
      {3, 4, 1, 3, 512, "Terrain texture rendering with framebuffer objects"},
      {3, 2, 0, 1, 128, "Terrain texture rendering with TexSubImage"},  // no framebuffer objects
      {1, 5, 1, 1, 256, "Terrain texture rendering with TexSubImage"},
  };
  // The real capability is kept because the loop overwrites the shared value to imitate a driver
  // without framebuffer objects.
  int32_t fbo = gl_caps.has_framebuffer_object;
  ASSERT_EQ(fbo, 1) << "the driver offers framebuffer objects";
  for (const path_case& c : cases) {
    ground_texture_dim = c.dim;
    gl_caps.has_framebuffer_object = c.fbo;
    message_watch watch;
    ASSERT_EQ(terrain_load(t, dir.c_str(), c.requested), 1);
    // Put back before the checks and the release, so that the imitated driver affects the load
    // alone.
    gl_caps.has_framebuffer_object = fbo;
    EXPECT_EQ(t->ground_path, c.path) << c.requested;
    EXPECT_EQ(t->block_size, c.block) << c.requested;
    EXPECT_TRUE(watch.saw(c.message)) << c.requested;
    // The framebuffer belongs to path 3 alone, while the low detail textures exist on paths 2 and
    // 3. The fourth row asks for path 3 but falls back to 1, and so must have neither.
    EXPECT_EQ(t->framebuffer != 0, c.path == 3);
    EXPECT_EQ(t->low_detail_textures != nullptr, c.path != 1);
    terrain_free(t);
  }
}

namespace {

// Search folders for "@" names: a user folder and a data folder under the scratch folder.
struct data_folders_scope {
  std::string root, user, data;
  explicit data_folders_scope(const std::string& name) {
    root = scratch_folder("folders/" + name);
    // The variable XDG_DATA_HOME names the parent folder, and the program's own folder lies below
    // it. This is why the constructor exports "/xdg" while the tests look for saved files here.
    user = root + "/xdg/Tarvex";
    data = root + "/data";
    std::filesystem::create_directories(user);
    std::filesystem::create_directories(data);
    setenv("XDG_DATA_HOME", (root + "/xdg").c_str(), 1);
    setenv("ZV_HOME", data.c_str(), 1);
    // The search folders and the file index are remembered between lookups. Both are dropped after
    // the variables are set; dropped earlier, they could be filled again from the old values.
    search_dirs_forget();
    file_index_forget();
  }
  // Runs when the test body ends, before TearDown frees the terrain. The variables are removed and
  // not restored, which is enough because SetUp sets both again for the next test. The track
  // folder is cleared so that no later save writes into this one.
  ~data_folders_scope() {
    unsetenv("XDG_DATA_HOME");
    unsetenv("ZV_HOME");
    search_dirs_forget();
    file_index_forget();
    current_track_dir = nullptr;
  }
};

}  // namespace

TEST_F(TerrainFiles, SaveThenLoadKeepsHeightsMapShadingAndDecals) {
  data_folders_scope folders("roundtrip");
  track_layout layout;
  // The largest sample is 256 * 37 + 256 * 91 = 32768, so the remainder never wraps and the ground
  // is a smooth slope.
  layout.sample = [](int x, int z) -> uint16_t { return uint16_t((x * 37 + z * 91) % 65536); };
  layout.tile = [](int x, int z) -> uint8_t { return uint8_t((x / 3 + z) % 2); };
  layout.decals = "[ 12.5 20 ] 0.25 4 2 @hill/dirt.ppm\n[ 100 40 ] 0 2 1 @hill/gone.ppm\n";
  write_track(folders.data + "/hill", layout);
  file_index_forget();
  ASSERT_EQ(terrain_load(t, "@hill", 1), 1);
  std::vector<float> heights(t->heights, t->heights + 257 * 257);
  std::string map(reinterpret_cast<char*>(t->tile_map), 128 * 128);
  // Makes the shading differ from the file in the data folder. The comparison after the reload can
  // then succeed only if the edited bytes were saved and read back.
  t->shading[77] = 3;
  std::string shading(reinterpret_cast<char*>(t->shading), 257 * 257 * 3);
  // Taken before the save, which may set the bounds anew from the grid. They give the size of one
  // 16-bit step, the largest error allowed after the first round.
  float low = t->min_height, high = t->max_height;

  current_track_dir = "hill";
  ASSERT_EQ(terrain_save(t), 1);
  EXPECT_TRUE(std::filesystem::exists(folders.user + "/hill/terrain.png"));
  EXPECT_TRUE(std::filesystem::exists(folders.user + "/hill/shading.ppm"));
  // The original header ended in ":" with the heights behind it. The saved one has none, which
  // tells the next load to take the heights from "terrain.png".
  std::string header = read_bytes(folders.user + "/hill/terrain.hf");
  EXPECT_EQ(header.back(), '\n');
  EXPECT_EQ(header.find(':'), std::string::npos);
  terrain_free(t);
  file_index_forget();

  ASSERT_EQ(terrain_load(t, "@hill", 1), 1);  // the user folder's files win
  float step = (high - low) / 65535.0f;
  for (size_t i = 0; i < heights.size(); ++i) ASSERT_NEAR(t->heights[i], heights[i], step) << i;
  EXPECT_EQ(std::string(reinterpret_cast<char*>(t->tile_map), 128 * 128), map);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(t->shading), 257 * 257 * 3), shading);  // from "shadingx2.ppm"
  ASSERT_EQ(t->decals.count, 2);
  EXPECT_EQ(array_get<decal>(&t->decals, 0).x, 12.5f);
  EXPECT_EQ(array_get<decal>(&t->decals, 0).aspect, 2.0f);
  EXPECT_STREQ(array_get<decal>(&t->decals, 1).name, "@hill/gone.ppm");

  // A second round changes nothing at all.
  std::vector<float> once(t->heights, t->heights + 257 * 257);
  // The first round may move a height by up to one step. After it the heights already lie on steps
  // of the saved range, so this round must give back the same bits, and repeated saving does not
  // make the ground drift.
  ASSERT_EQ(terrain_save(t), 1);
  std::string png = read_bytes(folders.user + "/hill/terrain.png");
  terrain_free(t);
  file_index_forget();
  ASSERT_EQ(terrain_load(t, "@hill", 1), 1);
  EXPECT_EQ(std::memcmp(once.data(), t->heights, once.size() * sizeof(float)), 0);
}

TEST_F(TerrainFiles, FlatTerrainSavesZerosAndEqualBounds) {
  data_folders_scope folders("flat");
  track_layout layout;
  // Equal samples leave a height range of zero, so there is nothing to scale by. The save has to
  // write zeros and let the two equal bounds carry the height, here 1000 * 100 / 65535, or about
  // 1.526.
  layout.sample = [](int, int) -> uint16_t { return 1000; };
  write_track(folders.data + "/flat", layout);
  ASSERT_EQ(terrain_load(t, "@flat", 1), 1);
  float h = t->heights[0];
  current_track_dir = "flat";
  ASSERT_EQ(terrain_save(t), 1);
  EXPECT_EQ(t->min_height, h);
  EXPECT_EQ(t->max_height, h);
  // The reader allocates this buffer and the caller owns it, hence the std::free once the samples
  // are checked.
  uint16_t* samples = nullptr;
  int32_t w = 0, ht = 0;
  ASSERT_EQ(png_read_grey16((folders.user + "/flat/terrain.png").c_str(), &samples, &w, &ht), 1);
  EXPECT_EQ(w, 257);
  bool zeros = true;
  for (int i = 0; i < w * ht; ++i) zeros = zeros && samples[i] == 0;
  std::free(samples);
  EXPECT_TRUE(zeros);
  terrain_free(t);
  file_index_forget();
  ASSERT_EQ(terrain_load(t, "@flat", 1), 1);
  // Flat again, at the height the header's six decimals keep.
  EXPECT_NEAR(t->heights[0], h, 1e-6);
  // The stride 97 has no factor in common with 257, so the checked vertices move through all the
  // columns and do not stay in a few of them.
  for (int i = 0; i < 257 * 257; i += 97) ASSERT_EQ(t->heights[i], t->heights[0]);
}

// Every file of a folder with its bytes.
std::map<std::string, std::string> folder_bytes(const std::string& dir) {
  // Keyed by relative path, so two snapshots compare equal whatever order the files are listed in.
  // Folders are entered too, so one that was left behind or lost also shows as a difference.
  std::map<std::string, std::string> out;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir))
    out[entry.path().lexically_relative(dir).string()] = entry.is_regular_file() ? read_bytes(entry.path()) : "<dir>";
  return out;
}

TEST_F(TerrainFiles, ASaveThatFailsChangesNoFile) {
  data_folders_scope folders("failed");
  track_layout layout;
  layout.sample = [](int x, int z) -> uint16_t { return uint16_t(x * 200 + z * 7); };
  layout.decals = "[ 12.5 20 ] 0.25 4 2 @hill/dirt.ppm\n";
  write_track(folders.data + "/hill", layout);
  ASSERT_EQ(terrain_load(t, "@hill", 1), 1);
  current_track_dir = "hill";
  ASSERT_EQ(terrain_save(t), 1);  // the old track: a whole set in the user folder
  terrain_free(t);
  file_index_forget();
  // Loaded again so that the heights in memory are the ones on disk. The values before the save
  // could differ by a rounding step, and the exact comparison further down would fail.
  ASSERT_EQ(terrain_load(t, "@hill", 1), 1);
  const std::vector<float> old_heights(t->heights, t->heights + 257 * 257);
  const std::string old_map(reinterpret_cast<char*>(t->tile_map), 128 * 128);
  const auto old_user = folder_bytes(folders.user + "/hill");
  const auto old_data = folder_bytes(folders.data + "/hill");

  // The files are chosen by their place in the set. A late failure is the harder case, because
  // temporaries of the earlier files have been made by then and have to be removed again.
  struct failure {
    const char* file;  // the file of the set whose temporary cannot be made (its path is a folder)
    const char* message;
  } failures[] = {{"terrain.png", "Can't open 'terrain.png'"},  // the second file
                  {"shadingx2.ppm", "Can't open 'shadingx2.ppm'"},
                  {"decals", "Can't open 'decals'"}};         // the last
  for (const failure& f : failures) {
    // The edits stay in memory after a failed save, so they add up: by the third case the ground
    // is 9 higher than the files. The terrain is therefore freed and loaded again before it is
    // compared with the old one.
    for (float& h : std::span(t->heights, 257 * 257)) h += 3.0f;  // edited since: none of it may land
    t->tile_map[5] = 1;
    t->shading[9] = 7;
    // A save first writes each file under this temporary name. A folder in that place makes the
    // creation fail while the real file stays untouched.
    const std::string blocker = folders.user + "/hill/" + f.file + ".~save~";
    std::filesystem::create_directories(blocker);
    message_watch watch;
    EXPECT_EQ(terrain_save(t), 0) << f.file;
    EXPECT_TRUE(watch.saw(f.message)) << f.file;
    // Has to go before the snapshots are compared, since folder_bytes would list it as an extra
    // entry.
    std::filesystem::remove(blocker);
    EXPECT_EQ(folder_bytes(folders.user + "/hill"), old_user) << f.file;  // no file replaced, no temporary left
    EXPECT_EQ(folder_bytes(folders.data + "/hill"), old_data) << f.file;
  }
  // The old track loads exactly as before.
  terrain_free(t);
  file_index_forget();
  ASSERT_EQ(terrain_load(t, "@hill", 1), 1);
  EXPECT_EQ(std::memcmp(t->heights, old_heights.data(), old_heights.size() * sizeof(float)), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(t->tile_map), 128 * 128), old_map);

  // A folder where a file of the set goes is never replaced; the rest of the set is not written either.
  std::filesystem::remove(folders.user + "/hill/tilemap");
  // Now the obstacle is the final name and not the temporary one. The folder has something in it,
  // so the snapshot also proves that its contents survive.
  std::filesystem::create_directories(folders.user + "/hill/tilemap/keep");
  write_bytes(folders.user + "/hill/tilemap/keep/old", "old");
  const auto blocked = folder_bytes(folders.user + "/hill");
  message_watch watch;
  EXPECT_EQ(terrain_save(t), 0);
  EXPECT_TRUE(watch.saw("Can't open 'tilemap'"));
  EXPECT_EQ(folder_bytes(folders.user + "/hill"), blocked);

  // Without a track folder nothing can be written.
  current_track_dir = nullptr;
  message_watch none;
  EXPECT_EQ(terrain_save(t), 0);
  EXPECT_TRUE(none.saw("Can't open 'terrain.hf'"));
}

TEST_F(TerrainFiles, DecalsOfBadNamesOrValuesAreDroppedAndADamagedFileIsRefused) {
  std::string dir = folder("decals");
  const std::string dirt = data_name_of(dir + "/dirt.ppm");
  track_layout layout;
  // The x values 10 to 14 number the lines. The first two have unusable names and are skipped
  // while reading goes on. In the fourth, 1e39 is beyond the largest float, about 3.4e38, and ends
  // the list, so the valid fifth line is never reached. Only x = 12 remains.
  layout.decals = "[ 10 20 ] 0 4 2 " + dir + "/dirt.ppm\n"               // a plain path: dropped
                  "[ 11 20 ] 0 4 2 @" + dirt.substr(1) + "/../dirt.ppm\n"  // "..": dropped
                  "[ 12 20 ] 0 4 2 " + dirt + "\n"
                  "[ 13 20 ] 0 1e39 2 " + dirt + "\n"                      // not finite: the list ends
                  "[ 14 20 ] 0 4 2 " + dirt + "\n";
  write_track(dir, layout);
  ASSERT_EQ(terrain_load(t, dir.c_str(), 1), 1);
  ASSERT_EQ(t->decals.count, 1);
  EXPECT_EQ(array_get<decal>(&t->decals, 0).x, 12.0f);
  terrain_free(t);

  // The same file gzipped loads; with its CRC spoilt it is refused whole, and the terrain still loads.
  std::string text = "[ 12 20 ] 0 4 2 " + dirt + "\n[ 14 20 ] 0 4 2 " + dirt + "\n";
  // The plain file is removed so that the load has to turn to the compressed one.
  std::filesystem::remove(dir + "/decals");
  std::string member = gzip_of(text);
  write_bytes(dir + "/decals.gz", member);
  ASSERT_EQ(terrain_load(t, dir.c_str(), 1), 1);
  EXPECT_EQ(t->decals.count, 2);
  terrain_free(t);
  // A gzip member ends with four bytes of CRC and four of length, so this is the second CRC byte.
  // The compressed data stays intact and would still give two good decals; the checksum alone must
  // cause the refusal.
  member[member.size() - 7] ^= 0x21;
  write_bytes(dir + "/decals.gz", member);
  message_watch watch;
  ASSERT_EQ(terrain_load(t, dir.c_str(), 1), 1);
  EXPECT_TRUE(watch.saw("Error reading decals: the file is damaged"));
  EXPECT_EQ(t->decals.data, nullptr);  // as without a file
}

TEST_F(TerrainFiles, ASize12TerrainLoads) {
  // 8193 x 8193 vertices: the shading, shadows and tile map stored gzipped; heights from a small "terrain.png"
  // that fills the grid from its top-left part.
  std::string dir = folder("size12");
  const int64_t w = 8193, n = 4096;
  write_bytes(dir + "/terrain.hf", "12 0.125 0 50\n");
  // Two rows of two: 0 and 65535, then 65535 and 0. The corners differ, so repeating the wrong
  // edge would show: the top row continues at 50, while the far corner takes the last sample, 0.
  const std::vector<uint16_t> samples = {0, 65535, 65535, 0};
  ASSERT_EQ(png_write_grey16((dir + "/terrain.png").c_str(), samples.data(), 2, 2), 1);
  // About 201 million bytes once unpacked, three for each of the 8193 * 8193 vertices. This file's
  // values are stored as they are, so 0x60 comes back unhalved, unlike the full intensity shading
  // tested above.
  write_bytes(dir + "/shadingx2.ppm.gz", gzip_of("P6\n8193 8193\n255\n" + std::string(size_t(w * w * 3), '\x60')));
  write_bytes(dir + "/shadows.pgm.gz", gzip_of("P5\n8193 8193\n255\n" + std::string(size_t(w * w), '\xf0')));
  write_bytes(dir + "/tilemap.gz", gzip_of(std::string(size_t(n * n), '\x01')));
  write_bytes(dir + "/dirt.ppm", ppm_bytes(16, 16, [](int, int) { return std::array<uint8_t, 3>{120, 80, 40}; }));
  // One picture used for two tiles. Two are needed because the map is filled with tile 1, and with
  // a single tile it would be lowered to 0.
  write_bytes(dir + "/tileinfo", "texture " + data_name_of(dir + "/dirt.ppm") + "\naddtile\naddtile\n");
  ASSERT_EQ(terrain_load(t, dir.c_str(), GROUND_PATH_CPU), 1);
  EXPECT_EQ(t->size_exponent, 12);
  EXPECT_EQ(t->grid_side, 8193);
  EXPECT_EQ(t->terrain_size, 1024.0f);
  EXPECT_EQ(t->heights[0], 0.0f);
  EXPECT_EQ(t->heights[1], 50.0f);        // the top row's second sample, repeated to the right
  EXPECT_EQ(t->heights[w * w - 1], 0.0f);  // the last sample, repeated down and right
  EXPECT_EQ(t->shading[w * w * 3 - 1], 0x60);
  EXPECT_EQ(t->shadows[w * w - 1], 0x0f);  // inverted on reading
  EXPECT_EQ(t->tile_map[n * n - 1], 1);
  EXPECT_EQ(terrain_fine_per_side(t), 64);
}
