// The "cameras" file: cameras with the field-of-view and gate lines before them.
#include <gtest/gtest.h>

#include "base/array.h"
#include "terrain/terrain.h"
#include "track/trackside_cameras.h"
#include "track_test_fixture.h"

namespace {

// Each test writes a camera file, loads it over a ground whose height equals x, and then checks
// the global camera list and gate table.
class TracksideCameras : public track_test {
 protected:
  memory_terrain ground{3, 1.0f, [](float x, float) { return x; }};
  void SetUp() override {
    track_test::SetUp();
    // A camera's height is counted from the ground below it, so the terrain must be current before
    // load runs.
    current_terrain = ground.t;
  }
  void TearDown() override {
    // The list is a global that outlives the fixture, so it is emptied here.
    array_free(&trackside_camera_list);
    track_test::TearDown();
  }
  void load(const std::string& text) {
    write("test/cameras", text);
    trackside_cameras_load("@test/cameras");
  }
  static const trackside_camera& camera(int32_t i) { return array_get<trackside_camera>(&trackside_camera_list, i); }
};

// A gate line stores the index the next camera will get: gate 7 follows two cameras, so it maps to
// 2.
TEST_F(TracksideCameras, LinesBeforeACameraDescribeIt) {
  load("gate 3 4\n"
       "fov 40\n"
       "addcamera 5 2 6\n"
       "addcamera 1 0 1\n"
       "  gate 7 300 8\n"
       "autofovsize -12\n"
       "fov -50\n"
       "addcamera 2 1 3\n"
       "gate\t9 word 10\n"
       "gates 11\n"
       "addcamera 4 4\n"
       "something else\n"
       "gate 12\n");
  ASSERT_EQ(trackside_camera_list.count, 3);  // the two-number line adds nothing
  EXPECT_EQ(camera(0).fov, 40.0f);
  EXPECT_EQ(camera(0).x, 5.0f);
  EXPECT_FLOAT_EQ(camera(0).y, 7.0f);  // ground 5 plus 2
  EXPECT_EQ(camera(0).z, 6.0f);
  EXPECT_EQ(camera(0).autofov_size, 0.0f);
  EXPECT_EQ(camera(0).yaw, 0.0f);
  // The 40 went to the first camera alone; without a fov line of its own this one gets 90.
  EXPECT_EQ(camera(1).fov, 90.0f);
  // The sign of -50 is dropped, as is that of -12 below.
  EXPECT_EQ(camera(2).fov, 50.0f);
  EXPECT_EQ(camera(2).autofov_size, 12.0f);
  EXPECT_EQ(trackside_camera_of_gate[3], 0);
  EXPECT_EQ(trackside_camera_of_gate[4], 0);
  EXPECT_EQ(trackside_camera_of_gate[7], 2);
  EXPECT_EQ(trackside_camera_of_gate[8], -1);  // 300 ended its line
  EXPECT_EQ(trackside_camera_of_gate[9], 3);   // after the last camera: names none
  EXPECT_EQ(trackside_camera_of_gate[10], -1);
  EXPECT_EQ(trackside_camera_of_gate[11], -1);
  EXPECT_EQ(trackside_camera_of_gate[12], 3);
  // Gates 3, 4, 7, 9 and 12 make the five; a stray write to another entry would raise the count.
  int mapped = 0;
  for (int32_t g : trackside_camera_of_gate) mapped += g != -1;
  EXPECT_EQ(mapped, 5);
}

// "autofovsize 5" and 1010 spaces make 1023 characters, so "addcamera 9 9 9" is dropped while the
// 5 still reaches the next camera.
TEST_F(TracksideCameras, TheTailOfAnOverlongLineIsNoLineOfItsOwn) {
  // The first line fills the line length exactly; the second runs past it into what looks like a camera line.
  load("fov 30" + std::string(1023 - 6, ' ') + "\naddcamera 1 0 1\n" + "autofovsize 5" + std::string(1023 - 13, ' ') +
       "addcamera 9 9 9\naddcamera 2 0 2\n");
  ASSERT_EQ(trackside_camera_list.count, 2);
  EXPECT_EQ(camera(0).fov, 30.0f);
  EXPECT_EQ(camera(1).x, 2.0f);
  EXPECT_EQ(camera(1).autofov_size, 5.0f);
}

TEST_F(TracksideCameras, ATrackWithoutCamerasHasNone) {
  load("addcamera 1 1 1\ngate 1\n");
  ASSERT_EQ(trackside_camera_list.count, 1);
  // This test never writes that file, yet loading it must clear both the camera and the mapping of
  // gate 1.
  trackside_cameras_load("@test/no_cameras");
  EXPECT_EQ(trackside_camera_list.count, 0);
  for (int32_t g : trackside_camera_of_gate) EXPECT_EQ(g, -1);
}

}  // namespace
