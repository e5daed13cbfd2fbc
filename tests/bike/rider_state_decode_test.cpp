// State frames of real bikes: a known pose's bytes, one bike posed from another, version 4, falls, velocities.
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "bike/rider_state_frame.h"
#include "ride_harness.h"
#include "support/bike_state_bytes.h"

namespace {

vec3 position_of(dBodyID body) {
  const dReal* p = dBodyGetPosition(body);
  return {float(p[0]), float(p[1]), float(p[2])};
}

bool rider_attached(bike_record* b) {
  return dJointGetBody(b->rider_joint, 0) == b->rider_body && dJointGetBody(b->rider_joint, 1) == b->frame_body;
}

}  // namespace

using RiderStateBikeTest = ride_test;

TEST_F(RiderStateBikeTest, ABikeInItsBuildPoseGivesTheExactBytes) {
  bike_record* b = bike.get();
  bike_reset(b);
  bike_translate(b, 256, 10, 300);  // terrain 1024 ft, lowest height 0
  uint8_t out[RIDER_STATE_FRAME_BYTES];
  rider_state_encode(b, out);
  const uint8_t want[RIDER_STATE_FRAME_BYTES] = {
      0xFF, 0xFF, 0x3F,  0xB8, 0xFE, 0x02,  0x66, 0xE6, 0x4B,  // frame at (256, 11.98, 303.6)
      0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0x7F, 0xFF, 0x7F,        // upright
      0x7F,                                                  // bars straight
      0xFF,                                                  // swingarm hanging (bit 0 set)
      0xFE,                                                  // fork fully out (bit 0 clear)
      0xFF, 0x7F, 0x28, 0x94, 0x28, 0x84,                    // rider 2.52 up and 0.52 behind the frame
      0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0x7F, 0xFF, 0x7F,        // upright rider
      0x7F, 0x7F,                                            // axles at 0
      0x00,                                                  // first gear, feet up, no throttle
      0x00, 0x00};                                           // engine stopped
  for (int i = 0; i < RIDER_STATE_FRAME_BYTES; ++i) EXPECT_EQ(out[i], want[i]) << "byte " << i;
}

TEST_F(RiderStateBikeTest, AFramePosesAnotherBikeAsTheFirst) {
  ride_input in;
  in.throttle = 1;
  ride(256);
  ride(200, in);
  in.steer = 0.3f;
  ride(40, in);
  bike_record* a = bike.get();
  a->gear = 1;
  a->foot_blend = 0;
  uint8_t frame[RIDER_STATE_FRAME_BYTES];
  rider_state_encode(a, frame);

  bike_ptr copy = place_bike(1, 100, 100);
  bike_record* b = copy.get();
  rider_control[1] = CONTROL_REPLAYED;
  rider_state_decode(b, frame, 5, 0);
  for (int32_t i = 0; i < BIKE_BODY_COUNT; ++i) {
    const vec3 pa = position_of(bike_body(a, i)), pb = position_of(bike_body(b, i));
    EXPECT_LT(vec3_length(pa - pb), 0.05f) << "body " << i;
  }
  EXPECT_EQ(b->gear, 1);
  EXPECT_NEAR(b->engine_speed, a->engine_speed, 0.06f);
  EXPECT_NEAR(b->throttle, 1.0f, 1e-6f);
  for (int32_t i = 0; i < BIKE_BODY_COUNT; ++i)
    for (int k = 0; k < 3; ++k) EXPECT_EQ(b->saved_positions[i][k], float(dBodyGetPosition(bike_body(b, i))[k]));
  // The joints read back what the frame said, within a step of each byte.
  EXPECT_NEAR(dJointGetHingeAngle(b->steering_hinge), dJointGetHingeAngle(a->steering_hinge), 0.01);
  EXPECT_NEAR(dJointGetHingeAngle(b->swingarm_hinge), dJointGetHingeAngle(a->swingarm_hinge), 0.01);
  EXPECT_NEAR(dJointGetSliderPosition(b->fork_slider), dJointGetSliderPosition(a->fork_slider), 0.01);
  rider_slots[1] = nullptr;
}

TEST_F(RiderStateBikeTest, VersionFourPlacesTheRiderAlongTheLegacyDirection) {
  bike_record* b = bike.get();
  uint8_t v5[RIDER_STATE_FRAME_BYTES];
  rider_state_encode(b, v5);
  uint8_t v4[RIDER_STATE_FRAME_V4_BYTES];
  std::memcpy(v4, v5, 20);
  v4[20] = 255;  // the top of the legacy lean range
  v4[21] = v4[22] = 127;
  v4[23] = 0x32;  // third gear, throttle 3/15
  v4[24] = v4[25] = 0;
  rider_state_decode(b, v4, 4, 0);
  const stock_bike& s = b->stock;
  const float len =
      std::sqrt(s.legacy_rider_base[1] * s.legacy_rider_base[1] + s.legacy_rider_base[2] * s.legacy_rider_base[2]);
  const float lean = s.legacy_lean_max;
  dVector3 want;
  dBodyGetRelPointPos(b->frame_body, s.rider_pos[0] - s.frame_pos[0],
                      s.rider_pos[1] - s.frame_pos[1] + lean * s.legacy_rider_base[1] / len,
                      s.rider_pos[2] - s.frame_pos[2] + lean * s.legacy_rider_base[2] / len, want);
  const vec3 at = position_of(b->rider_body);
  EXPECT_NEAR(at.x, want[0], 1e-3);
  EXPECT_NEAR(at.y, want[1], 1e-3);
  EXPECT_NEAR(at.z, want[2], 1e-3);
  const dReal* q = dBodyGetQuaternion(b->rider_body);
  const dReal* fq = dBodyGetQuaternion(b->frame_body);
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(q[k], fq[k], 1e-9);
  EXPECT_EQ(b->gear, 2);
  EXPECT_NEAR(b->throttle, 0.2f, 1e-6f);
}

TEST_F(RiderStateBikeTest, TheStateByteLaysTheRiderDownAndPutsHimBack) {
  bike_record* b = bike.get();
  uint8_t frame[RIDER_STATE_FRAME_BYTES];
  rider_state_encode(b, frame);
  frame[36] = 0xF7;  // down, the longest fall a frame carries
  b->throttle = 0.8f;
  rider_state_decode(b, frame, 5, 0);
  EXPECT_EQ(b->fall_timer, 128);
  EXPECT_FALSE(rider_attached(b));
  EXPECT_EQ(b->throttle, 0.0f);
  EXPECT_GT(b->foot_blend, 0.0f);  // the feet are going down

  // Up again, in a gear the bike lacks: the sixth gear of a five-speed bike is its fifth.
  frame[36] = 0x05;
  const vec3 rider_in_frame = position_of(b->rider_body);
  rider_state_decode(b, frame, 5, 0);
  EXPECT_EQ(b->fall_timer, 0);
  EXPECT_TRUE(rider_attached(b));
  EXPECT_EQ(b->gear, 4);
  EXPECT_LT(vec3_length(position_of(b->rider_body) - rider_in_frame), 1e-3f);  // where the frame put him
}

TEST_F(RiderStateBikeTest, VelocitiesSpreadTheChangeOverTheTicksOnceTheClockRuns) {
  bike_record* b = bike.get();
  uint8_t frame[RIDER_STATE_FRAME_BYTES];
  rider_state_encode(b, frame);
  rider_state_decode(b, frame, 5, 0);  // saved positions at the pose
  const vec3 before = position_of(b->frame_body);
  bike_translate(b, 0.5f, 0, 0);
  rider_state_encode(b, frame);
  bike_translate(b, -0.5f, 0, 0);
  for (int32_t i = 0; i < BIKE_BODY_COUNT; ++i) dBodySetLinearVel(bike_body(b, i), 1, 2, 3);

  sim_tick = 0;  // the race clock has not started: no velocities set
  rider_state_decode(b, frame, 5, 4);
  EXPECT_EQ(dBodyGetLinearVel(b->frame_body)[0], 1.0);
  bike_translate(b, -0.5f, 0, 0);
  rider_state_decode(b, frame, 5, 0);  // nor with no ticks
  EXPECT_EQ(dBodyGetLinearVel(b->frame_body)[1], 2.0);

  bike_translate(b, -0.5f, 0, 0);
  rider_state_decode(b, frame, 5, 1);
  const vec3 after = position_of(b->frame_body);
  EXPECT_NEAR(after.x - before.x, 0.5f, 1e-3f);
  bike_translate(b, -0.5f, 0, 0);
  for (int32_t i = 0; i < BIKE_BODY_COUNT; ++i)
    for (int k = 0; k < 3; ++k) b->saved_positions[i][k] = float(dBodyGetPosition(bike_body(b, i))[k]);
  sim_tick = 100;
  rider_state_decode(b, frame, 5, 2);  // half a foot over two ticks: 32 ft/s
  EXPECT_NEAR(dBodyGetLinearVel(b->frame_body)[0], 32.0, 0.05);
  EXPECT_NEAR(dBodyGetLinearVel(b->frame_body)[1], 0.0, 0.05);
  EXPECT_NEAR(dBodyGetAngularVel(b->frame_body)[1], 0.0, 0.05);
}

// A bike placed on a start gate by reset, rotate and translate starts its frame history there: the first frame of
// the same place gives it no speed, and extrapolating before any frame leaves it on the gate, not at the origin.
TEST_F(RiderStateBikeTest, APlacedBikeStartsItsHistoryFromTheGate) {
  bike_record* b = bike.get();
  bike_reset(b);
  bike_rotate(b, 0, 1, 0, 1.0f);
  bike_translate(b, 600, 0.5f, 400);
  vec3 placed[BIKE_BODY_COUNT];
  for (int32_t i = 0; i < BIKE_BODY_COUNT; ++i) placed[i] = position_of(bike_body(b, i));

  bike_extrapolate(b, 0);
  for (int32_t i = 0; i < BIKE_BODY_COUNT; ++i)
    EXPECT_LT(vec3_length(position_of(bike_body(b, i)) - placed[i]), 1e-4f) << "body " << i;

  uint8_t frame[RIDER_STATE_FRAME_BYTES];
  rider_state_encode(b, frame);
  sim_tick = 10;
  rider_state_decode(b, frame, 5, 1);
  for (int32_t i = 0; i < BIKE_BODY_COUNT; ++i) {
    const dReal* v = dBodyGetLinearVel(bike_body(b, i));
    // A frame is quantised to about 0.06 ft at this terrain size; over one tick that is under 10 ft/s.
    EXPECT_LT(std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]), 10.0) << "body " << i;
  }
}

// A replayed rider encodes to the frame it was posed from, though the pose is not exactly the frame (normalised
// quaternions, a fall timer and a foot flag that do not decode to what encodes them, a gear the bike lacks); once
// it moves it encodes its new pose.
TEST_F(RiderStateBikeTest, APosedBikeEncodesToItsFrameUntilItMoves) {
  ride_input in;
  in.throttle = 1;
  ride(256);
  in.steer = 0.4f;
  ride(120, in);
  bike_record* a = bike.get();
  uint8_t live[RIDER_STATE_FRAME_BYTES];
  rider_state_encode(a, live);

  bike_ptr copy = place_bike(1, 100, 100);
  bike_record* b = copy.get();
  rider_control[1] = CONTROL_REPLAYED;
  struct Case {
    const char* name;
    uint8_t state;  // byte 36, 0 = as the live bike wrote it
  };
  const Case cases[] = {{"as ridden", 0}, {"down, timer code 3", 0x37}, {"sixth gear, feet down", 0x8E},
                        {"up again, full throttle", 0xF1}, {"down, longest fall", 0xF7}};
  sim_tick = 50;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uint8_t frame[RIDER_STATE_FRAME_BYTES];
    std::memcpy(frame, live, sizeof frame);
    if (c.state) frame[36] = c.state;
    rider_state_decode(b, frame, 5, 1);
    uint8_t again[RIDER_STATE_FRAME_BYTES];
    rider_state_encode(b, again);
    for (int i = 0; i < RIDER_STATE_FRAME_BYTES; ++i) EXPECT_EQ(again[i], frame[i]) << "byte " << i;
  }
  bike_translate(b, 1, 0, 0);
  uint8_t moved[RIDER_STATE_FRAME_BYTES];
  rider_state_encode(b, moved);
  EXPECT_NE(std::memcmp(moved, live, 3), 0);
  // A version-4 frame gives no frame to encode back to: the pose is encoded as it stands.
  uint8_t v4[RIDER_STATE_FRAME_V4_BYTES];
  std::memcpy(v4, live, 20);
  std::memset(v4 + 20, 0x40, 6);
  rider_state_decode(b, v4, 4, 1);
  EXPECT_EQ(b->cached_frame_valid, 0);
  rider_slots[1] = nullptr;
}

// A bike encoded once gives that frame again only while nothing the frame is made from has changed: a body moved, a
// field of the state byte or the engine, the terrain's scales.
TEST_F(RiderStateBikeTest, AnEncodedBikeIsEncodedAnewOnceItChanges) {
  ride_input in;
  in.throttle = 1;
  ride(200, in);
  bike_record* b = bike.get();
  struct Case {
    const char* name;
    void (*change)(bike_record*);
  };
  const Case cases[] = {
      {"unchanged", [](bike_record*) {}},
      {"rider body moved", [](bike_record* r) {
         const dReal* p = dBodyGetPosition(r->rider_body);
         dBodySetPosition(r->rider_body, p[0], p[1] + 0.25, p[2]);
       }},
      {"gear", [](bike_record* r) { r->gear = r->gear == 2 ? 3 : 2; }},
      {"throttle", [](bike_record* r) { r->throttle = r->throttle > 0.5f ? 0.1f : 0.9f; }},
      {"engine", [](bike_record* r) { r->engine_speed += 300; }},
      {"fallen", [](bike_record* r) { r->fall_timer = 60; }},
      {"height origin", [](bike_record*) { rider_state_height_origin -= 64; }},
  };
  const float origin = rider_state_height_origin;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uint8_t first[RIDER_STATE_FRAME_BYTES], again[RIDER_STATE_FRAME_BYTES], fresh[RIDER_STATE_FRAME_BYTES];
    rider_state_encode(b, first);
    c.change(b);
    rider_state_encode(b, again);
    b->cached_frame_valid = 0;
    rider_state_encode(b, fresh);
    EXPECT_EQ(std::memcmp(again, fresh, sizeof again), 0);
    if (std::strcmp(c.name, "unchanged") != 0) {
      EXPECT_NE(std::memcmp(again, first, sizeof again), 0);
    }
    b->fall_timer = 0;
  }
  rider_state_height_origin = origin;
}

// The steering and swingarm turns a decode keeps for the next are used only for the same axis and angle: a bike whose
// swingarm travel or steering axis changed between two frames is posed as a bike decoding that frame first.
TEST_F(RiderStateBikeTest, ADecodePosesAsTheFirstDecodeThoughTheBikeChanged) {
  ride_input in;
  in.throttle = 1;
  in.steer = 0.3f;
  ride(200, in);
  uint8_t frame[RIDER_STATE_FRAME_BYTES];
  rider_state_encode(bike.get(), frame);
  struct Case {
    const char* name;
    void (*change)(stock_bike&);
  };
  const Case cases[] = {
      {"nothing", [](stock_bike&) {}},
      {"swingarm travel", [](stock_bike& s) { s.swingarm_travel *= 0.8f; }},
      {"steering axis", [](stock_bike& s) { s.fork_lower_pos[2] += 0.1f; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bike_ptr kept = place_bike(1, 100, 100), first = place_bike(2, 200, 100);
    rider_control[1] = rider_control[2] = CONTROL_REPLAYED;
    rider_state_decode(kept.get(), frame, 5, 0);
    c.change(kept->stock);
    c.change(first->stock);
    rider_state_decode(kept.get(), frame, 5, 0);
    rider_state_decode(first.get(), frame, 5, 0);
    for (int32_t i = 0; i < BIKE_BODY_COUNT; ++i) {
      EXPECT_EQ(std::memcmp(dBodyGetQuaternion(bike_body(kept.get(), i)), dBodyGetQuaternion(bike_body(first.get(), i)),
                            sizeof(dQuaternion)), 0) << "body " << i;
      EXPECT_EQ(std::memcmp(dBodyGetPosition(bike_body(kept.get(), i)), dBodyGetPosition(bike_body(first.get(), i)),
                            3 * sizeof(dReal)), 0) << "body " << i;
    }
    rider_slots[1] = rider_slots[2] = nullptr;
  }
}

// Posing a bike from a frame's poses worked out ahead (with the spin from the frame before or without) leaves it as
// the decode does, to the bit, tick after tick: frames of a ride with the steering at both stops, the wheels at every axle byte, a fall's start, its ticks down and
// its end, and version-4 frames (decoded as ever) between them.
TEST_F(RiderStateBikeTest, APoseWorkedOutAheadDecodesAsTheDecode) {
  ride_input in;
  in.throttle = 1;
  ride(128);
  std::vector<std::array<uint8_t, RIDER_STATE_FRAME_BYTES>> frames;
  for (int32_t t = 0; t < 300; ++t) {
    in.steer = std::sin(0.05f * float(t));
    ride(1, in);
    frames.emplace_back();
    rider_state_encode(bike.get(), frames.back().data());
  }
  struct Case {
    int32_t from, to;  // the frames changed
    const char* what;
    void (*change)(uint8_t* frame, int32_t k);
  };
  const Case cases[] = {
      {0, 300, "axles at every byte", [](uint8_t* f, int32_t k) { f[34] = uint8_t(k), f[35] = uint8_t(255 - k); }},
      {20, 30, "steering at the left stop", [](uint8_t* f, int32_t) { f[17] = 0; }},
      {30, 40, "steering at the right stop", [](uint8_t* f, int32_t) { f[17] = 255; }},
      {60, 61, "a fall's start", [](uint8_t* f, int32_t) { f[36] = 0xF7; }},
      {61, 90, "down", [](uint8_t* f, int32_t k) { f[36] = uint8_t(RIDER_STATE_DOWN | (15 - (k - 61) / 2) << 4); }},
      {90, 91, "a fall's end", [](uint8_t* f, int32_t) { f[36] = 0x3D; }},
      {120, 121, "a fall of one tick", [](uint8_t* f, int32_t) { f[36] = 0x07; }},
  };
  for (const Case& c : cases)
    for (int32_t k = c.from; k < c.to; ++k) c.change(frames[size_t(k)].data(), k);

  bike_ptr old_way = place_bike(1, 100, 100), ahead = place_bike(2, 100, 100);
  rider_control[1] = rider_control[2] = CONTROL_REPLAYED;
  ASSERT_EQ(bike_state_bytes(old_way.get()), bike_state_bytes(ahead.get()));
  int32_t falls = 0, rises = 0;
  rider_state_pose before = {};  // the last frame's poses, whose turn to the next the spin is
  for (int32_t k = 0; k < int32_t(frames.size()); ++k) {
    SCOPED_TRACE("frame " + std::to_string(k));
    sim_tick = k < 2 ? 0 : 1000 + k;  // the first two before the clock runs: no velocities
    const uint8_t* f = frames[size_t(k)].data();
    const int32_t was_down = ahead->fall_timer;
    if (k >= 200 && k < 210) {  // version 4
      uint8_t v4[RIDER_STATE_FRAME_V4_BYTES];
      std::memcpy(v4, f, 20);
      v4[20] = uint8_t(25 * (k - 200));
      std::memcpy(v4 + 21, f + 34, 5);
      rider_state_decode(old_way.get(), v4, 4, 1);
      rider_state_decode(ahead.get(), v4, 4, 1);
    } else {
      rider_state_geometry g;
      rider_state_geometry_of(ahead.get(), &g);
      rider_state_pose pose;
      rider_state_pose_of(f, g, &pose);
      if (k % 50 != 0) rider_state_pose_spin(&pose, before);  // now and then none, as after a seek
      before = pose;
      rider_state_decode(old_way.get(), f, 5, 1);
      rider_state_decode_posed(ahead.get(), f, pose);
    }
    ASSERT_EQ(bike_state_bytes(old_way.get()), bike_state_bytes(ahead.get()));
    falls += !was_down && ahead->fall_timer;
    rises += was_down && !ahead->fall_timer;
  }
  EXPECT_EQ(falls, 2);
  EXPECT_EQ(rises, 2);

  // A pose worked out for one geometry is not taken for another: each build position, travel and scale counts.
  rider_state_geometry g;
  rider_state_geometry_of(ahead.get(), &g);
  EXPECT_TRUE(rider_state_geometry_holds(g, ahead.get()));
  const float height = rider_state_height_origin;
  for (float* field : {&ahead->stock.frame_pos[2], &ahead->stock.fork_upper_pos[1], &ahead->stock.fork_lower_pos[0],
                       &ahead->stock.swingarm_pos[1], &ahead->stock.swingarm_pivot[2], &ahead->stock.front_wheel_pos[0],
                       &ahead->stock.rear_wheel_pos[1], &ahead->stock.swingarm_travel, &ahead->stock.fork_travel,
                       &current_terrain->terrain_size, &rider_state_height_origin}) {
    const float kept = *field;
    *field += 0.5f;
    EXPECT_FALSE(rider_state_geometry_holds(g, ahead.get()));
    *field = kept;
  }
  EXPECT_EQ(rider_state_height_origin, height);
  EXPECT_TRUE(rider_state_geometry_holds(g, ahead.get()));
  rider_slots[1] = rider_slots[2] = nullptr;
}
