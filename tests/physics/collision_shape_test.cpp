// Collision shapes: reading ".shp" files, the cache, private copies and refused files.
#include <cmath>
#include <filesystem>

#include <cstring>
#include <fstream>
#include <string>

#include "base/message_line.h"
#include "fuzz/shape_file_harness.h"
#include "physics/collision_shape.h"
#include "support/message_watch.h"
#include "support/scratch_data.h"

namespace {

// A fresh data folder and an empty message ring for each test.
class ShapeTest : public ::testing::Test {
 protected:
  std::string root, data;
  void SetUp() override {
    scratch_data_enter(&root, &data);
    // All refused cases use the name bad.shp and so look for the same message text; one left in
    // the ring could be counted again.
    std::memset(&console_ring, 0, sizeof console_ring);
  }
  void TearDown() override { scratch_data_leave(root); }
  // Writes a data file; name is the "@" name without its "@".
  void put(const std::string& name, const std::string& bytes) const {
    // The name is appended to data with no separator added. The temporary stream closes at the end
    // of the statement, so the bytes are written out before a later shape_load opens the file.
    std::ofstream(data + name, std::ios::binary) << bytes;
  }
};

TEST_F(ShapeTest, ReadsSpheresAndBoundingRadius) {
  // The count comes first, then seven numbers a sphere: centre x, y, z, radius, friction, spring,
  // damper. The second sphere is split over three lines, so a line break must separate numbers
  // just as a space does.
  put("two.shp", "2\n3 4 0 1 0.5 4000 50\n  -1 0\n0 0.25 0.8 9000\n100\n# anything after the spheres\n");
  collision_shape* shape = shape_load("@two.shp");
  ASSERT_NE(shape, nullptr);
  EXPECT_STREQ(shape_name(shape), "@two.shp");
  ASSERT_EQ(shape->sphere_count, 2);
  // A null source marks the cached shape itself; a private copy points back to the shape it was
  // made from.
  EXPECT_EQ(shape->source, nullptr);
  const shape_sphere& a = shape->spheres[0];
  EXPECT_FLOAT_EQ(a.centre[0], 3);
  EXPECT_FLOAT_EQ(a.centre[1], 4);
  EXPECT_FLOAT_EQ(a.friction, 0.5f);
  EXPECT_FLOAT_EQ(a.spring, 4000);
  EXPECT_FLOAT_EQ(a.damper, 50);
  const shape_sphere& b = shape->spheres[1];
  EXPECT_FLOAT_EQ(b.centre[0], -1);
  EXPECT_FLOAT_EQ(b.radius, 0.25f);
  EXPECT_FLOAT_EQ(b.damper, 100);
  // The largest |centre| + radius wins: 5 + 1 = 6 against 1 + 0.25 = 1.25 for the second sphere.
  EXPECT_FLOAT_EQ(shape_radius(shape), 6.0f);  // |(3, 4, 0)| + 1

  // Spheres whose |centre| + radius are all negative keep the bound at 0; a count of 0 is a shape too.
  put("inside_out.shp", "1 0 0 0 -2 1 1 1");
  put("empty.shp", "0");
  collision_shape* inside_out = shape_load("@inside_out.shp");
  collision_shape* empty = shape_load("@empty.shp");
  ASSERT_NE(inside_out, nullptr);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(shape_radius(inside_out), 0.0f);
  EXPECT_EQ(empty->sphere_count, 0);
  EXPECT_EQ(shape_radius(empty), 0.0f);
  EXPECT_EQ(shape_load("@empty.shp"), empty);  // cached like any other
}

TEST_F(ShapeTest, TheCacheReadsAFileOnceAndRetriesAFailure) {
  put("once.shp", "1 0 0 0 1 1 1 1");
  collision_shape* first = shape_load("@once.shp");
  ASSERT_NE(first, nullptr);
  // With the file gone, only the cache can answer the next load, and a name differing in case
  // finds neither a cached shape nor a file.
  std::filesystem::remove(data + "once.shp");
  EXPECT_EQ(shape_load("@once.shp"), first);
  EXPECT_EQ(shape_load("@Once.shp"), nullptr);  // the name is compared exactly

  EXPECT_EQ(shape_load("@later.shp"), nullptr);
  put("later.shp", "1 0 0 0 1 1 1 1");
  // This name has already been looked up and missed, so the file index is dropped before the
  // retry. A shape from the second load means the failure itself was not cached.
  file_index_forget();
  EXPECT_NE(shape_load("@later.shp"), nullptr);
}

TEST_F(ShapeTest, PrivateCopiesAreIndependent) {
  put("copy.shp", "1 1 2 3 0.5 1 2 3");
  collision_shape* a = shape_instance("@copy.shp");
  collision_shape* b = shape_instance("@copy.shp");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  collision_shape* cached = shape_load("@copy.shp");
  EXPECT_EQ(a->source, cached);
  EXPECT_EQ(b->source, cached);
  EXPECT_NE(a->spheres, cached->spheres);
  EXPECT_STREQ(shape_name(a), "@copy.shp");
  // This compares addresses where the line above compares text: the copy holds its own characters.
  EXPECT_NE(shape_name(a), shape_name(cached));
  a->spheres[0].centre[0] = 99;
  EXPECT_FLOAT_EQ(b->spheres[0].centre[0], 1);
  EXPECT_FLOAT_EQ(cached->spheres[0].centre[0], 1);
  // The caller owns each copy and releases it with one free, spheres and name included. The cached
  // shape is not freed, because the cache hands out that same pointer again.
  std::free(a);
  std::free(b);
  EXPECT_EQ(shape_instance("@no_such.shp"), nullptr);
}

// The label becomes part of the test's name, so it must be unique and made of letters, digits and
// underscores.
struct refused_case {
  const char* label;
  const char* text;
  bool message;  // refused with "Error reading ..." rather than silently
};

class RefusedShapeTest : public ShapeTest, public ::testing::WithParamInterface<refused_case> {};

TEST_P(RefusedShapeTest, GivesNull) {
  put("bad.shp", GetParam().text);
  EXPECT_EQ(shape_load("@bad.shp"), nullptr);
  EXPECT_EQ(messages_containing("Error reading '@bad.shp'"), GetParam().message ? 1 : 0);
}

// Empty text or a word where a number belongs is refused silently; numbers that are out of range
// or too few give the message. For example, a count of 2 needs 14 numbers and short_last_sphere
// has 13.
INSTANTIATE_TEST_SUITE_P(
    files, RefusedShapeTest,
    ::testing::Values(refused_case{"empty", "", false}, refused_case{"count_not_a_number", "two 1 1 1 1 1 1 1", false},
                      refused_case{"negative_count", "-1 0 0 0 1 1 1 1", true},
                      refused_case{"count_larger_than_the_file", "2147483647 0 0 0 1 1 1 1", true},
                      refused_case{"short_last_sphere", "2 0 0 0 1 1 1 1\n0 0 0 1 1 1", true},
                      refused_case{"sphere_value_not_a_number", "1 0 0 0 1 x 1 1", false},
                      refused_case{"radius_overflows_to_infinity", "1 0 0 0 1e999 1 1 1", true},
                      refused_case{"radius_larger_than_any_track", "1 0 0 0 50000 1 1 1", true},
                      refused_case{"centre_far_away", "1 0 1e30 0 1 1 1 1", true},
                      refused_case{"spring_infinite", "1 0 0 0 1 1 1e999 1", true}),
    [](const ::testing::TestParamInfo<refused_case>& param_info) { return std::string(param_info.param.label); });

TEST_F(ShapeTest, EveryFuzzSeedRunsThroughTheReader) {
  std::filesystem::path dir = std::filesystem::path(TARVEX_SOURCE_DIR) / "fuzz" / "corpus" / "shape_file";
  int seeds = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::string bytes = read_whole_file(entry.path().string());
    EXPECT_EQ(fuzz_shape_file(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 0) << entry.path();
    ++seeds;
  }
  // An empty folder would otherwise pass without running anything.
  EXPECT_GT(seeds, 0);
}

}  // namespace
