// The camera rules as numbers: keyframe flights, trackside aiming, the averaged ground height, the chase camera's
// direction and height, the orbit's steering, the digit keys and the section cameras.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "base/math_constants.h"
#include "race/race_services.h"
#include "scene/cameras.h"
#include "scene/scene_projection.h"
#include "scene/scene_services.h"
#include "terrain/terrain.h"
#include "track/timing_gates.h"
#include "track/trackside_cameras.h"

namespace {

// Fixes height 10, z 0 and pitch 0, so a test varies just x, field of view, tick and yaw. Yaw is
// turned into a quaternion by camera_keyframe_from_yaw_pitch, which makes these keys go through
// the same conversion as the replay test below.
camera_keyframe key(float x, float fov, int32_t tick, float yaw) {
  const float p[3] = {x, 10, 0};
  return camera_keyframe_from_yaw_pitch(p, yaw, 0, fov, tick);
}

TEST(CameraKeyframes, BeforeBetweenAndAfterTheKeys) {
  // Between keys the share is (tick - 100) / 100: tick 150 gives x 5 and fov 70, tick 199 gives
  // 0.99 of the way, so x 9.9 and fov 60 + 0.99 * 20 = 79.8. Before the first key and from the
  // last one on, the end key's pose holds.
  const camera_keyframe keys[2] = {key(0, 60, 100, 0), key(10, 80, 200, PI_F / 2)};
  struct {
    int32_t tick;
    float x, fov, yaw;
  } cases[] = {{0, 0, 60, 0}, {100, 0, 60, 0}, {150, 5, 70, PI_F / 4}, {199, 9.9f, 79.8f, PI_F / 2 * 0.99f},
               {200, 10, 80, PI_F / 2}, {5000, 10, 80, PI_F / 2}};
  for (const auto& c : cases) {
    float position[3], rotation[9], fov;
    // Has to be an ASSERT: the outputs start uninitialised, so the checks below mean something
    // only once the call reports that it wrote a pose.
    ASSERT_EQ(camera_keyframe_pose(keys, 2, c.tick, position, rotation, &fov), 1);
    EXPECT_NEAR(position[0], c.x, 1e-4f) << c.tick;
    EXPECT_NEAR(fov, c.fov, 1e-4f) << c.tick;
    // The forward (minus the back column) points along (sin yaw, 0, cos yaw).
    EXPECT_NEAR(std::atan2(-rotation[2], -rotation[8]), c.yaw, 2e-3f) << c.tick;
  }
  float position[3], rotation[9], fov;
  EXPECT_EQ(camera_keyframe_pose(keys, 0, 0, position, rotation, &fov), 0);
}

TEST(CameraKeyframes, AKeyFromYawAndPitchReplaysThatRotation) {
  for (float yaw : {0.0f, 1.0f, -2.5f, PI_F}) {
    for (float pitch : {0.0f, 0.4f, -1.2f}) {
      const float p[3] = {1, 2, 3};
      // A single key asked for at its own tick keeps blending out of it, so any difference comes
      // from the trip from angles to quaternion to matrix.
      camera_keyframe k = camera_keyframe_from_yaw_pitch(p, yaw, pitch, 70, 0);
      float expected[9], rotation[9], position[3], fov;
      // Pitch comes before yaw here, the reverse of camera_keyframe_from_yaw_pitch above; swapped
      // arguments would still compile.
      rotation_from_yaw_pitch(expected, pitch, yaw);
      camera_keyframe_pose(&k, 1, 0, position, rotation, &fov);
      for (int i = 0; i < 9; ++i) EXPECT_NEAR(rotation[i], expected[i], 1e-5f) << yaw << " " << pitch << " " << i;
    }
  }
}

TEST(CameraKeyframes, OppositeQuaternionsTakeTheShortWay) {
  camera_keyframe a = key(0, 60, 0, 0.2f), b = key(0, 60, 100, 0.4f);
  for (float& q : b.quaternion) q = -q;  // the same rotation written the other way round
  const camera_keyframe keys[2] = {a, b};
  float position[3], rotation[9], fov;
  // Tick 50 is halfway, so the yaw must be (0.2 + 0.4) / 2 = 0.3. Blending the quaternions without
  // first matching their signs would mix two nearly opposite vectors and miss that angle.
  camera_keyframe_pose(keys, 2, 50, position, rotation, &fov);
  EXPECT_NEAR(std::atan2(-rotation[2], -rotation[8]), 0.3f, 2e-3f);
}

// Turns automatic following on for each test and off again afterwards, because trackside_follow is
// a global other tests see too. The zeroed channels mean no steering, and still serves both as a
// resting velocity and as a point at the origin.
struct AimFixture : ::testing::Test {
  float channels[9] = {};
  float still[3] = {0, 0, 0};
  void SetUp() override { trackside_follow = 1; }
  void TearDown() override { trackside_follow = 0; }
};

TEST_F(AimFixture, ManualRatesTurnByTheControlsWithinTheirLimit) {
  // Undoes what SetUp chose: the channels steer only in manual mode, and the target passed below
  // is then no more than a placeholder.
  trackside_follow = 0;
  trackside_camera c = {0, 0, 0, 0, 0, 0, 0, 90, 0};
  channels[0] = 1, channels[4] = -1;
  camera_aim_trackside(&c, channels, still, still, 0);
  EXPECT_NEAR(c.yaw_rate, PI_F / 128, 1e-6f);  // one tick of acceleration
  EXPECT_NEAR(c.pitch_rate, -PI_F / 128, 1e-6f);
  // At pi/128 gained per call the yaw limit of 3 pi/8 takes 48 calls and the pitch limit of pi/4
  // takes 32, so 256 more calls are well past both.
  for (int i = 0; i < 256; ++i) camera_aim_trackside(&c, channels, still, still, 0);
  EXPECT_NEAR(c.yaw_rate, 3 * PI_F / 8, 1e-5f);
  EXPECT_NEAR(c.pitch_rate, -PI_F / 4, 1e-5f);
  // At 128 ticks a second this is about 15.6 s, in which the yaw turns nearly three times round
  // and must wrap. The pitch reaches its stop early and is held there, which is why it can be
  // compared exactly.
  for (int i = 0; i < 2000; ++i) camera_aim_trackside(&c, channels, still, still, 0);
  EXPECT_EQ(c.pitch, -PI_F / 2) << "the pitch stops at straight down";
  EXPECT_GT(c.yaw, -PI_F);
  EXPECT_LE(c.yaw, PI_F) << "the yaw wraps";
}

TEST_F(AimFixture, SnapJumpsOntoTheTargetAndZoomsAtOnce) {
  // Starts at yaw 2, pitch 1 and fov 90, all wrong for the target, so values that are right after
  // one call can only come from the snap. The last field, 5, is the size that the field of view is
  // fitted to.
  trackside_camera c = {0, 0, 0, 2, 1, 0, 0, 90, 5};
  const float target[3] = {100, 100, 0};
  camera_aim_trackside(&c, channels, target, still, 1);
  EXPECT_NEAR(c.yaw, PI_F / 2, 1e-5f);
  EXPECT_NEAR(c.pitch, PI_F / 4, 1e-5f);
  // The target is 100 * sqrt(2) = 141.4 away. The arc tangent is half the view angle, and * 360 /
  // pi both doubles it and turns it into degrees: about 4.05.
  EXPECT_NEAR(c.fov, std::atan2(5.0f, 100 * std::sqrt(2.0f)) * 360 / PI_F, 1e-4f);
}

TEST_F(AimFixture, ATargetStraightBehindTurnsAtTheCappedRate) {
  trackside_camera c = {0, 0, 0, 0, 0, 0, 0, 90, 0};
  const float target[3] = {0, 0, -50};
  for (int i = 0; i < 128; ++i) camera_aim_trackside(&c, channels, target, still, 0);
  // The raw error is half a turn, pi, which may count as either direction, so the test looks at
  // the size of the rate and not its sign.
  EXPECT_LE(std::fabs(c.yaw_rate), PI_F / 2 + 1e-5f) << "the error term is capped at pi/2";
  EXPECT_GT(std::fabs(c.yaw_rate), 1.0f);
}

TEST_F(AimFixture, TheLeadCountsOnlyWhenItTurnsTheWayTheErrorDoes) {
  const float target[3] = {0, 0, 100};
  const float leftward[3] = {-50, 0, 0}, rightward[3] = {50, 0, 0};
  // Camera aimed left of the target (yaw error positive): a target running right adds to the turn, one running
  // left (against the error) does not.
  trackside_camera a = {0, 0, 0, -0.1f, 0, 0, 0, 90, 0}, b = a;
  for (int i = 0; i < 200; ++i) {
    camera_aim_trackside(&a, channels, target, rightward, 0);
    camera_aim_trackside(&b, channels, target, leftward, 0);
  }
  trackside_camera plain = {0, 0, 0, -0.1f, 0, 0, 0, 90, 0};
  camera_aim_trackside(&plain, channels, target, still, 0);
  trackside_camera one_a = {0, 0, 0, -0.1f, 0, 0, 0, 90, 0}, one_b = one_a;
  // Position and target are the same on every call and only the velocity passed in differs, so any
  // gap between the two rates comes from the lead alone.
  for (int i = 0; i < 40; ++i) {
    camera_aim_trackside(&one_a, channels, target, rightward, 0);
    camera_aim_trackside(&one_b, channels, target, leftward, 0);
  }
  EXPECT_GT(one_a.yaw_rate, one_b.yaw_rate);
  trackside_camera ref = {0, 0, 0, -0.1f, 0, 0, 0, 90, 0};
  // The same 40 calls with a target at rest give the rate without any lead, the yardstick for the
  // leftward runner.
  for (int i = 0; i < 40; ++i) camera_aim_trackside(&ref, channels, target, still, 0);
  EXPECT_NEAR(one_b.yaw_rate, ref.yaw_rate, 1e-6f) << "a lead against the error counts as 0";
}

TEST_F(AimFixture, AutoFieldOfViewSettlesOnTheSize) {
  trackside_camera c = {0, 0, 0, 0, 0, 0, 0, 90, 5};
  const float target[3] = {0, 0, 100};
  // Ten seconds of ticks, with no snap, let the zoom travel from 90 degrees down to about 5.72.
  // The tight tolerance below shows that it ends on the value and does not swing around it.
  for (int i = 0; i < 128 * 10; ++i) camera_aim_trackside(&c, channels, target, still, 0);
  EXPECT_NEAR(c.fov, 5.72f, 0.01f);
  EXPECT_NEAR(c.fov, std::atan2(5.0f, 100.0f) * 360 / PI_F, 1e-4f) << "stops on it";
}

// A 5 x 5 grid of cell 2 ft with heights of x index * 1 + z index * 10 and one raised vertex.
struct small_terrain {
  // Owns the samples that t.heights points into. The object must outlive each use of t and must
  // not be copied, since the copy's t would still point at the first object's storage.
  std::vector<float> heights;
  terrain_record t{};
  small_terrain() {
    heights.resize(25);
    for (int z = 0; z < 5; ++z)
      for (int x = 0; x < 5; ++x) heights[z * 5 + x] = float(x + 10 * z);
    // Taken after the resize, which may move the storage.
    t.heights = heights.data();
    t.grid_side = 5;
    t.cell_size = 2;
    // Five vertices a side make four cells of 2 ft, hence 8.
    t.terrain_size = 8;
  }
};

TEST(TerrainHeightAverage, DiscWeightsAndEdges) {
  small_terrain s;
  // Position (4, 4) is vertex (2, 2), height 2 + 10 * 2 = 22. At x 3 the point lies midway between
  // heights 21 and 22, giving 21.5. Past the +x edge column 4 is used, so 4 + 20 = 24.
  struct {
    float x, z, r, expected;
  } cases[] = {
      {4, 4, 0, 22},          // radius 0 on a vertex: only that point has weight 1 (the ring is a cell wide)
      {4, 4, 1, 22},          // the neighbours at 2 ft lie on the ring's edge: weight 0
      {4, 4, 3, 22},          // a symmetric disc on a plane gives the centre height
      {3, 4, 0.5f, 21.5f},    // between x 1 and 2 the ring weighs both alike
      {-100, -100, 2, 0},     // far outside: the clamped corner height
      {1000, 4, 3, 24},       // beyond the +x edge: the edge column's heights, averaged along z
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(terrain_height_avg(&s.t, c.x, c.z, c.r), c.expected, 1e-4f) << c.x << " " << c.z << " " << c.r;
  }
  EXPECT_EQ(terrain_height_avg(nullptr, 0, 0, 10), 0.0f);
}

TEST(ChaseCamera, BlendsFromHeadingToTravelBetween10And30) {
  const float forward[3] = {0, 0, -1};
  // The travel's share is (speed - 10) / 20, held between 0 and 1. At 20 it is 0.5, giving 20 *
  // 0.5 = 10 along x and -0.5 along z. The velocity enters at full length while the heading is a
  // unit vector, so the result is not normalised. With rigid set the heading is used at any speed.
  struct {
    float speed;
    int rigid;
    float x, z;  // the direction for a bike sliding along +x while it faces -z
  } cases[] = {{0, 0, 0, -1},  {10, 0, 0, -1},  {20, 0, 10, -0.5f}, {29.9f, 0, 29.75f, -0.005f},
               {30, 0, 30, 0}, {60, 0, 60, 0},  {60, 1, 0, -1}};
  for (const auto& c : cases) {
    const float velocity[3] = {c.speed, 5, 0};  // the vertical part never counts
    float d[3];
    chase_direction(forward, velocity, c.rigid, d);
    EXPECT_NEAR(d[0], c.x, 1e-3f) << c.speed << " " << c.rigid;
    EXPECT_EQ(d[1], 0.0f);
    EXPECT_NEAR(d[2], c.z, 1e-3f) << c.speed << " " << c.rigid;
  }
}

TEST(ChaseCamera, StaysFiveAboveTheAveragedGround) {
  small_terrain s;
  const float target[3] = {4, 0, 4}, back[3] = {1, 0, 0};
  float eye[3];
  // The eye goes 2 along back from the target, to x 4 + 2 = 6. Its height is the larger of target
  // height plus 3 and the ground averaged over radius 10 plus 5; here the ground wins.
  chase_eye(target, back, 3, 2, &s.t, eye);  // target height 3 is under the ground of about 24 there
  EXPECT_NEAR(eye[0], 6, 1e-6f);
  EXPECT_NEAR(eye[2], 4, 1e-6f);
  EXPECT_NEAR(eye[1], terrain_height_avg(&s.t, 6, 4, 10) + 5, 1e-5f);
  const float high[3] = {4, 100, 4};
  // The highest vertex is 4 + 40 = 44, so the ground rule asks for 49 at most and 100 + 5 wins.
  chase_eye(high, back, 5, 2, &s.t, eye);
  EXPECT_EQ(eye[1], 105.0f) << "above the ground the height setting holds";
}

TEST(ChaseCamera, LookRotationKeepsThePreviousWhenDegenerate) {
  const float eye[3] = {0, 5, 10}, target[3] = {0, 5, 0};
  float r[9] = {};
  camera_look_rotation(eye, target, r);
  EXPECT_NEAR(r[8], 1, 1e-6f) << "back points at the eye";
  EXPECT_NEAR(r[4], 1, 1e-6f) << "up is the world's";
  float kept[9];
  for (int i = 0; i < 9; ++i) kept[i] = r[i];
  const float above[3] = {0, 50, 0};
  camera_look_rotation(above, target, r);  // straight above: no right axis
  // Eye and target coincide, so the back vector has no length and normalising it would divide by
  // zero. The matrix has to stay as it was, hence the exact comparison.
  camera_look_rotation(target, target, r);
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(r[i], kept[i]);
    EXPECT_FALSE(std::isnan(r[i]));
  }
}

TEST(OrbitCamera, SteeringDistanceAndHeight) {
  // The fields are angle, height and distance, in that order.
  orbit_camera = {0, 5, 10};
  float ch[9] = {};
  ch[0] = 1;
  for (int i = 0; i < 512; ++i) orbit_camera_control(ch);
  // Rounding over 512 additions may end just on either side of the wrap, so only the size of the
  // angle is compared.
  EXPECT_NEAR(std::fabs(orbit_camera.angle), PI_F, 1e-4f) << "512 ticks turn half a revolution";
  orbit_camera_control(ch);
  EXPECT_LT(orbit_camera.angle, 0.0f) << "past pi it wraps";
  ch[0] = 0, ch[1] = 1, ch[4] = -1;
  for (int i = 0; i < 2000; ++i) orbit_camera_control(ch);
  // Exact because the distance is held at its lower limit, not approached.
  EXPECT_EQ(orbit_camera.distance, 0.25f);
  EXPECT_NEAR(orbit_camera.height, 5 - 2000.0f / 128, 1e-3f) << "no limit on the height";
  ch[1] = 0, ch[2] = 1;
  // Half a second moves the eye out by 1, from 0.25 to 1.25.
  for (int i = 0; i < 64; ++i) orbit_camera_control(ch);
  EXPECT_NEAR(orbit_camera.distance, 1.25f, 1e-5f);
  // The orbit is a global, so it goes back to its starting values for later tests.
  orbit_camera = {0, 5, 10};
}

struct CameraListFixture : ::testing::Test {
  // A shallow copy made when the fixture is constructed, before SetUp swaps the list. The track's
  // storage is neither copied nor freed here.
  growable_array kept = trackside_camera_list;  // the track's list, back after the test
  void SetUp() override {
    trackside_camera_list = {nullptr, 0, 0, int32_t(sizeof(trackside_camera))};
    for (int i = 0; i < 3; ++i) {
      trackside_camera c = {float(i), 0, 0, 0, 0, 0, 0, 90, 0};
      quav_array_append(&trackside_camera_list, &c);
    }
  }
  void TearDown() override {
    // Frees the test's own array before the track's list returns; the other order would free the
    // track's storage and lose this one.
    std::free(trackside_camera_list.data);
    trackside_camera_list = kept;
    trackside_camera_index = -1;
    // The section camera test points this at an array on its own stack, which is gone by now.
    gate_sequence = nullptr;
    first_lap_steps = normal_lap_steps = 0;
  }
};

TEST_F(CameraListFixture, DigitsSelectTheCameras) {
  // Digit n picks camera n - 1, and digits past the end pick the last: with three cameras both 5
  // and 9 give index 2. Digit 0 is the free camera, -1.
  struct {
    int32_t digit, index;
  } cases[] = {{0, -1}, {1, 0}, {3, 2}, {5, 2}, {9, 2}};
  for (const auto& c : cases) {
    trackside_camera_select(c.digit);
    EXPECT_EQ(trackside_camera_index, c.index) << c.digit;
  }
  std::free(trackside_camera_list.data);
  // Also clears the data pointer, so that TearDown passes null to free and not the block released
  // just above.
  trackside_camera_list = {};
  trackside_camera_select(4);
  EXPECT_EQ(trackside_camera_index, -1) << "no cameras: the free camera";
}

TEST_F(CameraListFixture, SectionCamerasByGateStep) {
  int32_t sequence[5] = {0, 1, 2, AI_SWITCH_OFFSET + 3, 4};
  gate_sequence = sequence;
  // Entries 0 and 1 are the first lap, entries 2 to 4 repeat as the normal lap. Six gates give 2 +
  // (6 - 2) % 3 = entry 3, whose AI_SWITCH_OFFSET is taken off to leave gate 3, camera 1.
  first_lap_steps = 2, normal_lap_steps = 3;
  for (int g = 0; g < CAMERA_GATE_TABLE; ++g) trackside_camera_of_gate[g] = -1;
  trackside_camera_of_gate[1] = 0, trackside_camera_of_gate[3] = 1, trackside_camera_of_gate[4] = 2;
  struct {
    int32_t gates, camera;
  } cases[] = {{0, -1}, {1, 0}, {2, -1}, {3, 1}, {4, 2}, {5, -1}, {6, 1}, {-1, -1}};
  for (const auto& c : cases) EXPECT_EQ(section_camera(c.gates), c.camera) << c.gates;
  // A normal lap of zero steps has no remainder to take, so the count must be tested before the
  // division. The first lap still works.
  normal_lap_steps = 0;
  EXPECT_EQ(section_camera(3), -1) << "past the first lap without normal-lap steps: none looked up";
  EXPECT_EQ(section_camera(1), 0);
  // The fixture does not reset this global table, so the test empties it itself.
  for (int g = 0; g < CAMERA_GATE_TABLE; ++g) trackside_camera_of_gate[g] = -1;
}

TEST_F(CameraListFixture, FreeCameraSpeedAndGround) {
  small_terrain s;
  terrain_record* kept_terrain = current_terrain;
  current_terrain = &s.t;
  trackside_camera_index = -1;
  free_camera_position[0] = 4, free_camera_position[1] = 50, free_camera_position[2] = 4;
  free_camera.yaw = 0, free_camera.pitch = -PI_F / 2;  // straight down
  free_camera_speed = 0;
  float ch[9] = {};
  ch[1] = 1;
  for (int i = 0; i < 128; ++i) trackside_camera_control(ch);
  EXPECT_NEAR(free_camera_speed, 20, 1e-3f) << "holding the throttle gains 20 a second";
  for (int i = 0; i < 1000; ++i) trackside_camera_control(ch);
  // The cap of 100 applies before the tick's drag of 60/128 comes off, so full throttle settles at
  // 99.53125.
  EXPECT_EQ(free_camera_speed, 100.0f - 60.0f / 128);
  EXPECT_GE(free_camera_position[1], terrain_height_avg(&s.t, free_camera_position[0], free_camera_position[2], 10) + 2 - 1e-4f);
  ch[1] = 0;
  // At 60/128 a tick, 99.53 is used up in 213 ticks, and the speed then stays at exactly zero
  // without going negative.
  for (int i = 0; i < 220; ++i) trackside_camera_control(ch);
  EXPECT_EQ(free_camera_speed, 0.0f) << "released from full speed it stops within 1.7 s";
  // The terrain s dies with this test, and the fixture does not restore this pointer.
  current_terrain = kept_terrain;
}

}  // namespace
