// The setup records feeding the bike floor's setup values: the defaults agree, and neighbouring pairs do not swap.
#include <gtest/gtest.h>

#include <cstring>

#include "bike/bike_setup.h"
#include "shell/settings.h"
#include "shell/settings_bike_setup.h"

namespace {

// Comparing the whole record with memcmp also covers fields the next test does not name. It needs
// the setting records to be at their defaults when it runs.
TEST(SettingsBikeSetup, TheDefaultRecordsGiveTheDefaultSetupValues) {
  const bike_setup_settings_record saved = bike_setup_settings;
  settings_push_bike_setup();
  EXPECT_EQ(std::memcmp(&saved, &bike_setup_settings, sizeof saved), 0);
  bike_setup_settings = saved;
}

TEST(SettingsBikeSetup, EachRecordReachesItsOwnValue) {
  const bike_setup_settings_record saved = bike_setup_settings;
  // The position in this list fixes the expected value: entry i gets 1 + i, so
  // restricted_lock_setting at index 8 must arrive as 9. In the rider names, y feeds the vertical
  // fields and z the forward ones.
  slider_setting* sliders[] = {&front_sprocket_adjustment_setting, &rear_sprocket_adjustment_setting,
                               &brake_torque_setting,              &rear_brake_torque_setting,
                               &rider_yspring_setting,             &rider_zspring_setting,
                               &rider_ydamping_setting,            &rider_zdamping_setting,
                               &restricted_lock_setting,           &max_dab_speed_setting};
  double old[std::size(sliders)];
  for (size_t i = 0; i < std::size(sliders); ++i) {
    old[i] = sliders[i]->value;
    // Small distinct whole numbers compare exactly after the push, and two crossed fields cannot
    // both pass.
    sliders[i]->value = 1 + double(i);
  }
  const int32_t old_front = front_brake_setting.index, old_rear = rear_brake_setting.index;
  const int32_t old_wheelies = stop_wheelies_setting.index;
  // Front and rear get the reverse of their defaults, 1 and 0, so a push that left the old values
  // would show.
  front_brake_setting.index = 0;
  rear_brake_setting.index = 1;
  stop_wheelies_setting.index = 2;
  settings_push_bike_setup();
  const bike_setup_settings_record& m = bike_setup_settings;
  EXPECT_EQ(m.countershaft_sprocket, 1);
  EXPECT_EQ(m.rear_sprocket, 2);
  EXPECT_EQ(m.brake_torque_front, 3);
  EXPECT_EQ(m.brake_torque_rear, 4);
  EXPECT_EQ(m.rider_vertical_spring, 5);
  EXPECT_EQ(m.rider_forward_spring, 6);
  EXPECT_EQ(m.rider_vertical_damping, 7);
  EXPECT_EQ(m.rider_forward_damping, 8);
  EXPECT_EQ(m.restricted_lock_angle, 9);
  EXPECT_EQ(m.max_dab_speed_mph, 10);
  EXPECT_EQ(m.front_brake, 0);
  EXPECT_EQ(m.rear_brake, 1);
  EXPECT_EQ(m.stop_wheelies, 2);
  // The checks above are EXPECT, not ASSERT, so a failure still reaches these lines and later
  // tests see the old records.
  for (size_t i = 0; i < std::size(sliders); ++i) sliders[i]->value = old[i];
  front_brake_setting.index = old_front;
  rear_brake_setting.index = old_rear;
  stop_wheelies_setting.index = old_wheelies;
  bike_setup_settings = saved;
}

}  // namespace
