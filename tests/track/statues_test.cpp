// Statues: the orientation rule, far-sized statues, the "statues" file, shapes and the normal-map search.
#include <gtest/gtest.h>

#include <cmath>

#include "base/stream.h"
#include "graphics/shader_programs.h"
#include "graphics/texture_cache.h"
#include "physics/collision_shape.h"
#include "track/statues.h"
#include "track_test_fixture.h"

namespace {

// One test calls terrain_aligned_frame directly; the others fill the shared statue_table through
// statue_add or statues_read and look at the heights, models, textures and shapes found. The
// heading does more than turn a statue, since some values outside the usual angles select an
// upright or a far-sized one. Heights and map lookups depend on the globals current_terrain and
// shaders_in_use, so tests set these before adding statues. Saving writes the table back as text
// from first_editable_statue on.
const char* const TRIANGLE_QM = "3 1\n0 0 0 0 1 0 0 0\n1 0 0 0 1 0 1 0\n0 0 1 0 1 0 0 1\n0 1 2\n";

class Statues : public track_test {
 protected:
  void SetUp() override {
    track_test::SetUp();
    statues_create();
  }
  void TearDown() override {
    // Restored here because the map test switches it on, and a failed check must not leave it on
    // for later tests.
    shaders_in_use = 0;
    track_test::TearDown();
  }
  void read_file(const char* name) {
    stream* s = file_open(name, "rb");
    ASSERT_NE(s, nullptr) << name;
    statues_read(s);
    file_close(s);
  }
  static const statue& at(int32_t i) { return array_get<statue>(&statue_table, i); }
};

// Column c of a row-major frame.
std::array<float, 3> column(const float f[9], int c) { return {f[c], f[3 + c], f[6 + c]}; }

// Sines and normalised vectors carry float rounding, so components are compared within a small
// tolerance and named when they differ.
void expect_near(const std::array<float, 3>& got, const std::array<float, 3>& want, const char* what) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], 1e-6f) << what << " component " << i;
}

TEST_F(Statues, FrameTurnsByHeadingAndTiltsToTheGround) {
  memory_terrain slope(3, 1.0f, [](float x, float) { return x; });  // rises 1 per unit of x
  current_terrain = slope.t;
  float f[9];
  // The ground rises 1 for each unit of x, so its normal is (-1, 1, 0) divided by the square root
  // of 2, which gives the components -r and r.
  const float h = 0.7f, r = 1.0f / std::sqrt(2.0f);

  current_terrain = nullptr;  // no terrain: level
  terrain_aligned_frame(f, 3, 3, h);
  expect_near(column(f, 0), {std::cos(h), 0, -std::sin(h)}, "level x");
  expect_near(column(f, 1), {0, 1, 0}, "level y");
  expect_near(column(f, 2), {std::sin(h), 0, std::cos(h)}, "level z");

  current_terrain = slope.t;
  terrain_aligned_frame(f, 3, 3, 0.0f);
  expect_near(column(f, 1), {-r, r, 0}, "slope up");
  expect_near(column(f, 0), {r, r, 0}, "slope x follows the ground");
  expect_near(column(f, 2), {0, 0, 1}, "slope z");

  // -2 pi is about -6.28, so -7 lies below it: the slope is ignored, yet the sine and cosine of -7
  // still turn the statue.
  terrain_aligned_frame(f, 3, 3, -7.0f);  // from -2 pi down: upright, still turned
  expect_near(column(f, 1), {0, 1, 0}, "upright y");
  expect_near(column(f, 0), {std::cos(-7.0f), 0, -std::sin(-7.0f)}, "upright x");

  terrain_aligned_frame(f, 3, 3, 4.0f);
  // A heading of 4 marks a far-sized statue, whose frame starts as the identity even on a slope.
  // Indices 0, 4 and 8 are the diagonal.
  for (int i = 0; i < 9; ++i) EXPECT_EQ(f[i], i % 4 == 0 ? 1.0f : 0.0f);
}

TEST_F(Statues, FileKeepsEveryNameAndWritesTheSameText) {
  memory_terrain ground(3, 1.0f, [](float, float) { return 5.0f; });
  current_terrain = ground.t;
  write("test/rock.qm", TRIANGLE_QM);
  write("test/rock.ppm", solid_ppm(4, 4, 90, 90, 90));
  write("test/rock.shp", shape_text({{0, 1, 0, 1}}));
  statue_add(0, 0, 0, 0, "@test/rock.qm", nullptr, nullptr);  // a start gate's: never written
  first_editable_statue = statue_table.count;
  // The fourth line has two coordinates and ends the list, so three statues join the one already
  // there. The word null stands for a file that is not named.
  write("test/statues",
        "[ 1 0 2 ] 0.5 @test/rock.qm @test/rock.ppm @test/rock.shp\n"
        "[3 1 4] 4 null null @test/rock.shp\n"
        "[ 5 0 6 ] -7 @test/gone.qm @test/gone.ppm @test/gone.shp\n"
        "[ 7 8 ] 1 a b c\n"
        "[ 9 0 9 ] 0 @test/rock.qm null null\n");
  message_watch watch;
  read_file("@test/statues");
  ASSERT_EQ(statue_table.count, 4);
  EXPECT_TRUE(watch.saw("Warning: missing shape file @test/gone.shp"));

  const statue& rock = at(1);
  EXPECT_NE(rock.model, nullptr);
  EXPECT_NE(rock.texture, 0u);
  ASSERT_NE(rock.shape, nullptr);
  EXPECT_STREQ(shape_name(rock.shape), "@test/rock.shp");
  EXPECT_EQ(rock.y, 5.0f);
  EXPECT_EQ(rock.far_size, 0.0f);
  EXPECT_EQ(rock.contact_tick, 0);

  const statue& invisible = at(2);  // no model, but it still collides
  EXPECT_EQ(invisible.model, nullptr);
  EXPECT_EQ(invisible.texture, 0u);
  EXPECT_NE(invisible.shape, nullptr);
  EXPECT_EQ(invisible.far_size, 16.0f);
  // Ground at 5 plus the offset of 1.
  EXPECT_EQ(invisible.y, 6.0f);

  const statue& gone = at(3);
  EXPECT_EQ(gone.model, nullptr);
  EXPECT_EQ(gone.shape, nullptr);
  // The name is kept although the file is missing, so the save below can write the line back
  // whole.
  EXPECT_STREQ(gone.texture_name, "@test/gone.ppm");

  // Numbers come out with six decimals, and the heading is written as it was read: -7 is not
  // brought into the range of a full turn, which would lose its meaning.
  const std::string expected =
      "[1.000000 0.000000 2.000000] 0.500000 @test/rock.qm @test/rock.ppm @test/rock.shp\n"
      "[3.000000 1.000000 4.000000] 4.000000 null null @test/rock.shp\n"
      "[5.000000 0.000000 6.000000] -7.000000 @test/gone.qm @test/gone.ppm @test/gone.shp\n";
  ASSERT_EQ(statues_save(), 1);
  EXPECT_EQ(written("test/statues"), expected);
  take_back("test/statues");
  // The start gate's statue goes too, so the second read gives 3 statues, not 4. All three lines
  // are written again only if first_editable_statue is back at 0.
  statues_free();
  statues_create();
  read_file("@test/statues");
  ASSERT_EQ(statue_table.count, 3);
  ASSERT_EQ(statues_save(), 1);
  EXPECT_EQ(written("test/statues"), expected);
}

TEST_F(Statues, ReseatFollowsTheGround) {
  memory_terrain ground(3, 1.0f, [](float, float) { return 2.0f; });
  current_terrain = ground.t;
  int32_t i = statue_add(4, 1.5f, 4, 0.0f, nullptr, nullptr, nullptr);
  EXPECT_EQ(at(i).y, 3.5f);
  // The flat ground is raised from 2 to 7 in place. A statue keeps its old y until statue_reseat
  // is called, which then gives 7 + 1.5 = 8.5.
  for (int64_t k = 0; k < int64_t(ground.t->grid_side) * ground.t->grid_side; ++k) ground.t->heights[k] = 7.0f;
  statue& s = array_get<statue>(&statue_table, i);
  s.x = 5;
  statue_reseat(&s);
  EXPECT_EQ(s.y, 8.5f);
}

TEST_F(Statues, MapsAreSearchedOnThePictureThenTheModel) {
  // Maps are looked up while a statue is being added, so this has to be set before the first
  // statue_add.
  shaders_in_use = 1;
  struct map_case {
    const char* stem;                 // each case uses its own names: the texture cache keeps what it loaded
    const char* picture;              // the statue's texture name after "@test/" + stem
    std::vector<std::string> files;   // endings present after "@test/" + stem
    const char* normal;               // the map taken, after "@test/" + stem; empty for none
  };
  // In case b the picture "b-repeat.ppm" asks for "b_norm-repeat.ppm", which is absent, and then
  // the model "b.qm" leads to "b_norm.ppm". In case a both files exist and the one from the
  // picture wins.
  const map_case cases[] = {
      {"a", "-repeat.ppm", {"_norm-repeat.ppm", "_norm.ppm"}, "_norm-repeat.ppm"},
      {"b", "-repeat.ppm", {"_norm.ppm"}, "_norm.ppm"},        // the model's name is tried next
      {"c", ".ppm", {"_norm.ppm"}, "_norm.ppm"},
      {"d", "pic", {"_norm.ppm"}, ""},                          // no "." in the picture: no map, model untried
      {"e", "-repeat.ppm", {}, ""},
  };
  for (const map_case& c : cases) {
    std::string base = std::string("test/") + c.stem;
    write(base + ".qm", TRIANGLE_QM);
    write(base + c.picture, solid_ppm(4, 4, 50, 50, 50));
    for (const std::string& ending : c.files) write(base + ending, solid_ppm(4, 4, 128, 128, 255));
    int32_t i = statue_add(0, 0, 0, 0, ("@" + base + ".qm").c_str(), ("@" + base + c.picture).c_str(), nullptr);
    const char* name = texture_name(at(i).normal_map);
    // A statue without a map has texture 0, for which texture_name gives null, so null is turned
    // into an empty string before comparing.
    EXPECT_EQ(name ? std::string(name) : std::string(), *c.normal ? "@" + base + c.normal : "") << c.stem;
    EXPECT_EQ(at(i).specular_map, 0u) << c.stem;
  }
  // Without the programs nothing is looked up.
  shaders_in_use = 0;
  // These are the files of case a, which did find a map, so the switch is the only thing that
  // differs.
  int32_t plain = statue_add(0, 0, 0, 0, "@test/a.qm", "@test/a-repeat.ppm", nullptr);
  EXPECT_EQ(at(plain).normal_map, 0u);
}

}  // namespace
