// Billboards: the colour prefix, standing on the ground, and the "billboards" file read and written back.
#include <gtest/gtest.h>

#include "base/stream.h"
#include "graphics/texture_cache.h"
#include "track/billboards.h"
#include "track_test_fixture.h"

namespace {

// Billboards get into the shared billboard_table in two ways here, one at a time through
// billboard_add or as a list through billboards_read, and the tests then look at the stored
// records. The fixture supplies a small picture and calls billboards_create before any of that. A
// record's height comes from current_terrain, so a test that checks heights sets the terrain
// first. Saving goes the other way, from the table to text, and starts at
// first_editable_billboard.
class Billboards : public track_test {
 protected:
  void SetUp() override {
    track_test::SetUp();
    write("test/sign.ppm", solid_ppm(8, 8, 200, 10, 10));
    billboards_create();
  }
  // A failed ASSERT_NE leaves only this helper, not the test that called it, so callers check the
  // table count afterwards.
  void read_file(const char* name) {
    stream* s = file_open(name, "rb");
    ASSERT_NE(s, nullptr) << name;
    billboards_read(s);
    file_close(s);
  }
};

struct prefix_case {
  const char* name;
  uint8_t r, g, b;
  const char* picture;  // the name kept
  bool loads;
};

TEST_F(Billboards, ColourPrefixGivesColourAndPicture) {
  // In "#ff8000#@test/sign.ppm" the six digits give ff = 255, 80 = 128 and 00 = 0, and the name
  // kept starts after the second "#". A malformed prefix is not cut off: the whole string stays as
  // the picture name, the colour is white and no texture loads.
  const prefix_case cases[] = {
      {"#ff8000#@test/sign.ppm", 255, 128, 0, "@test/sign.ppm", true},
      {"#00FF7f#@test/sign.ppm", 0, 255, 127, "@test/sign.ppm", true},
      {"@test/sign.ppm", 255, 255, 255, "@test/sign.ppm", true},
      {"#12345#@test/sign.ppm", 255, 255, 255, "#12345#@test/sign.ppm", false},  // eighth character not "#"
      {"#12g456#@test/sign.ppm", 255, 255, 255, "#12g456#@test/sign.ppm", false},  // not a hex digit
      {"#123456#", 0x12, 0x34, 0x56, "", false},
  };
  for (const prefix_case& c : cases) {
    int32_t i = billboard_add(1, 0, 1, 2, 0.5f, c.name);
    const billboard& b = array_get<billboard>(&billboard_table, i);
    EXPECT_EQ(b.colour[0], c.r) << c.name;
    EXPECT_EQ(b.colour[1], c.g) << c.name;
    EXPECT_EQ(b.colour[2], c.b) << c.name;
    EXPECT_EQ(b.colour[3], 255) << c.name;
    EXPECT_STREQ(b.picture_name, c.picture) << c.name;
    EXPECT_EQ(b.texture != 0, c.loads) << c.name;
  }
  int32_t none = billboard_add(0, 0, 0, 1, 1, nullptr);
  EXPECT_EQ(array_get<billboard>(&billboard_table, none).texture, 0u);
  EXPECT_EQ(array_get<billboard>(&billboard_table, none).picture_name, nullptr);
  // The side table holds two entries for each billboard, with or without a picture: seven adds
  // make 14 against 7.
  EXPECT_EQ(billboard_side_table.count, 2 * billboard_table.count);
}

TEST_F(Billboards, StandOnTheGroundAtTheirOffset) {
  memory_terrain ground(3, 1.0f, [](float x, float) { return 10.0f + x; });
  current_terrain = ground.t;
  const billboard& b = array_get<billboard>(&billboard_table, billboard_add(3, 2, 4, 5, 0.25f, nullptr));
  // The ground at x = 3 is 10 + 3 = 13, and the offset of 2 makes 15.
  EXPECT_FLOAT_EQ(b.y, 15.0f);
  EXPECT_EQ(b.height_offset, 2.0f);
  EXPECT_EQ(b.size, 5.0f);
  EXPECT_EQ(b.aspect, 0.25f);
}

TEST_F(Billboards, FileReadsBackAndWritesTheSameText) {
  memory_terrain ground(3, 1.0f, [](float, float) { return 10.0f; });
  current_terrain = ground.t;
  billboard_add(0, 0, 0, 1, 1, nullptr);  // a particle's: before the editable ones, never written
  first_editable_billboard = billboard_table.count;
  billboard_add(5, 0, 5, 1, 1, nullptr);  // placed without a picture: not written
  // Three good lines follow the two records already in the table, so they take indices 2 to 4. The
  // fourth line has only two coordinates, and the good line after it is not reached.
  write("test/billboards",
        "[ 1 2 3 ] 4 0.5 @test/sign.ppm\n"
        "[1.5 2 3.25] 6 1 #ff8000#@test/sign.ppm\n"
        "[ 7 0 8 ] 2 2 @test/missing.png\n"
        "[ 9 9 ] 1 1 @test/sign.ppm\n"
        "[ 10 0 10 ] 1 1 @test/sign.ppm\n");
  read_file("@test/billboards");
  ASSERT_EQ(billboard_table.count, 5);  // the short line ends the list
  const billboard& first = array_get<billboard>(&billboard_table, 2);
  EXPECT_FLOAT_EQ(first.y, 12.0f);
  EXPECT_NE(first.texture, 0u);
  // A picture that fails to load leaves the texture at 0, but the record and its name stay, so
  // saving does not lose the line.
  EXPECT_EQ(array_get<billboard>(&billboard_table, 4).texture, 0u);

  ASSERT_EQ(billboards_save(), 1);
  const std::string expected =
      "[1.000000 2.000000 3.000000] 4.000000 0.500000 @test/sign.ppm\n"
      "[1.500000 2.000000 3.250000] 6.000000 1.000000 #ff8000#@test/sign.ppm\n"
      "[7.000000 0.000000 8.000000] 2.000000 2.000000 @test/missing.png\n";
  EXPECT_EQ(written("test/billboards"), expected);

  // Read on higher ground, the offsets stand; written again, the text is the same.
  take_back("test/billboards");
  // The file holds offsets, not world heights: 20 + 2 gives 22 for the first record.
  memory_terrain higher(3, 1.0f, [](float, float) { return 20.0f; });
  current_terrain = higher.t;
  // Starting over also has to put first_editable_billboard back to 0. Were it still 1, the save
  // below would leave out the first line.
  billboards_free();
  billboards_create();
  read_file("@test/billboards");
  ASSERT_EQ(billboard_table.count, 3);
  EXPECT_FLOAT_EQ(array_get<billboard>(&billboard_table, 0).y, 22.0f);
  ASSERT_EQ(billboards_save(), 1);
  EXPECT_EQ(written("test/billboards"), expected);
}

TEST_F(Billboards, SaveThatCannotCreateTheFileSaysSo) {
  current_track_dir = "blocked";
  // A plain file has the name the folder needs, so nothing can be created beneath it.
  put_file(user + "blocked", "a file where the track folder would be");
  write("blocked", "and one in the data folder");
  message_watch watch;
  EXPECT_EQ(billboards_save(), 0);
  EXPECT_TRUE(watch.saw("Can't open 'billboards'"));
}

}  // namespace
