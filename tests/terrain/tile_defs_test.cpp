// Reading "tileinfo": defaults, sorted points, limits and messages, roost parameters, and the tile codes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "base/stream.h"
#include "graphics/texture_cache.h"
#include "terrain/terrain.h"
#include "terrain/tile_defs.h"
#include "support/message_watch.h"
#include "terrain_gl_fixture.h"

namespace {

// A heap terrain record that reads tile files on the texture path.
struct tile_reader {
  // Allocated zeroed before the constructor body runs, and owned by this reader: the record is
  // gone when the reader leaves scope.
  terrain_record* t = static_cast<terrain_record*>(std::calloc(1, sizeof(terrain_record)));
  tile_reader() {
    terrain_reset(t);
    t->ground_path = GROUND_PATH_COPY;
  }
  ~tile_reader() { std::free(t); }
  // Sends the text through a real file and expects the load to return 1 even when lines are bad,
  // since those only warn. A failed ASSERT leaves this function but not the calling test.
  void read(const std::string& text) {
    std::string path = scratch_folder("tiles") + "/tileinfo";
    write_bytes(path, text);
    stream* s = file_open(path.c_str(), "rb");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(tileinfo_load(t, s), 1);
    file_close(s);
  }
};

}  // namespace

TEST(TileDefs, BareTilesTakeEveryDefault) {
  tile_reader r;
  // Empty lines and lines of blanks or a carriage return are skipped, and the last line needs no
  // newline: three tiles result.
  r.read("addtile\naddtile\n\n   \r\naddtile");
  terrain_record* t = r.t;
  ASSERT_EQ(t->tile_count, 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(t->friction_coefficient[i][0], 1.0f);
    EXPECT_EQ(t->friction_slip[i][0], 1.0f);
    // A slip of 0 after the first entry marks the end of the points, so the default curve is the
    // single point (1, 1).
    EXPECT_EQ(t->friction_slip[i][1], 0.0f);
    EXPECT_EQ(t->friction_coefficient[i][7], 1.0f);
    EXPECT_EQ(t->roll_resist[i][0][0], 5.0f);
    EXPECT_EQ(t->roll_resist[i][0][1], 15.0f);
    EXPECT_EQ(t->roll_resist_speed[i][0], 1.0f);
    EXPECT_EQ(t->roll_resist_speed[i][3], 0.0f);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(t->roost[i][k].kind, 0);
    for (int k = 0; k < ERODE_VALUE_COUNT; ++k) EXPECT_EQ(t->erode[i][k], erode_defaults[k]);
    // A plain tile carries its own index in both the upper and the middle part of its code: tile 2
    // gives 0x20200.
    EXPECT_EQ(t->tile_codes[i], (i << 16) | (i << 8));
  }
  EXPECT_EQ(t->roost[0][0].count, 10.0f);
  EXPECT_EQ(t->roost[0][0].fade_a, -2);
  EXPECT_EQ(t->roost[0][0].slow_angle, 1.5707964f);
}

TEST(TileDefs, PointsAreSortedClampedAndLimited) {
  tile_reader r;
  message_watch watch;
  // Both lists are given in falling order of their last number, slip or speed, so the stored order
  // shows the sorting.
  std::string text = "friction 0.8 2\nfriction 1.2 0.5\nroll_resist 3 4 9\nroll_resist -1 6 0\naddtile\n";
  text += "friction 1 0\nfriction -3 5\nfriction 0.7\n";
  // With the two valid points above, these seven make nine. Slips 10 to 15 fill the eight entries
  // and slip 16 is the one refused.
  for (int i = 0; i < 7; ++i) text += "friction 1 " + std::to_string(10 + i) + "\n";
  // The second erode_radius has no value: it warns and leaves the 7.5 already read.
  text += "erode_radius 7.5\nerode_depth x\nerode_radius\nbogus 1\naddtile\n";
  r.read(text);
  terrain_record* t = r.t;
  ASSERT_EQ(t->tile_count, 2);
  EXPECT_EQ(t->friction_coefficient[0][0], 1.2f);
  EXPECT_EQ(t->friction_slip[0][0], 0.5f);
  EXPECT_EQ(t->friction_coefficient[0][1], 0.8f);
  EXPECT_EQ(t->friction_slip[0][1], 2.0f);
  for (int k = 2; k < 8; ++k) EXPECT_EQ(t->friction_slip[0][k], 0.0f);
  // A roll_resist point with low -1 and speed 0 is stored as low 0 at speed 2^-20, so it sorts first.
  EXPECT_EQ(t->roll_resist[0][0][0], 0.0f);
  EXPECT_EQ(t->roll_resist[0][0][1], 6.0f);
  // 2^-20 stands in for a speed of 0, which would otherwise read as the end of the list.
  EXPECT_EQ(t->roll_resist_speed[0][0], 9.5367431640625e-07f);
  EXPECT_EQ(t->roll_resist_speed[0][1], 9.0f);
  // Tile 1: slip 0 is raised to 2^-20 and never ends the list; a ninth point is refused.
  EXPECT_EQ(t->friction_slip[1][0], 9.5367431640625e-07f);
  EXPECT_EQ(t->friction_coefficient[1][1], 0.0f);  // -3 raised to 0, at slip 5
  EXPECT_EQ(t->friction_slip[1][1], 5.0f);
  EXPECT_EQ(t->friction_slip[1][7], 15.0f);
  EXPECT_EQ(t->erode[1][ERODE_RADIUS], 7.5f);
  EXPECT_EQ(t->erode[1][ERODE_DEPTH], 1.0f);
  EXPECT_TRUE(watch.saw("tileinfo warning: bad friction parameters"));
  EXPECT_TRUE(watch.saw("tileinfo warning: too many friction points"));
  EXPECT_TRUE(watch.saw("tileinfo warning: bad erode_depth"));
  EXPECT_TRUE(watch.saw("tileinfo warning: bad erode_radius"));
  EXPECT_TRUE(watch.saw("tileinfo warning: Unknown identifier 'bogus'"));
}

TEST(TileDefs, RoostLines) {
  tile_reader r;
  message_watch watch;
  // Each roost line takes the next of the tile's four slots, in file order; the fifth line finds
  // none left and is dropped with a warning.
  r.read(
      "roost splash=0 count=3.5 r=300 g=-1 fade_a=-256 fade_r=127.9\n"
      "roost splash=1 texture=\"@my roost.png\" size=0.5 drag=x\n"
      "roost count=many wobble=3\n"
      "roost a=7.9\n"
      "roost count=1\n"
      "addtile\n");
  terrain_record* t = r.t;
  const roost_type* spray = &t->roost[0][0];
  EXPECT_EQ(spray->kind, 1);
  EXPECT_EQ(spray->count, 3.5f);
  // Colour values keep only their low 8 bits instead of clamping: 300 becomes 44.
  EXPECT_EQ(spray->r, 300 & 255);
  EXPECT_EQ(spray->g, 255);          // -1: its low 8 bits
  // Fade rates are given per second and stored per tick as whole numbers, divided by 128 and cut
  // towards 0.
  EXPECT_EQ(spray->fade_a, -2);      // -256 a second is -2 a tick
  EXPECT_EQ(spray->fade_r, 0);       // 127.9 / 128 truncates to 0
  const roost_type* splash = &t->roost[0][1];
  EXPECT_EQ(splash->kind, 2);
  EXPECT_EQ(splash->size, 0.5f);
  EXPECT_EQ(splash->drag, 0.0f);     // not a number: 0 all the same
  // A count that does not read is stored as 0; it does not fall back to the default of 10.
  EXPECT_EQ(t->roost[0][2].count, 0.0f);
  EXPECT_EQ(t->roost[0][3].a, 7);
  EXPECT_TRUE(watch.saw("tileinfo warning: bad drag"));
  EXPECT_TRUE(watch.saw("tileinfo warning: bad count"));
  EXPECT_TRUE(watch.saw("tileinfo warning: unknown roost parameter 'wobble=3'"));
  EXPECT_TRUE(watch.saw("tileinfo warning: too many roost types"));
  // The next tile starts from the defaults again.
}

// These tests expect real texture handles, so they run on the GL fixture; the plain TileDefs tests
// check no handle.
class TileDefsGl : public terrain_gl_test {};

TEST_F(TileDefsGl, QuotedRoostPictureNameKeepsItsSpace) {
  // The quoted run is copied without its quotes, delimiters included: the name holds the space.
  tile_reader r;
  std::string dir = scratch_folder("roost-picture");
  write_bytes(dir + "/my roost.ppm", ppm_bytes(4, 4, [](int, int) { return std::array<uint8_t, 3>{9, 9, 9}; }));
  r.read("roost splash=1 texture=\"" + data_name_of(dir + "/my roost.ppm") + "\"\naddtile\n");
  EXPECT_EQ(r.t->roost[0][0].kind, 2);
  // Handle 0 means no picture, so this has to stop the test before the handle is used to look up a
  // name.
  ASSERT_NE(r.t->roost[0][0].texture, 0u);
  EXPECT_STREQ(texture_name(r.t->roost[0][0].texture), data_name_of(dir + "/my roost.ppm").c_str());
}

TEST(TileDefs, DefinitionsAfterTheLastAddtileAndPast256AreDropped) {
  tile_reader r;
  std::string text;
  // Each tile stores its own index, so the last kept one must read 255; the 257th, with 256, must
  // not overwrite it.
  for (int i = 0; i < 257; ++i) text += "erode_lower " + std::to_string(i) + "\naddtile\n";
  r.read(text);
  EXPECT_EQ(r.t->tile_count, 256);
  EXPECT_EQ(r.t->erode[255][ERODE_LOWER], 255.0f);
  tile_reader partial;
  // Settings belong to the addtile that follows them. The friction line here has none after it, so
  // it makes no tile.
  partial.read("addtile\nfriction 2 2\n");
  EXPECT_EQ(partial.t->tile_count, 1);
}

TEST(TileDefs, TileNamesGiveCodes) {
  tile_reader r;
  r.read(
      "texture @ground/dirt.png\naddtile\n"
      "texture grass.png\naddtile\n"
      "texture sub/dir/dirt-grass-0110.png\naddtile\n"
      "texture dirt-alt2.png\naddtile\n"
      "texture dirt-grass-01x0.png\naddtile\n"
      "texture rock.png\naddtile\n"
      "texture grass-sand-1000.png\naddtile\n"
      "texture dirt-grass.png\naddtile\n");
  // Folders and extension are ignored when names are matched. A transition code is first << 16 |
  // second << 8 | corners, with the four digits read as binary: dirt (0) to grass (1) with 0110
  // gives 0x106.
  const tile_code* c = r.t->tile_codes;
  EXPECT_EQ(c[0], 0);                       // plain dirt
  EXPECT_EQ(c[1], (1 << 16) | (1 << 8));    // plain grass
  EXPECT_EQ(c[2], (0 << 16) | (1 << 8) | 6);
  EXPECT_EQ(c[3], (0 << 16) | (0 << 8));    // a variant of dirt
  EXPECT_EQ(c[4], (0 << 16) | (1 << 8));    // the corner digits do not read
  EXPECT_EQ(c[5], (5 << 16) | (5 << 8));    // no other rock tile: its own plain code
  EXPECT_EQ(c[6], (6 << 16) | (6 << 8));    // "sand" is no ground type here
  EXPECT_EQ(c[7], (7 << 16) | (7 << 8));    // no "-" after the second part
}

struct code_case {
  const char* name;
  tile_code code;
};

TEST(TileDefs, TileNameCodeTable) {
  // A ground type's number is its position in this list, so mud is 2 and "mud-dirt-0001" gives (2
  // << 16) | 1.
  const char* names[] = {"dirt.png", "grass.png", "mud.ppm", "dirt-mud-1111.png"};
  // A result of -1 means the name gives no code; the loaded tile then falls back to its own plain
  // code, as rock.png does in the test above. Unreadable corner digits are milder: both types are
  // kept and the corners are 0.
  const code_case cases[] = {
      {"dirt-grass-1000.png", (0 << 16) | (1 << 8) | 8},
      {"mud-dirt-0001.ppm", (2 << 16) | (0 << 8) | 1},
      {"grass-alt9.png", (1 << 16) | (1 << 8)},
      {"grass-altx.png", -1},      // not a variant, and "altx.png" is no second part followed by "-"
      {"dirt.png", -1},            // no "-"
      {"clay-dirt-0000.png", -1},  // unknown first part
      {"dirt-clay-0000.png", -1},  // unknown second part
      {"dirt-grass-111.png", (0 << 16) | (1 << 8)},  // three digits and a "."
      {"dirt-grass-", (0 << 16) | (1 << 8)},
  };
  for (const code_case& c : cases) EXPECT_EQ(tile_name_code(c.name, names, 4), c.code) << c.name;
}

TEST(TileDefs, NumbersThatAreNotFiniteAreRefusedWithTheirWarning) {
  tile_reader r;
  message_watch watch;
  // 1e39 is written as an ordinary number but exceeds the largest float, about 3.4e38, so it is
  // refused like inf.
  r.read("friction nan 2\nfriction 0.5 inf\nroll_resist 1 2 nan\nerode_depth inf\nerode_lower 1e39\n"
         "roost count=nan size=inf splash=nan\naddtile\n");
  terrain_record* t = r.t;
  ASSERT_EQ(t->tile_count, 1);
  EXPECT_EQ(t->friction_coefficient[0][0], 1.0f);  // no point given: the default
  EXPECT_EQ(t->roll_resist[0][0][0], 5.0f);
  EXPECT_EQ(t->erode[0][ERODE_DEPTH], erode_defaults[ERODE_DEPTH]);
  EXPECT_EQ(t->erode[0][ERODE_LOWER], erode_defaults[ERODE_LOWER]);
  EXPECT_EQ(t->roost[0][0].kind, 1);  // "splash=nan" is no splash
  // Two rules apply to bad numbers: friction, roll_resist and erode lines are dropped and the
  // defaults stay, while a roost number becomes 0.
  EXPECT_EQ(t->roost[0][0].count, 0.0f);
  EXPECT_EQ(t->roost[0][0].size, 0.0f);
  EXPECT_TRUE(watch.saw("tileinfo warning: bad friction parameters"));
  EXPECT_TRUE(watch.saw("tileinfo warning: bad roll_resist parameters"));
  EXPECT_TRUE(watch.saw("tileinfo warning: bad erode_depth"));
  EXPECT_TRUE(watch.saw("tileinfo warning: bad erode_lower"));
  EXPECT_TRUE(watch.saw("tileinfo warning: bad count"));
  EXPECT_TRUE(watch.saw("tileinfo warning: bad size"));
}

TEST_F(TileDefsGl, PicturesThatAreNoDataNamesAreNotLoaded) {
  std::string dir = scratch_folder("names");
  write_bytes(dir + "/dirt.ppm", ppm_bytes(4, 4, [](int, int) { return std::array<uint8_t, 3>{9, 9, 9}; }));
  const std::string good = data_name_of(dir + "/dirt.ppm");
  tile_reader r;
  // All three tiles lead to the same picture. Only the third uses its proper data name, and its
  // loading shows that the first two are refused for their names, not for the file.
  r.read("texture " + dir + "/dirt.ppm\nroost texture=" + dir + "/dirt.ppm\naddtile\n"
         "texture @" + good.substr(1) + "/../dirt.ppm\naddtile\n"
         "texture " + good + "\nroost texture=" + good + "\naddtile\n");
  // A refused picture still leaves its tile in place, so the indices of later tiles do not shift.
  ASSERT_EQ(r.t->tile_count, 3);
  EXPECT_EQ(r.t->tile_textures[0], 0u);  // a plain path
  EXPECT_EQ(r.t->roost[0][0].texture, 0u);
  EXPECT_EQ(r.t->tile_textures[1], 0u);  // ".." in it
  EXPECT_NE(r.t->tile_textures[2], 0u);
  EXPECT_NE(r.t->roost[2][0].texture, 0u);

  // "texturelist" puts "@" before the name: one with ".." is still refused.
  tile_reader list;
  std::string path = scratch_folder("list") + "/texturelist";
  // The names are written without their first character because the loader adds it; the second row
  // climbs out with ".." and must get no texture, though its tile still counts.
  write_bytes(path, "0.5 1 2 " + good.substr(1) + "\n1 2 3 " + good.substr(1) + "/../dirt.ppm\n");
  stream* s = file_open(path.c_str(), "rb");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(texturelist_load(list.t, s), 1);
  file_close(s);
  ASSERT_EQ(list.t->tile_count, 2);
  EXPECT_NE(list.t->tile_textures[0], 0u);
  EXPECT_EQ(list.t->tile_textures[1], 0u);
}
