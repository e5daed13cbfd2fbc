// The settings records against the lists of labels, keys, defaults and limits, the race slots, the bindings, the
// control map rows, the stability group and the key table.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "bike/stock_bike.h"
#include "shell/settings.h"

namespace {

// One setting as the game lists it. Sliders: value is the default, then minimum, maximum, step. Choices: value is
// the default index and items the fixed items (none for lists filled at run time). Text: value is the maximum
// length, minimum 1 for insert mode, text the default.
struct expected_setting {
  const char* label;
  const char* key;
  // Decides which of the entry's pointers the test follows: slider, choice or, for the remaining
  // kind, text.
  int32_t kind;
  double value;
  double minimum;
  double maximum;
  double step;
  // Left empty for the bike row although that list has entries; the test compares it with
  // bike_names instead.
  std::vector<const char*> items;
  // Used by the text rows and also by the bike row, where it is the name expected at the default
  // index.
  const char* text;
};

// Rows stand in the same order as settings_table, because the test pairs them by index. A setting
// added in the middle of that table needs its row at the same place here, or each later row is
// compared with the wrong entry. The bindings that end the table have their own list further down.
// Numbers are compared exactly, so 0.33 here and in the record must be the same double.
const std::vector<expected_setting> expected_settings = {
{"Robot Skill", "skill", SETTING_CHOICE, 0, 0, 0, 0, {"Novice", "Amateur", "Expert"}, ""},
    {"Laps", "laps", SETTING_SLIDER, 5, 0, 50, 1, {}, ""},
    {"Minutes", "minutes", SETTING_SLIDER, 0, 0, 60, 1, {}, ""},
    {"Record Demo", "record", SETTING_CHOICE, 0, 0, 0, 0, {"No", "Yes"}, ""},
    {"Backing Up Aborts Attempt", "time_trial_abort", SETTING_CHOICE, 1, 0, 0, 0, {"No", "Yes"}, ""},
    {"Ghost Fade Distance", "ghost_fade_distance", SETTING_SLIDER, 10, 0, 40, 1, {}, ""},
    {"Playback Mode", "playback_mode", SETTING_CHOICE, 0, 0, 0, 0, {"Playback Only", "Race Against"}, ""},
    {"Track", "track", SETTING_CHOICE, 0, 0, 0, 0, {}, ""},  // the track list, filled at start
    {"Rigid 3rd person camera", "rigid_camera", SETTING_CHOICE, 0, 0, 0, 0, {"No", "Yes"}, ""},
    {"3rd Person Distance", "third_person_distance", SETTING_SLIDER, 10, 5, 40, 1, {}, ""},
    {"3rd Person Height", "third_person_height", SETTING_SLIDER, 5, 0, 20, 1, {}, ""},
    {"Field Of View", "fov", SETTING_SLIDER, 110, 10, 170, 1, {}, ""},
    {"1st Person Angle", "first_person_angle", SETTING_SLIDER, 0, 0, 40, 1, {}, ""},
    {"1st Person Height", "first_person_height", SETTING_SLIDER, 0, 0, 1, 0.03125, {}, ""},
    {"Hide 1st Person Rider", "hide_rider", SETTING_CHOICE, 0, 0, 0, 0, {"No", "Yes"}, ""},
    {"Volume", "volume", SETTING_SLIDER, 10, 0, 10, 1, {}, ""},
    {"Server", "server_name", SETTING_TEXT, 127, 1, 0, 0, {}, "localhost"},
    {"Video Mode", "video_mode", SETTING_CHOICE, 0, 0, 0, 0, {}, ""},  // display modes, filled at start
    {"Terrain Rendering Method", "render_texture", SETTING_CHOICE, 2, 0, 0, 0, {"Software", "Hardware/Copy", "Hardware/Direct", "Shaders/Copy", "Shaders/Direct"}, ""},
    {"Use Shader Programs", "use_shader", SETTING_CHOICE, 1, 0, 0, 0, {"No", "Yes"}, ""},
    {"Use Framebuffer Objects", "use_fbo", SETTING_CHOICE, 1, 0, 0, 0, {"No", "Yes"}, ""},
    {"Enable Ground Mipmaps", "ground_mipmaps", SETTING_CHOICE, 1, 0, 0, 0, {"No", "Yes"}, ""},
    {"Ground Geometric Detail", "ground_detail", SETTING_SLIDER, 50, 0, 100, 1, {}, ""},
    {"Ground Texture Levels", "ground_texture_detail", SETTING_SLIDER, 9, 0, 10, 1, {}, ""},
    {"Ground Texture Resolution", "ground_texture_dim", SETTING_CHOICE, 2, 0, 0, 0, {"32x32", "64x64", "128x128", "256x256", "512x512", "1024x1024"}, ""},
    {"Compress Textures", "texture_compress", SETTING_CHOICE, 1, 0, 0, 0, {"No", "Yes", "Always"}, ""},
    {"Model Geometric Detail", "model_detail", SETTING_SLIDER, 50, 0, 100, 1, {}, ""},
    {"Model Texture Detail", "model_texture_detail", SETTING_SLIDER, 9, 0, 10, 1, {}, ""},
    {"Roost Density", "roost_density", SETTING_SLIDER, 250, 0, 1000, 10, {}, ""},
    {"Enable Reflections", "reflections", SETTING_CHOICE, 1, 0, 0, 0, {"No", "Yes"}, ""},
    {"Enable Lens Flares", "lens_flare", SETTING_CHOICE, 1, 0, 0, 0, {"No", "Yes"}, ""},
    {"Bike", "bike", SETTING_CHOICE, 0, 0, 0, 0, {}, "450sxf(2013)"},  // the 45 stock bikes
    {"Name", "name", SETTING_TEXT, 63, 1, 0, 0, {}, "Joe Motocross"},
    {"Number", "number", SETTING_TEXT, 3, 0, 0, 0, {}, "999"},
    {"Riding Gear", "rider_texture", SETTING_CHOICE, 0, 0, 0, 0, {}, ""},
    {"Helmet", "head_texture", SETTING_CHOICE, 0, 0, 0, 0, {}, ""},
    {"Bike Graphics", "bike_texture", SETTING_CHOICE, 0, 0, 0, 0, {}, ""},
    {"Wheel Graphics", "wheel_texture", SETTING_CHOICE, 0, 0, 0, 0, {}, ""},
    {"Stability", "stability", SETTING_SLIDER, 100, 0, 100, 1, {}, ""},
    {"Leveling", "leveling", SETTING_SLIDER, 20, 0, 100, 1, {}, ""},
    {"Roll Damping", "roll_damping", SETTING_SLIDER, 60, 0, 100, 1, {}, ""},
    {"Roll Limit Angle", "roll_limit_angle", SETTING_SLIDER, 45, 0, 180, 1, {}, ""},
    {"Roll Limit Factor", "roll_limit_factor", SETTING_SLIDER, 10, 0, 64, 1, {}, ""},
    {"Steering Damping", "steering_damping", SETTING_SLIDER, 45, 0, 100, 1, {}, ""},
    {"Steering Strength", "steering_strength", SETTING_SLIDER, 75, 0, 100, 1, {}, ""},
    {"Max Steering Force", "max_steering_force", SETTING_SLIDER, 400, 0, 1000, 5, {}, ""},
    {"Direct Steering", "direct_steering", SETTING_SLIDER, 1, 0, 1, 0.125, {}, ""},
    {"Slow Damping Speed", "slow_damping_speed", SETTING_SLIDER, 40, 0, 100, 1, {}, ""},
    {"Slow Damping Factor", "slow_damping_factor", SETTING_SLIDER, 2, 1, 10, 0.25, {}, ""},
    {"Landing Damping Falloff", "land_damping_falloff", SETTING_SLIDER, 0.25, 0, 0.5, 0.0625, {}, ""},
    {"Landing Damping Factor", "land_damping_factor", SETTING_SLIDER, 2, 1, 3, 0.25, {}, ""},
    {"Full Lock Speed", "full_lock_speed", SETTING_SLIDER, 10, 1, 100, 1, {}, ""},
    {"Restricted Lock Speed", "restricted_lock_speed", SETTING_SLIDER, 50, 1, 100, 1, {}, ""},
    {"Restricted Lock Angle", "restricted_lock", SETTING_SLIDER, 7.5, 0, 45, 0.125, {}, ""},
    {"Arcade Physics", "arcade", SETTING_CHOICE, 1, 0, 0, 0, {"No", "Yes"}, ""},
    {"Front Brake", "front_brake", SETTING_CHOICE, 1, 0, 0, 0, {"Normal", "Antilock"}, ""},
    {"Rear Brake", "rear_brake", SETTING_CHOICE, 0, 0, 0, 0, {"Normal", "Antilock"}, ""},
    {"Stop Wheelies", "stop_wheelies", SETTING_CHOICE, 0, 0, 0, 0, {"No", "Yes", "Front Only"}, ""},
    {"Automatic Shifting", "auto_shift", SETTING_CHOICE, 1, 0, 0, 0, {"No", "Yes"}, ""},
    {"Dab When Stopped", "auto_dab", SETTING_CHOICE, 1, 0, 0, 0, {"No", "Yes"}, ""},
    {"Realign After Fall", "auto_align", SETTING_CHOICE, 1, 0, 0, 0, {"No", "Yes"}, ""},
    {"Sticky Sit/Dab", "sticky_dab", SETTING_CHOICE, 0, 0, 0, 0, {"No", "Yes"}, ""},
    {"Reversed Steering", "reverse_steering", SETTING_CHOICE, 1, 0, 0, 0, {"No", "Yes"}, ""},
    {"Lean Indicator", "lean_indicator", SETTING_CHOICE, 1, 0, 0, 0, {"No", "Yes"}, ""},
    {"Auto Clutch RPMs", "auto_clutch_rpms", SETTING_SLIDER, 5000, 0, 5000, 100, {}, ""},
    {"Braking Torque (Front)", "brake_torque", SETTING_SLIDER, 250, 0, 500, 10, {}, ""},
    {"Braking Torque (Rear)", "rear_brake_torque", SETTING_SLIDER, 250, 0, 500, 10, {}, ""},
    {"Max Dab Speed (MPH)", "max_dab_speed", SETTING_SLIDER, 20, 5, 60, 1, {}, ""},
    {"Countershaft Sprocket", "front_sprocket_adjustment", SETTING_SLIDER, 0, -2, 2, 1, {}, ""},
    {"Rear Sprocket", "rear_sprocket_adjustment", SETTING_SLIDER, 0, -2, 2, 1, {}, ""},
    {"Fork Compression Damping", "fork_compression_adjustment", SETTING_SLIDER, 50, 0, 100, 1, {}, ""},
    {"Fork Rebound Damping", "fork_rebound_adjustment", SETTING_SLIDER, 50, 0, 100, 1, {}, ""},
    {"Fork Spring Rate", "fork_spring_rate_adjustment", SETTING_SLIDER, 50, 0, 100, 1, {}, ""},
    {"Fork Preload", "fork_preload_adjustment", SETTING_SLIDER, 50, 0, 100, 1, {}, ""},
    {"Fork Oil Level", "fork_oil_level_adjustment", SETTING_SLIDER, 50, 0, 100, 1, {}, ""},
    {"Shock Compression Damping", "shock_compression_adjustment", SETTING_SLIDER, 50, 0, 100, 1, {}, ""},
    {"Shock Rebound Damping", "shock_rebound_adjustment", SETTING_SLIDER, 50, 0, 100, 1, {}, ""},
    {"Shock Spring Rate", "shock_spring_rate_adjustment", SETTING_SLIDER, 50, 0, 100, 1, {}, ""},
    {"Shock Preload", "shock_preload_adjustment", SETTING_SLIDER, 50, 0, 100, 1, {}, ""},
    {"Rider Vertical Spring", "rider_yspring", SETTING_SLIDER, 50, 0, 100, 1, {}, ""},
    {"Rider Vertical Damping", "rider_ydamping", SETTING_SLIDER, 50, 0, 100, 1, {}, ""},
    {"Rider Forward Spring", "rider_zspring", SETTING_SLIDER, 50, 0, 100, 1, {}, ""},
    {"Rider Forward Damping", "rider_zdamping", SETTING_SLIDER, 50, 0, 100, 1, {}, ""},
    {"Rider Mass Distribution", "rider_mass_distribution", SETTING_SLIDER, 0.33, 0.33, 0.5, 0.01, {}, ""},
};

// Walks the expected rows and the real table side by side, then follows the pointer that fits the
// kind. Only the rows before the bindings are covered here.
TEST(SettingsRecords, EverySettingHasItsLabelKeyDefaultAndLimitsInOrder) {
  // Stops the test on a mismatch, since the loop would otherwise index settings_table by a size it
  // may not have. The bindings are added because expected_settings leaves them out.
  ASSERT_EQ(settings_table_count, int32_t(expected_settings.size()) + CONTROL_BINDING_COUNT);
  for (size_t i = 0; i < expected_settings.size(); ++i) {
    const expected_setting& x = expected_settings[i];
    const setting_entry& e = settings_table[i];
    // Adds the key to the message of each failure in this pass, which the bare comparisons below
    // would not show.
    SCOPED_TRACE(x.key);
    EXPECT_STREQ(e.key, x.key);
    // Fatal, because the branches below choose the pointer to dereference from the expected kind.
    ASSERT_EQ(e.kind, x.kind);
    // Compares addresses, so looking up the key must lead to this very entry and not to another
    // one carrying the same key.
    EXPECT_EQ(settings_find(x.key), &e);
    if (x.kind == SETTING_SLIDER) {
      ASSERT_NE(e.slider, nullptr);
      EXPECT_STREQ(e.slider->label, x.label);
      EXPECT_EQ(e.slider->value, x.value);
      EXPECT_EQ(e.slider->minimum, x.minimum);
      EXPECT_EQ(e.slider->maximum, x.maximum);
      EXPECT_EQ(e.slider->step, x.step);
    } else if (x.kind == SETTING_CHOICE) {
      ASSERT_NE(e.choice, nullptr);
      const choice_setting& c = *e.choice;
      EXPECT_STREQ(c.label, x.label);
      EXPECT_EQ(c.index, int32_t(x.value));
      // The bike list is checked against the shared array itself: items must point at bike_names,
      // and the default index must land on the expected name. Index 0 gives "450sxf(2013)".
      if (std::strcmp(x.key, "bike") == 0) {
        ASSERT_EQ(c.count, BIKE_CHOICE_COUNT);
        EXPECT_EQ(c.items, bike_names);
        EXPECT_STREQ(c.items[c.index], x.text);
        // Skips the item check, which would compare the bike count with the row's empty list and
        // fail.
        continue;
      }
      // A row with no items demands a count of 0, so lists such as the tracks and video modes must
      // still be unfilled when this runs. The check is fatal because the loop reads as many
      // expected items as the record counts.
      ASSERT_EQ(c.count, int32_t(x.items.size()));
      for (int32_t k = 0; k < c.count; ++k) EXPECT_STREQ(c.items[k], x.items[k]) << k;
    } else {
      ASSERT_NE(e.text, nullptr);
      const text_setting& t = *e.text;
      EXPECT_STREQ(t.label, x.label);
      // For a text row, value is a length and not a default: 3 for "Number", 63 for "Name".
      EXPECT_EQ(t.max_length, int32_t(x.value));
      // Both sides are yes or no answers. Only "Number" has minimum 0, so its insert flag may be
      // anything but 1.
      EXPECT_EQ(t.insert == 1, x.minimum == 1);
      EXPECT_STREQ(t.buffer, x.text);
      EXPECT_EQ(t.cursor, 0);
      // Checks from the terminator up to and including max_length, so the buffer has room for one
      // byte more than the longest text. "Joe Motocross" has 13 characters, which makes this read
      // bytes 13 to 63; "999" fills its field, leaving only byte 3.
      for (int32_t k = int32_t(std::strlen(t.buffer)); k <= t.max_length; ++k) EXPECT_EQ(t.buffer[k], 0) << k;
    }
  }
  EXPECT_EQ(settings_find("slot00"), nullptr);  // the race slots are keyed by number, not through the table
  EXPECT_EQ(settings_find("Laps"), nullptr);    // keys match exactly
  EXPECT_EQ(settings_find(nullptr), nullptr);
}

// Two properties of the table's layout that its users may lean on: the groups lie in unbroken
// runs, and the stability sliders are shared with the table.
TEST(SettingsRecords, GroupsAndTheSetupBlock) {
  // Indexed by group number, so a new group needs its first key added here at the same position.
  const char* const first_of_group[] = {"skill", "video_mode", "bike", "left_key"};
  // Starting at -1 makes the first entry count as a change of group, so group 0 has its first key
  // checked too.
  int32_t group = -1;
  int32_t setup = 0;
  for (int32_t i = 0; i < settings_table_count; ++i) {
    const setting_entry& e = settings_table[i];
    if (e.group != group) {  // groups follow each other in order, each once
      // Accepting only the next number catches both a skipped group and a return to an earlier
      // one. With groups 0, 0, 1, 0 the last entry fails, because 0 differs from 1 and is not 2.
      ASSERT_EQ(e.group, group + 1) << e.key;
      group = e.group;
      EXPECT_STREQ(e.key, first_of_group[group]);
    }
    // The comparison adds 1 for an entry of the setup group and 0 for another.
    setup += e.group == SETTINGS_SETUP;
  }
  EXPECT_EQ(group, SETTINGS_BINDINGS);
  EXPECT_EQ(setup, SETUP_BLOCK_COUNT);

  // The sliders that follow "stability" in the table, up to "restricted_lock" and in the same
  // order. The "stability" slider itself is not a member.
  const char* const group_keys[STABILITY_GROUP_COUNT] = {
      "leveling",           "roll_damping",         "roll_limit_angle",    "roll_limit_factor",
      "steering_damping",   "steering_strength",    "max_steering_force",  "direct_steering",
      "slow_damping_speed", "slow_damping_factor",  "land_damping_falloff", "land_damping_factor",
      "full_lock_speed",    "restricted_lock_speed", "restricted_lock"};
  // Pointer equality shows that the group holds the table's own slider records and not copies, so
  // a value written through stability_group changes the setting itself.
  for (int32_t i = 0; i < STABILITY_GROUP_COUNT; ++i) EXPECT_EQ(stability_group[i], settings_find(group_keys[i])->slider);
}

// bike_names and bike_texture_prefixes are parallel arrays: one index must give a bike and the
// prefix of its skins. Inserting a bike in one means inserting at the same index in the other.
TEST(SettingsRecords, TheBikeChoiceNamesEveryStockBikeOnce) {
  std::set<std::string> seen;
  for (int32_t i = 0; i < BIKE_CHOICE_COUNT; ++i) {
    EXPECT_NE(stock_bike_find(bike_names[i]), nullptr) << bike_names[i];
    // insert reports false in second when the name is already in the set, which is how a duplicate
    // is caught.
    EXPECT_TRUE(seen.insert(bike_names[i]).second) << bike_names[i];
    const size_t n = std::strlen(bike_texture_prefixes[i]);
    // At least one character has to stand before the closing dash, so "-" alone fails. The length
    // test comes first and stops an empty prefix from being read at n - 1, which would wrap round.
    EXPECT_TRUE(n > 1 && bike_texture_prefixes[i][n - 1] == '-') << bike_texture_prefixes[i];
  }
  EXPECT_STREQ(bike_names[0], "450sxf(2013)");
  // Fixed indexes pin the order of the list as well as its content; the loop above would pass with
  // the bikes rearranged.
  EXPECT_STREQ(bike_names[41], "rs50cr");
  EXPECT_STREQ(bike_texture_prefixes[41], "cr125-");  // the 50 cc bikes wear the 125s' skins
  EXPECT_STREQ(bike_texture_prefixes[18], "crf250v2010-");
}

TEST(SettingsRecords, FortyRaceSlotsWithSixRidersAtTheMiddleGates) {
  const char* const items[] = {"Empty", "Human", "Robot", "Robot (2 stroke)", "Robot (4 stroke)"};
  for (int32_t i = 0; i < RACE_SLOT_SETTINGS; ++i) {
    const choice_setting& c = race_slot_settings[i];
    // One side is a std::string, so this compares the characters and not the pointers. Labels
    // count from 1: index 0 is "Gate 1".
    EXPECT_EQ(c.label, "Gate " + std::to_string(i + 1));
    ASSERT_EQ(c.count, 5);
    for (int32_t k = 0; k < 5; ++k) EXPECT_STREQ(c.items[k], items[k]);
    const int32_t gate = i + 1;
    // Index 19 is gate 20, the human. Gates 18, 19, 21, 22 and 23 are robots, which makes six
    // riders with him; the remaining gates are empty.
    const int32_t expected = gate == 20 ? SLOT_HUMAN : gate == 18 || gate == 19 || (gate >= 21 && gate <= 23) ? SLOT_ROBOT
                                                                                                             : SLOT_EMPTY;
    EXPECT_EQ(c.index, expected) << c.label;
  }
}

// One control as the player first finds it: its menu label, its key in the settings table and the
// keyboard key it starts on.
struct expected_binding {
  const char* label;
  const char* key;
  const char* key_name;
};
// In the order of control_bindings, since the test pairs them by index. More rows than
// CONTROL_BINDING_COUNT would not compile.
const expected_binding expected_bindings[CONTROL_BINDING_COUNT] = {
    {"Left", "left_key", "left"},
    {"Right", "right_key", "right"},
    {"Throttle", "throttle_key", "x"},
    {"Front Brake", "front_brake_key", "c"},
    {"Rear Brake", "rear_brake_key", "v"},
    {"Upshift", "upshift_key", "up"},
    {"Downshift", "downshift_key", "down"},
    {"Clutch", "clutch_key", "z"},
    {"Sit/Dab", "dab_key", "right ctrl"},
    {"Back up", "back_up_key", "b"},
    {"Lean Forward", "lean_forward_key", "n"},
    {"Lean Backward", "lean_backward_key", "m"},
    {"Pause", "pause_key", "pause"},
    {"Step", "step_key", "."},
    {"Rewind", "rewind_key", "\\"},
    {"Skip", "skip_key", "/"},
    {"Previous Bike", "prev_key", "["},
    {"Next Bike", "next_key", "]"},
    {"Chat", "console_key", "t"},
    {"Screenshot", "screenshot_key", "s"},
};

// Reaches each binding twice, by position in control_bindings and by key through the settings
// table, and expects the same record both ways. The control map is then checked against the
// labels.
TEST(SettingsRecords, TwentyBindingsOnTheirDefaultKeysAndTheControlMap) {
  for (int32_t i = 0; i < CONTROL_BINDING_COUNT; ++i) {
    const control_binding& b = control_bindings[i];
    const expected_binding& x = expected_bindings[i];
    EXPECT_STREQ(b.label, x.label);
    EXPECT_STREQ(b.key_name, x.key_name);
    // By default no control has an axis, yet the range is already set to 0 to 1.
    EXPECT_EQ(b.axis_name, nullptr);
    EXPECT_EQ(b.axis_min, 0.0f);
    EXPECT_EQ(b.axis_max, 1.0f);
    const setting_entry* e = settings_find(x.key);
    // Fatal because the next lines read through the entry.
    ASSERT_NE(e, nullptr) << x.key;
    EXPECT_EQ(e->kind, SETTING_BINDING);
    EXPECT_EQ(e->binding, &b);
  }
  struct row {
    const char* label;
    int32_t channel;
    float scale;
  };
  // Opposed controls share a channel and differ in the sign of their scale: "Left" is +1 and
  // "Right" -1 on CHANNEL_STEER, and the shifts and leans pair up likewise. "Lean Forward" is the
  // negative one, so a swapped sign would reverse a control without changing its channel.
  const row rows[] = {{"Left", CHANNEL_STEER, 1},           {"Right", CHANNEL_STEER, -1},
                      {"Throttle", CHANNEL_THROTTLE, 1},    {"Front Brake", CHANNEL_FRONT_BRAKE, 1},
                      {"Rear Brake", CHANNEL_REAR_BRAKE, 1}, {"Upshift", CHANNEL_SHIFT, 1},
                      {"Downshift", CHANNEL_SHIFT, -1},     {"Clutch", CHANNEL_CLUTCH, 1},
                      {"Sit/Dab", CHANNEL_SIT_DAB, 1},      {"Back up", CHANNEL_BACK_UP, 1},
                      {"Lean Forward", CHANNEL_LEAN, -1},   {"Lean Backward", CHANNEL_LEAN, 1}};
  // The map's rows follow the first twelve bindings in order; those from "Pause" on are not
  // expected among them.
  for (int32_t i = 0; i < 12; ++i) {
    ASSERT_NE(control_map[i].binding, nullptr);
    EXPECT_STREQ(control_map[i].binding->label, rows[i].label);
    EXPECT_EQ(control_map[i].channel, rows[i].channel);
    EXPECT_EQ(control_map[i].scale, rows[i].scale);
    // The value is expected at rest, so no control input may have been stored in the map before
    // this test.
    EXPECT_EQ(control_map[i].value, 0.0f);
  }
  // The row after the twelfth has no binding, which marks where the used rows end. A control added
  // to the map moves this index and the loop's limit.
  EXPECT_EQ(control_map[12].binding, nullptr);
}

}  // namespace
