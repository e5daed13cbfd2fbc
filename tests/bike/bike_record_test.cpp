// The bike record: creation from the stock table, masses and joints, reset, the body operations and teardown.
#include <GL/gl.h>

#include <cmath>
#include <vector>

#include "base/math_constants.h"
#include "bike/bike_bodies.h"
#include "bike/bike_identity.h"
#include "graphics/texture_upload.h"
#include "bike_fixture.h"

namespace {

// Adds nothing to bike_test. Its tests start with a fresh data folder, so a model or skin that a
// case needs has to be put there first, and teardown fails a test that made the physics library
// send a warning.
class BikeRecordTest : public bike_test {};

TEST_F(BikeRecordTest, EveryStockBikeIsCreatedResetAndFreed) {
  const int64_t memory_before = texture_memory_bytes;
  // The table ends at a row whose name is null.
  for (const stock_bike* s = stock_bike_table; s->name; ++s) {
    bike_record* b = bike_create(s->name, 3, "12", nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(bike_name(b), s->name);
    EXPECT_STREQ(bike_class(b), s->bike_class);
    EXPECT_EQ(b->slot, 3);
    EXPECT_NE(b->plate_texture, 0u);
    // Added up from the bodies themselves, so total_mass is checked against what the physics
    // library really moves.
    double sum = 0;
    for (int32_t i = 0; i < BIKE_BODY_COUNT; ++i) {
      ASSERT_NE(bike_body(b, i), nullptr);
      sum += body_mass(bike_body(b, i));
    }
    EXPECT_NEAR(b->total_mass, sum, 1e-5) << s->name;
    // The steps set the bike falling before the reset. The step after it would draw a warning,
    // caught at teardown, if the reset left bodies or joints in a bad state.
    for (int tick = 0; tick < 8; ++tick) world_step();
    bike_reset(b);
    world_step();
    bike_free(b);
  }
  EXPECT_EQ(texture_memory_bytes, memory_before);  // each number plate's bytes are given back
  // The fallback message contains these words, so zero means that each name found its own row.
  EXPECT_EQ(messages_containing("not found"), 0);
}

// The seven masses add up to the total: 8.380833 + 0.5625 + 0.78125 + 2 * 0.703125 + 1.005 +
// 1.822917 = 13.95875. Under gravity 32 that is a weight of 446.68.
TEST_F(BikeRecordTest, BodyMassesOfTheFirstRow) {
  bike_ptr b = make_bike();
  struct {
    dBodyID body;
    double mass;
  } expected[] = {{b->frame_body, 8.380833}, {b->front_wheel_body, 0.5625},  {b->rear_wheel_body, 0.78125},
                  {b->fork_upper_body, 0.703125}, {b->fork_lower_body, 0.703125}, {b->swingarm_body, 1.005},
                  {b->rider_body, 1.822917}};
  for (const auto& e : expected) EXPECT_NEAR(body_mass(e.body), e.mass, 1e-5);
  EXPECT_NEAR(b->total_mass, 13.95875, 1e-5);
  // Mode 1 makes ODE turn a body by a finite rotation in each step, which costs more but stays
  // accurate at high spin; only the wheels need it.
  EXPECT_EQ(dBodyGetFiniteRotationMode(b->front_wheel_body), 1);
  EXPECT_EQ(dBodyGetFiniteRotationMode(b->rear_wheel_body), 1);
  EXPECT_EQ(dBodyGetFiniteRotationMode(b->frame_body), 0);
  // Each body's mass centre lies at its origin, with a positive inertia on each axis.
  for (int32_t i = 0; i < BIKE_BODY_COUNT; ++i) {
    dMass m;
    dBodyGetMass(bike_body(b.get(), i), &m);
    // ODE takes a body's position as its mass centre, so an offset here would be refused or would
    // shift the build pose.
    EXPECT_EQ(m.c[0], 0);
    EXPECT_EQ(m.c[1], 0);
    EXPECT_EQ(m.c[2], 0);
    // ODE stores a 3 x 3 matrix in rows of four, so the diagonal lies at 0, 5 and 10.
    EXPECT_GT(m.I[0], 0);
    EXPECT_GT(m.I[5], 0);
    EXPECT_GT(m.I[10], 0);
  }
  EXPECT_FLOAT_EQ(b->front_wheel.wheel_radius, 0.833333f);
  EXPECT_FLOAT_EQ(b->rear_wheel.tube_radius, 0.333333f);
  // The wheel record refers to the same ODE body as the bike's own field; there is no second body
  // to keep in step.
  EXPECT_EQ(b->front_wheel.body, b->front_wheel_body);
  EXPECT_EQ(b->rear_wheel.axis[0], 1.0f);
  EXPECT_EQ(b->engine_inertia, b->stock.engine_inertia);
  EXPECT_EQ(b->assist_flags, 0x8d);
}

// A name asked for, the stock bike it must give, and whether the choice is reported as a fallback.
struct fallback_case {
  const char* asked;
  const char* chosen;
  bool message;
};

class BikeFallbackTest : public bike_test, public ::testing::WithParamInterface<fallback_case> {};

TEST_P(BikeFallbackTest, ChoosesTheStockBike) {
  const fallback_case& c = GetParam();
  bike_ptr b = make_bike(c.asked);
  EXPECT_STREQ(bike_name(b.get()), c.chosen);
  // Both names are cut to 20 characters as in the expected message, so the longest case is looked
  // up as 'a very long bike nam'.
  char text[128];
  std::snprintf(text, sizeof text, "bike info for '%.20s' not found using '%.20s' instead", c.asked, c.chosen);
  EXPECT_EQ(messages_containing(text), c.message ? 1 : 0);
}

// Matching is exact and case counts: CRF450(2013) misses its row and gets kx250f(2013). The asked
// name also steers the fallback, as super125(1999) gets cr125. An empty name is reported like an
// unknown one.
INSTANTIATE_TEST_SUITE_P(names, BikeFallbackTest,
                         ::testing::Values(fallback_case{"crf450(2013)", "crf450(2013)", false},
                                           fallback_case{"yz125", "yz125", false},
                                           fallback_case{"super125(1999)", "cr125", true},
                                           fallback_case{"CRF450(2013)", "kx250f(2013)", true},
                                           fallback_case{"", "kx250f(2013)", true},
                                           fallback_case{"a very long bike name over twenty", "kx250f(2013)", true}));

// The number is kept as a cut copy, 1234567 out of ten digits, and a null number reads back as an
// empty string, not as null.
TEST_F(BikeRecordTest, NumberIsCutToSevenCharacters) {
  bike_ptr b(bike_create("kx125", 9, "1234567890", nullptr, nullptr, nullptr, nullptr));
  EXPECT_STREQ(bike_rider_number(b.get()), "1234567");
  bike_ptr none(bike_create("kx125", 9, nullptr, nullptr, nullptr, nullptr, nullptr));
  EXPECT_STREQ(bike_rider_number(none.get()), "");
}

// The smallest model that serves, one triangle. Tests store it as the bike's frame model because a
// custom skin is taken only when that model is present.
const char* const triangle_model = "QM1\n1 1 1 1 1 3 1\n0 0 0  0 0 1  0 0\n1 0 0  0 0 1  1 0\n0 1 0  0 0 1  0 1\n0 1 2\n";

// A 4 x 4 grey PNG whose text chunk carries the given information string.
std::string png_with_info(const std::string& info);

// The RGBA texels of a texture's level 0.
std::vector<uint8_t> texels(texture_id id, int side) {
  std::vector<uint8_t> out(size_t(side) * side * 4);
  glBindTexture(GL_TEXTURE_2D, id);
  // With an alignment of 8 left over from other code, rows of an odd side would be padded and the
  // read would run past the vector.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
  return out;
}

struct plate_case {
  const char* info;
  uint8_t background[3], foreground[3];
};

// Built on the plain gtest class, as the parser takes a string and fills byte arrays without a
// bike, a world or a window.
class PlateColourTest : public ::testing::TestWithParam<plate_case> {};

TEST_P(PlateColourTest, ReadsBothColours) {
  const plate_case& c = GetParam();
  // Left unset on purpose of the check: the parser has to write all six bytes, even for a null
  // string.
  uint8_t bg[3], fg[3];
  bike_plate_colours(c.info, bg, fg);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(bg[i], c.background[i]) << i;
    EXPECT_EQ(fg[i], c.foreground[i]) << i;
  }
}

// Each part is clamped to 0..1, multiplied by 255 and cut, not rounded: 2 gives 255, 0.5 gives 127
// (from 127.5), -1 gives 0 and 0.1 gives 25. A nan counts as 0. A colour with fewer than three
// numbers is dropped whole and keeps its default, white for the background and black for the
// foreground.
INSTANTIATE_TEST_SUITE_P(
    infos, PlateColourTest,
    ::testing::Values(plate_case{nullptr, {255, 255, 255}, {0, 0, 0}},
                      plate_case{"[numberbackground:2,0.5,-1]", {255, 127, 0}, {0, 0, 0}},
                      plate_case{"[numberforeground:0.5,0.5]", {255, 255, 255}, {0, 0, 0}},
                      plate_case{"[mip_custom] [numberforeground:1,0.25,0.1] [numberbackground:0,0,0.2]",
                                 {0, 0, 51}, {255, 63, 25}},
                      plate_case{"[numberbackground:nan,1,1]", {0, 255, 255}, {0, 0, 0}}));

TEST_F(BikeRecordTest, PlateColoursFromTheSkinInformation) {
  put("crf450v2013_frame.qm", triangle_model);
  put("painted.png", png_with_info("[numberbackground:2,0.5,-1] [numberforeground:0.5,0.5]"));
  bike_ptr b(bike_create("crf450(2013)", 0, "8", nullptr, nullptr, "@painted.png", nullptr));
  ASSERT_NE(b->skin_texture, 0u);
  EXPECT_STREQ(bike_skin_texture_name(b.get()), "@painted.png");
  std::vector<uint8_t> t = texels(b->plate_texture, PLATE_TEXTURE_SIDE);
  // Row 2, column 2, at four bytes a texel.
  const uint8_t* inside = &t[(2 * PLATE_TEXTURE_SIDE + 2) * 4];  // within the transparent frame, off the digit
  EXPECT_EQ(inside[0], 255);
  EXPECT_EQ(inside[1], 127);
  EXPECT_EQ(inside[2], 0);

  // Without the frame model the skin group falls back to the stock names, and the plate to white on black.
  bike_ptr plain(bike_create("kx450f(2013)", 0, "8", nullptr, nullptr, "@painted.png", nullptr));
  EXPECT_EQ(plain->skin_texture, 0u);
  std::vector<uint8_t> w = texels(plain->plate_texture, PLATE_TEXTURE_SIDE);
  EXPECT_EQ(w[(2 * PLATE_TEXTURE_SIDE + 2) * 4], 255);
  // Blue is the telling byte: the painted background has 0 there, while red is 255 in both cases.
  EXPECT_EQ(w[(2 * PLATE_TEXTURE_SIDE + 2) * 4 + 2], 255);
}

TEST_F(BikeRecordTest, TextureNamesFromOutsideTheDataFoldersAreNotUsed) {
  put("crf450v2013_frame.qm", triangle_model);
  put("painted.png", png_with_info(""));
  // A valid image that does exist, so refusing it must come from where it lies and not from a
  // failed load.
  write_bytes(root + "/elsewhere.png", png_with_info(""));
  for (std::string name : {root + "/elsewhere.png", std::string("@../data/painted.png")}) {
    bike_ptr b(bike_create("crf450(2013)", 0, "8", nullptr, nullptr, name.c_str(), nullptr));
    EXPECT_EQ(b->skin_texture, 0u) << name;  // fell back to the stock skin, which this folder lacks
  }
  // The counter-check: the same image under its plain name loads, so the zeros above are not due
  // to a bad PNG or a lacking frame model.
  bike_ptr ok(bike_create("crf450(2013)", 0, "8", nullptr, nullptr, "@painted.png", nullptr));
  EXPECT_NE(ok->skin_texture, 0u);
}

TEST_F(BikeRecordTest, ResetRestoresTheBuildPoseAndClearsTheRunningState) {
  bike_ptr b = make_bike();
  const stock_bike& s = b->stock;
  bike_translate(b.get(), 10, 2, 30);
  dBodySetLinearVel(b->frame_body, 1, 2, 3);
  dBodySetAngularVel(b->rider_body, 1, 0, 0);
  // Each running value is set away from its reset value, so a field that the reset forgets shows
  // up below.
  b->gear = 3, b->clutch = 1, b->engine_speed = 500, b->fall_timer = 40, b->last_rider_contact_tick = 77;
  b->landing_damping = 0.3f, b->speed_limited_tick = 5, b->erosion_write = 9, b->erosion_ring[9].x = 4;
  b->joint_feedback[2].f1[1] = 12;
  b->brake_torque = 123;  // setup values stay
  dJointAttach(b->rider_joint, nullptr, nullptr);  // as after a crash

  bike_reset(b.get());
  EXPECT_EQ(b->gear, 0);
  EXPECT_EQ(b->clutch, 0);
  EXPECT_EQ(b->engine_speed, 0);
  EXPECT_EQ(b->fall_timer, 0);
  // Both tick marks go back to before tick 0, where the fixture starts sim_tick, so neither can be
  // taken for a tick of the new run.
  EXPECT_EQ(b->last_rider_contact_tick, -1);
  EXPECT_EQ(b->landing_damping, 1);
  EXPECT_EQ(b->speed_limited_tick, -1000000);
  EXPECT_EQ(b->erosion_write, 0);
  EXPECT_EQ(b->erosion_ring[9].x, 0);
  EXPECT_EQ(b->joint_feedback[2].f1[1], 0);
  EXPECT_EQ(b->brake_torque, 123);
  const dReal* p = dBodyGetPosition(b->rider_body);
  EXPECT_NEAR(p[0], s.rider_pos[0], 1e-6);
  EXPECT_NEAR(p[1], s.rider_pos[1], 1e-6);
  EXPECT_NEAR(p[2], s.rider_pos[2], 1e-6);
  EXPECT_EQ(dBodyGetLinearVel(b->frame_body)[0], 0);
  EXPECT_EQ(dBodyGetAngularVel(b->rider_body)[0], 0);
  // The order matters as well as the pair: ODE reports f1 of a joint's feedback for the first body
  // and f2 for the second.
  EXPECT_EQ(dJointGetBody(b->rider_joint, 0), b->rider_body);
  EXPECT_EQ(dJointGetBody(b->rider_joint, 1), b->frame_body);
  // The saved positions must follow the reset too, since bike_extrapolate starts from them and
  // would otherwise put the bike back at its old place.
  for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(b->saved_positions[BODY_FRONT_WHEEL][k], s.front_wheel_pos[k]);

  // The re-attached rider joint holds the rider where the build pose put it.
  for (int tick = 0; tick < 64; ++tick) world_step();
  // Heights are compared relative to the frame because nothing holds the bike up here: in 64
  // ticks, half a second, it falls about 4 ft.
  const dReal* frame = dBodyGetPosition(b->frame_body);
  const dReal* rider = dBodyGetPosition(b->rider_body);
  EXPECT_NEAR(rider[1] - frame[1], s.rider_pos[1] - s.frame_pos[1], 0.05);
  EXPECT_NEAR(rider[2] - frame[2], s.rider_pos[2] - s.frame_pos[2], 0.05);
}

TEST_F(BikeRecordTest, RotateTurnsPositionsAboutTheOriginAndSetsOneOrientation) {
  bike_ptr b = make_bike();
  bike_rotate(b.get(), 0, 1, 0, float(PI / 2));
  // A quarter turn about the y axis keeps the front wheel's height of 1.09 and its distance of
  // 1.11 from the axis, and puts that distance wholly on x.
  const dReal* front = dBodyGetPosition(b->front_wheel_body);
  EXPECT_NEAR(front[0], 1.11, 1e-6);
  EXPECT_NEAR(front[1], 1.09, 1e-6);
  EXPECT_NEAR(front[2], 0.0, 1e-6);
  const dReal* q0 = dBodyGetQuaternion(b->frame_body);
  for (int32_t i = 1; i < BIKE_BODY_COUNT; ++i) {
    const dReal* q = dBodyGetQuaternion(bike_body(b.get(), i));
    // Far tighter than the 1e-7 below: the bodies must share one orientation, whereas the angle
    // itself has only float precision.
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(q[k], q0[k], 1e-12);
  }
  // Half the angle goes into the quaternion: w is cos 45 degrees and y is sin 45 degrees, both
  // 0.7071.
  EXPECT_NEAR(q0[0], std::sqrt(0.5), 1e-7);
  EXPECT_NEAR(q0[2], std::sqrt(0.5), 1e-7);
}

TEST_F(BikeRecordTest, JointStopsHoldTheTravelRanges) {
  bike_ptr b = make_bike();
  const stock_bike& s = b->stock;
  // Half a second pushing each way; gravity moves the whole bike alike, so only the pushes load the joints.
  for (int way : {1, -1}) {
    for (int tick = 0; tick < 64; ++tick) {
      // ODE clears forces and torques after each step, so the pushes are given again on every
      // tick.
      dBodyAddRelTorque(b->fork_upper_body, 0, 40.0 * way, 0);
      dBodyAddForce(b->fork_lower_body, 0, 150.0 * way, 0);
      dBodyAddForce(b->rear_wheel_body, 0, 150.0 * way, 0);
      world_step();
    }
    EXPECT_NEAR(dJointGetHingeAngle(b->steering_hinge), way * PI / 4, 0.02);
    // Zero is the fully extended end and compression counts negative, for the fork and the
    // swingarm alike. Pushing up therefore ends at minus the travel, and the second pass must
    // cross the whole range back to 0.
    EXPECT_NEAR(dJointGetSliderPosition(b->fork_slider), way > 0 ? -s.fork_travel : 0, 0.02);
    EXPECT_NEAR(dJointGetHingeAngle(b->swingarm_hinge), way > 0 ? -s.swingarm_travel : 0, 0.02);
  }
}

TEST_F(BikeRecordTest, VelocitiesSaveAndRestore) {
  bike_ptr b = make_bike();
  dBodySetLinearVel(b->swingarm_body, 1, -2, 3);
  dBodySetAngularVel(b->front_wheel_body, -7, 0, 0.5);
  bike_velocities_save(b.get());
  // Cleared in between, so that the values below can only come from the restore. They are exact in
  // float as well as double, hence the exact comparisons.
  dBodySetLinearVel(b->swingarm_body, 0, 0, 0);
  dBodySetAngularVel(b->front_wheel_body, 0, 0, 0);
  bike_velocities_restore(b.get());
  EXPECT_EQ(dBodyGetLinearVel(b->swingarm_body)[1], -2);
  EXPECT_EQ(dBodyGetAngularVel(b->front_wheel_body)[0], -7);
  EXPECT_EQ(dBodyGetAngularVel(b->front_wheel_body)[2], 0.5);
}

TEST_F(BikeRecordTest, ExtrapolateMovesOnFromTheSavedPositionsAboveTheGround) {
  terrain_ptr ground = make_terrain([](int, int) { return 5.0f; });
  current_terrain = ground.get();
  bike_ptr b = make_bike();
  bike_translate(b.get(), 100, 20, 100);
  for (int32_t i = 0; i < BIKE_BODY_COUNT; ++i)
    for (int k = 0; k < 3; ++k) b->saved_positions[i][k] = float(dBodyGetPosition(bike_body(b.get(), i))[k]);

  // At 128 ticks a second this is 1 ft along x and half a foot down per tick.
  dBodySetLinearVel(b->frame_body, 128, -64, 0);
  bike_extrapolate(b.get(), 2);  // two ticks: 2 ft along x, 1 ft down
  const float* saved = b->saved_positions[BODY_FRAME];
  const dReal* p = dBodyGetPosition(b->frame_body);
  EXPECT_NEAR(p[0], saved[0] + 2, 1e-4);
  EXPECT_NEAR(p[1], saved[1] - 1, 1e-4);
  EXPECT_NEAR(p[2], saved[2], 1e-4);

  // Sunk into the ground: lifted until the rear wheel's lowest point is at the ground.
  dBodySetLinearVel(b->frame_body, 0, -128 * 20, 0);
  // One tick at 2560 ft/s is 20 ft down from the saved positions, which undoes the translation
  // above and ends below the ground at 5. Only the frame has a velocity, yet the rear wheel comes
  // down too: the bike is shifted as one piece.
  bike_extrapolate(b.get(), 1);
  const dReal* rear = dBodyGetPosition(b->rear_wheel_body);
  EXPECT_NEAR(rear[1] - b->rear_wheel.wheel_radius, 5.0, 1e-3);

  // No ticks: back at the saved positions, raised only when below the ground.
  dBodySetLinearVel(b->frame_body, 0, 0, 0);
  // The call before left the bike down at the ground, so this return shows that the move starts
  // from the saved positions and not from the current ones.
  bike_extrapolate(b.get(), 0);
  for (int32_t i = 0; i < BIKE_BODY_COUNT; ++i)
    for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(float(dBodyGetPosition(bike_body(b.get(), i))[k]), b->saved_positions[i][k]);
}

TEST_F(BikeRecordTest, PoseSnapshotAndEnabling) {
  bike_ptr b = make_bike();
  b->throttle = 0.25f;
  b->engine_speed = float(7000 * 2 * PI / 60);
  // Seven floats a body, three of position and four of quaternion, fill 0 to 48 for the seven
  // bodies; throttle follows at 49 and engine speed at 50.
  float pose[BIKE_POSE_FLOATS];
  bike_pose_save(b.get(), pose);
  EXPECT_FLOAT_EQ(pose[0], b->stock.frame_pos[0]);
  EXPECT_FLOAT_EQ(pose[7 + 1], b->stock.front_wheel_pos[1]);  // second body, y
  EXPECT_EQ(pose[3], 1.0f);                                   // w first
  EXPECT_EQ(pose[49], 0.25f);
  // Engine speed is held in radians per second but saved in turns per minute: 733.04 becomes 7000.
  EXPECT_NEAR(pose[50], 7000, 0.01);

  bike_disable(b.get());
  // All bodies have to be disabled together, because ODE wakes a disabled body that a joint links
  // to an enabled one.
  for (int32_t i = 0; i < BIKE_BODY_COUNT; ++i) EXPECT_FALSE(dBodyIsEnabled(bike_body(b.get(), i)));
  const double y = dBodyGetPosition(b->frame_body)[1];
  world_step();
  // Exact equality, as ODE does not integrate a disabled body and even gravity leaves it in place.
  EXPECT_EQ(dBodyGetPosition(b->frame_body)[1], y);
  bike_enable(b.get());
  for (int32_t i = 0; i < BIKE_BODY_COUNT; ++i) EXPECT_TRUE(dBodyIsEnabled(bike_body(b.get(), i)));
}

}  // namespace

#include <png.h>

namespace {

// Called by libpng for each piece of output; the io pointer is the string handed to
// png_set_write_fn.
void png_append(png_structp png, png_bytep bytes, size_t n) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(bytes), n);
}

std::string png_with_info(const std::string& info) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop header = png_create_info_struct(png);
  png_set_write_fn(png, &out, png_append, nullptr);
  png_set_IHDR(png, header, 4, 4, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_text text = {};
  text.compression = PNG_TEXT_COMPRESSION_NONE;
  text.key = const_cast<char*>("Comment");
  text.text = const_cast<char*>(info.c_str());
  // Empty information writes no text chunk at all, which gives the tests an image without any. The
  // text must be set before png_write_info, which puts it ahead of the pixels.
  if (!info.empty()) png_set_text(png, header, &text, 1);
  png_write_info(png, header);
  // One row: four grey pixels of 8 bits make four bytes.
  uint8_t row[4] = {90, 90, 90, 90};
  for (int y = 0; y < 4; ++y) png_write_row(png, row);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &header);
  return out;
}

}  // namespace
