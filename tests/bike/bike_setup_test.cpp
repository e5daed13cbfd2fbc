// Setup values, riding assists and control inputs: clamps, sprockets, suspension ranges, the menus' values, shifting.
#include <cmath>
#include <cstring>

#include "base/math_constants.h"
#include "bike/bike_controls.h"
#include "bike/bike_setup.h"
#include "bike_fixture.h"

namespace {

// A record holding only a stock bike and its default setup: enough for every setter that moves no body.
struct bare_bike {
  bike_record* b;
  explicit bare_bike(const char* name = "crf450(2013)") {
    // calloc zeroes the whole record, so a field the defaults leave alone reads 0, and the record
    // has no physics bodies. The stock bike has to be copied in before the defaults run, because
    // they derive values from it, such as the final drive from the teeth.
    b = static_cast<bike_record*>(std::calloc(1, sizeof(bike_record)));
    b->stock = *stock_bike_find(name);
    bike_setup_defaults(b);
  }
  // The record came from calloc, so it goes back through free and no destructor runs on it.
  ~bare_bike() { std::free(b); }
  bike_record* operator->() const { return b; }
};

struct setter_case {
  const char* label;
  // The setter and a pointer to the field it should change travel together, so one test body
  // serves every row, whichever field is meant.
  void (*set)(bike_record*, float);
  float bike_record::*field;
  float given, stored;
};

class SetterTest : public ::testing::TestWithParam<setter_case> {};

TEST_P(SetterTest, ClampsIntoItsRange) {
  const setter_case& c = GetParam();
  bare_bike b;
  c.set(b.b, c.given);
  EXPECT_FLOAT_EQ(b.b->*c.field, c.stored);
}

// Most rows give a value outside the range and expect the nearest bound: 3 becomes 7 and 250
// becomes 100 for the dab speed. Others, such as 999.5 or a lean of -0.5, lie inside and must come
// through unchanged. NAN has to be stored as 0; a NAN left in the field would fail, since it
// compares equal to nothing. The label becomes part of the test name, so it must be unique and
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    values, SetterTest,
    ::testing::Values(
        setter_case{"dab_speed_low", bike_set_max_dab_speed, &bike_record::max_dab_speed, 3, 7},
        setter_case{"dab_speed_high", bike_set_max_dab_speed, &bike_record::max_dab_speed, 250, 100},
        setter_case{"dab_speed_menu", bike_set_max_dab_speed, &bike_record::max_dab_speed,
                    float(20 * 1.4666666666666666), 29.333334f},
        setter_case{"restricted_lock_high", bike_set_restricted_lock, &bike_record::restricted_lock, 1, PI_F / 4},
        setter_case{"restricted_lock_low", bike_set_restricted_lock, &bike_record::restricted_lock, -0.2f, 0},
        setter_case{"slow_damping_factor", bike_set_slow_damping_factor, &bike_record::slow_damping_factor, 0, 1},
        setter_case{"roll_limit_angle", bike_set_roll_limit_angle, &bike_record::roll_limit_angle, 4, PI_F},
        setter_case{"roll_limit_factor", bike_set_roll_limit_factor, &bike_record::roll_limit_factor, 65, 64},
        setter_case{"max_steering_force", bike_set_max_steering_force, &bike_record::max_steering_force, 999.5f, 999.5f},
        setter_case{"land_damping_falloff", bike_set_land_damping_falloff, &bike_record::land_damping_falloff, 1, 0.5f},
        setter_case{"land_damping_factor", bike_set_land_damping_factor, &bike_record::land_damping_factor, 0, 1},
        setter_case{"auto_clutch", bike_set_auto_clutch_rpms, &bike_record::auto_clutch_rpms, 6000, 5000},
        setter_case{"full_lock_speed", bike_set_full_lock_speed, &bike_record::full_lock_speed, 0, 1},
        setter_case{"not_a_number", bike_set_brake_torque, &bike_record::brake_torque, NAN, 0},
        setter_case{"throttle", bike_set_throttle, &bike_record::throttle, 1.5f, 1},
        setter_case{"steer", bike_set_steer, &bike_record::steer, -3, -1},
        setter_case{"lean", bike_set_lean, &bike_record::lean, -0.5f, -0.5f},
        setter_case{"clutch", bike_set_clutch, &bike_record::clutch, -1, 0}),
    [](const ::testing::TestParamInfo<setter_case>& param_info) { return std::string(param_info.param.label); });

struct sprocket_case {
  const char* bike;
  float front, rear;
  // Rear teeth divided by front teeth, after the adjustment.
  float final_drive;
};

class SprocketTest : public ::testing::TestWithParam<sprocket_case> {};

TEST_P(SprocketTest, FinalDriveFollowsTheTeeth) {
  const sprocket_case& c = GetParam();
  bare_bike b(c.bike);
  bike_set_sprocket_adjustment(b.b, c.front, c.rear);
  EXPECT_FLOAT_EQ(b->final_drive, c.final_drive);
}

// The stock bike has 13 teeth in front and 48 behind. Teeth come out whole: 13 - 1.5 = 11.5 counts
// as 11, and 48 + 1.5 = 49.5 as 49. An adjustment below -2 is held there, so -5 at the rear leaves
// 46 and -20 at the front leaves 11.
INSTANTIATE_TEST_SUITE_P(teeth, SprocketTest,
                         ::testing::Values(sprocket_case{"crf450(2013)", 0, 0, 48.0f / 13},
                                           sprocket_case{"crf450(2013)", 2.7f, -5, 46.0f / 15},
                                           sprocket_case{"crf450(2013)", -1.5f, 1.5f, 49.0f / 11},
                                           sprocket_case{"crf450(2013)", -20, 0, 48.0f / 11}));

TEST(BikeSetup, TinyCountershaftDividesByThree) {
  bare_bike b;
  // Two teeth count as three, giving 48 / 3 = 16. The sprocket setter and the defaults are both
  // tried, as each sets the final drive.
  b->stock.countershaft_teeth = 2;
  bike_set_sprocket_adjustment(b.b, 0, 0);
  EXPECT_FLOAT_EQ(b->final_drive, 16);
  bike_setup_defaults(b.b);
  EXPECT_FLOAT_EQ(b->final_drive, 16);
}

TEST(BikeSetup, SuspensionAdjustmentsPlaceValuesInTheStockRanges) {
  bare_bike b;
  const stock_bike& s = b->stock;
  // Compression and rebound are factors on the stock base, held between 0.5 and 2, so 3 acts as 2
  // and 0.25 as 0.5. Spring, preload and oil level are positions from 0 to 1 within the stock
  // range, so -1 lands on the minimum.
  bike_set_fork_adjustment(b.b, 3, 0.25f, -1, 0.5f, 1);
  EXPECT_FLOAT_EQ(b->fork_compression, 2 * s.fork_compression_base);
  EXPECT_FLOAT_EQ(b->fork_rebound, 0.5f * s.fork_rebound_base);
  EXPECT_FLOAT_EQ(b->fork_spring, s.fork_spring_min);
  EXPECT_FLOAT_EQ(b->fork_preload, 0.5f * s.fork_preload_max);
  EXPECT_FLOAT_EQ(b->fork_oil_level, s.fork_oil_max);
  bike_set_shock_adjustment(b.b, 1, 1.5f, 2, 0);
  EXPECT_FLOAT_EQ(b->shock_compression, s.shock_compression_base);
  EXPECT_FLOAT_EQ(b->shock_rebound, 1.5f * s.shock_rebound_base);
  EXPECT_FLOAT_EQ(b->shock_spring, s.shock_spring_max);
  EXPECT_FLOAT_EQ(b->shock_preload, s.shock_preload_min);
  bike_set_rider_springs(b.b, 2, -1);
  bike_set_rider_damping(b.b, 0.25f, 0.75f);
  EXPECT_EQ(b->rider_yspring, 1);
  EXPECT_EQ(b->rider_zspring, 0);
  EXPECT_EQ(b->rider_ydamping, 0.25f);
  EXPECT_EQ(b->rider_zdamping, 0.75f);
}

TEST(BikeSetup, DefaultsOfANewRecord) {
  bare_bike b;
  const stock_bike& s = b->stock;
  EXPECT_FLOAT_EQ(b->final_drive, 48.0f / 13);
  EXPECT_EQ(b->fork_compression, s.fork_compression_base);
  EXPECT_EQ(b->fork_oil_level, s.fork_oil_min);
  EXPECT_FLOAT_EQ(b->fork_spring, (s.fork_spring_min + s.fork_spring_max) / 2);
  EXPECT_FLOAT_EQ(b->shock_preload, s.shock_preload_max / 2);
  EXPECT_EQ(b->rider_zdamping, 0.5f);
  EXPECT_EQ(b->slow_damping_speed, 0);
  EXPECT_EQ(b->max_dab_speed, 30);
  EXPECT_FLOAT_EQ(b->roll_limit_angle, PI_F / 4);
  // Five degrees in radians.
  EXPECT_FLOAT_EQ(b->restricted_lock, 0.08726646f);
  EXPECT_EQ(b->assist_flags, 0x8d);
  EXPECT_EQ(b->arcade_flags & 1, 0);
}

TEST(BikeSetup, AssistBitsChangeOnlyTheirOwnBits) {
  bare_bike b;
  bike_set_auto_align(b.b, 1);
  EXPECT_EQ(b->assist_flags, 0x8d);
  bike_set_auto_align(b.b, 0);
  EXPECT_EQ(b->assist_flags, 0x0d);
  // The two wheelie bits are 0x02 and 0x04. The defaults already hold 0x04, so setting both turns
  // 0x0d into 0x0f, and clearing both leaves 0x09.
  bike_set_stop_wheelies(b.b, 3);
  EXPECT_EQ(b->assist_flags, 0x0f);
  EXPECT_EQ(bike_get_stop_wheelies(b.b), 3);
  bike_set_stop_wheelies(b.b, 0);
  EXPECT_EQ(b->assist_flags, 0x09);
  bike_set_rear_brake_antilock(b.b, 1);
  bike_set_auto_shift(b.b, 1);
  bike_set_auto_dab(b.b, 1);
  bike_set_front_brake_antilock(b.b, 0);
  bike_set_assist_bit0(b.b, 0);
  // From 0x09, the three assists switched on add 0x70, while the two switched off take away 0x08
  // and 0x01.
  EXPECT_EQ(b->assist_flags, 0x70);
  EXPECT_EQ(bike_get_auto_shift(b.b), 1);
  EXPECT_EQ(bike_get_front_brake_antilock(b.b), 0);
  // Only the lowest bit of the value is kept, so 3 is stored as 1, and the assist bits stay as
  // they were.
  bike_set_arcade(b.b, 3);
  EXPECT_EQ(b->arcade_flags, 1);
  EXPECT_EQ(b->assist_flags, 0x70);
}

TEST(BikeControls, AHeldShiftShiftsOnce) {
  bare_bike b;
  struct step {
    // The input given on one call and the gear expected after it. A shift needs an input that
    // differs from the previous one: holding 1 shifts once, while going straight from 1 to -1
    // shifts down without passing 0. An input of 2 shifts nothing.
    int32_t input, gear;
  } steps[] = {{1, 1}, {1, 1}, {1, 1}, {0, 1}, {1, 2}, {-1, 1}, {-1, 1}, {0, 1}, {-1, 0}, {0, 0}, {-1, 0},
               {2, 0}, {0, 0}, {1, 1}};
  for (const step& s : steps) {
    bike_shift_gear(b.b, s.input);
    EXPECT_EQ(bike_gear(b.b), s.gear) << "after " << s.input;
  }
}

TEST(BikeControls, TopGearAndMissingGears) {
  bare_bike five("crf450(2013)");
  // Gears count from 0, so 4 is the top of five. Requests past either end stop at that end: 9
  // gives 4 and -3 gives 0.
  five->gear = 4;
  bike_shift_gear(five.b, 1);
  EXPECT_EQ(five->gear, 4);
  set_gear(five.b, 9);
  EXPECT_EQ(five->gear, 4);
  set_gear(five.b, -3);
  EXPECT_EQ(five->gear, 0);
  bare_bike six("kx125");
  set_gear(six.b, 5);
  EXPECT_EQ(six->gear, 5);
}

TEST(BikeControls, AFallenRiderKeepsOnlyClutchBrakesAndSteering) {
  bare_bike b;
  // A running fall timer makes the throttle, sit, back-up, lean and shift inputs drop out. Each is
  // given a nonzero value here, so a 0 read back shows that it was not taken.
  b->fall_timer = 10;
  bike_set_throttle(b.b, 1);
  bike_set_sit_dab(b.b, 1);
  bike_set_back_up(b.b, 1);
  bike_set_lean(b.b, 1);
  bike_set_clutch(b.b, 0.5f);
  bike_set_front_brake(b.b, 0.75f);
  bike_set_rear_brake(b.b, 0.25f);
  bike_set_steer(b.b, -0.5f);
  bike_shift_gear(b.b, 1);
  EXPECT_EQ(b->throttle, 0);
  EXPECT_EQ(b->sit_dab, 0);
  EXPECT_EQ(b->back_up, 0);
  EXPECT_EQ(b->lean, 0);
  EXPECT_EQ(bike_clutch(b.b), 0.5f);
  EXPECT_EQ(b->front_brake, 0.75f);
  EXPECT_EQ(b->rear_brake, 0.25f);
  EXPECT_EQ(b->steer, -0.5f);
  EXPECT_EQ(b->gear, 0);
  EXPECT_EQ(b->last_shift, 0);
}

class BikeSetupBodies : public bike_test {};

TEST_F(BikeSetupBodies, RiderMassDistributionMovesMassBetweenFrameAndRider) {
  bike_ptr b = make_bike();
  const float total = b->total_mass;
  bike_set_rider_mass_distribution(b.get(), 0.25f);  // taken as 0.33
  // The rider's 5.46875 is split by the clamped share: 0.33 leaves 1.804688 on the rider body and
  // puts the other 3.664063 on the frame. The total must not change.
  EXPECT_NEAR(body_mass(b->frame_body) - b->stock.frame_mass, 3.664063, 1e-5);
  EXPECT_NEAR(body_mass(b->rider_body), 1.804688, 1e-5);
  bike_set_rider_mass_distribution(b.get(), 0.9f);  // taken as 0.5
  EXPECT_NEAR(body_mass(b->rider_body), 2.734375, 1e-5);
  EXPECT_EQ(b->total_mass, total);
  world_step();
}

TEST_F(BikeSetupBodies, ApplySetupPushesTheMenuValues) {
  bike_ptr b = make_bike();
  // The menu settings and server_no_arcade are globals shared with other tests, so both are put
  // back at the end. An ASSERT in between would return early and skip that.
  const bike_setup_settings_record saved = bike_setup_settings;
  bike_apply_setup(b.get());  // the menus' initial values
  EXPECT_FLOAT_EQ(b->max_dab_speed, 29.333334f);
  EXPECT_FLOAT_EQ(b->restricted_lock, 7.5f * 0.017453292f);
  EXPECT_FLOAT_EQ(b->roll_limit_angle, PI_F / 4);
  EXPECT_EQ(b->slow_damping_speed, 40);
  EXPECT_EQ(b->slow_damping_factor, 2);
  EXPECT_FLOAT_EQ(b->fork_compression, b->stock.fork_compression_base);
  EXPECT_FLOAT_EQ(b->final_drive, 48.0f / 13);
  EXPECT_EQ(b->assist_flags, ASSIST_BIT0 | ASSIST_FRONT_ANTILOCK | ASSIST_AUTO_SHIFT | ASSIST_AUTO_DAB |
                                 ASSIST_AUTO_ALIGN);
  EXPECT_EQ(bike_get_arcade(b.get()), 1);
  EXPECT_NEAR(body_mass(b->rider_body), 0.33 * b->stock.rider_mass, 1e-5);

  bike_setup_settings.stop_wheelies = 1;  // "Yes" sets both wheelie bits
  // On the menu's scale 100 means twice the stock base and 0 means half of it; the initial value
  // checked above gives the base itself.
  bike_setup_settings.fork_rebound = 100;
  bike_setup_settings.shock_compression = 0;
  bike_setup_settings.rear_sprocket = 2;
  // The server's ban wins over the menu: arcade was on after the first apply and must now be
  // cleared.
  server_no_arcade = 1;
  bike_apply_setup(b.get());
  EXPECT_EQ(bike_get_stop_wheelies(b.get()), 3);
  EXPECT_FLOAT_EQ(b->fork_rebound, 2 * b->stock.fork_rebound_base);
  EXPECT_FLOAT_EQ(b->shock_compression, 0.5f * b->stock.shock_compression_base);
  EXPECT_FLOAT_EQ(b->final_drive, 50.0f / 13);
  EXPECT_EQ(bike_get_arcade(b.get()), 0);
  bike_setup_settings.stop_wheelies = 2;  // "Front Only": the brake release alone
  // Both wheelie bits are still set from the previous apply, so this also checks that the unwanted
  // one is cleared.
  bike_apply_setup(b.get());
  EXPECT_EQ(bike_get_stop_wheelies(b.get()), 2);
  server_no_arcade = 0;
  bike_setup_settings = saved;
  world_step();
}

TEST_F(BikeSetupBodies, SpeedInMphAlongTheBike) {
  bike_ptr b = make_bike();
  // 22 ft/s is 22 * 3600 / 5280 = 15 mph. Forward is -z, and the 3 ft/s sideways must not count.
  dBodySetLinearVel(b->frame_body, 3, 0, -22);  // 22 ft/s forward
  EXPECT_FLOAT_EQ(bike_speed_mph(b.get()), 15);
  dMatrix3 r;
  dRFromAxisAndAngle(r, 0, 1, 0, PI / 2);  // facing -x now
  dBodySetRotation(b->frame_body, r);
  // The bike now faces -x, so moving along +x is rolling backwards and the speed turns negative.
  dBodySetLinearVel(b->frame_body, 22, 0, 0);
  EXPECT_NEAR(bike_speed_mph(b.get()), -15, 1e-5);
}

}  // namespace
