// The bike setup screens through the event queue: each row's edit reaching the ridden bike's record, the bike and
// stability rules, nothing pushed without a race, and pictures of the three screens.
#include <cmath>

#include "menu_fixture.h"

#include "base/math_constants.h"
#include "bike/bike_record.h"
#include "bike/bike_setup.h"
#include "physics/physics_world.h"
#include "race/race_state.h"
#include "shell/config_file.h"
#include "shell/settings_bike_setup.h"
#include "shell/texture_variants.h"

namespace {

#define KEY(name) (menu_keys.name)

// Puts a real bike in rider slot 0 under local control, which is what makes it the ridden bike
// that the menu edits are expected to reach. The tests read the bike's own fields, so a setting
// that changes without reaching the bike fails them.
class MenuSetupTest : public MenuTest {
 protected:
  bike_record* bike = nullptr;
  // The world and the contact group are made only when missing and are not destroyed in TearDown,
  // so a later test in the same process goes on with them. If the bike can't be created the
  // assertion returns before the slot is filled.
  void SetUp() override {
    MenuTest::SetUp();
    if (!physics_world) physics_world = dWorldCreate();
    if (!contact_group) contact_group = dJointGroupCreate(0);
    bike = bike_create("450sxf(2013)", 0, "999", nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(bike, nullptr);
    rider_slots[0] = bike;
    rider_control[0] = CONTROL_LOCAL;
    viewed_slot = 0;
  }
  // The slot is emptied before the bike is freed, so that it doesn't point to a freed record while
  // the base class tears down. The bike is null here when SetUp stopped at its assertion.
  void TearDown() override {
    rider_slots[0] = nullptr;
    if (bike) bike_free(bike);
    MenuTest::TearDown();
  }
};

TEST_F(MenuSetupTest, StabilityRowsReachTheRiddenBikeThroughTheirSetters) {
  // Paired by index with stability_group, whose setting i sits on row 1 + i of the screen.
  // Reordering one list without the other compares a slider with the wrong field.
  float bike_record::*fields[STABILITY_GROUP_COUNT] = {
      &bike_record::leveling,           &bike_record::roll_damping,        &bike_record::roll_limit_angle,
      &bike_record::roll_limit_factor,  &bike_record::steering_damping,    &bike_record::steering_strength,
      &bike_record::max_steering_force, &bike_record::direct_steering,     &bike_record::slow_damping_speed,
      &bike_record::slow_damping_factor, &bike_record::land_damping_falloff, &bike_record::land_damping_factor,
      &bike_record::full_lock_speed,    &bike_record::restricted_lock_speed, &bike_record::restricted_lock};
  open(MENU_STABILITY);
  for (int32_t i = 0; i < STABILITY_GROUP_COUNT; ++i) {
    slider_setting* s = stability_group[i];
    const double saved = s->value;
    to_row(1 + i);
    keys({KEY(left)});
    if (s->value == saved) keys({KEY(right)});  // at its minimum: step up instead
    ASSERT_NE(s->value, saved) << s->label;
    // Entries 2 (roll_limit_angle) and 14 (restricted_lock) are degrees in the setting and radians
    // in the bike, so 45 on the slider is expected as about 0.785. The others go over unscaled.
    const bool angle = i == 2 || i == 14;
    EXPECT_NEAR(bike->*fields[i], float(s->value * (angle ? PI / 180 : 1)), 1e-4) << s->label;
    s->value = saved;
  }
  // The assignments above put back just the settings; the bike still holds the stepped values
  // until this push.
  settings_push_bike_setup();
}

TEST_F(MenuSetupTest, AssistRowsSetTheirBitsAndNoArcadeKeepsArcadeOff) {
  // The value read from the bike need not be the choice's index: stop_wheelies_setting at 1 reads
  // back as 3 and at 2 as 2, hence the separate want column and the two entries for row 18.
  const struct {
    int32_t row;
    choice_setting* choice;
    int32_t index;
    int32_t (*read)(const bike_record*);
    int32_t want;
  } cases[] = {
      {15, &arcade_setting, 1, bike_get_arcade, 1},
      {16, &front_brake_setting, 1, bike_get_front_brake_antilock, 1},
      {17, &rear_brake_setting, 0, bike_get_rear_brake_antilock, 0},
      {18, &stop_wheelies_setting, 1, bike_get_stop_wheelies, 3},
      {18, &stop_wheelies_setting, 2, bike_get_stop_wheelies, 2},
      {19, &auto_shift_setting, 0, bike_get_auto_shift, 0},
      {20, &auto_dab_setting, 1, bike_get_auto_dab, 1},
      {22, &auto_align_setting, 0, bike_get_auto_align, 0},
  };
  open(MENU_BIKE_SETUP);
  for (const auto& c : cases) {
    const int32_t saved = c.choice->index;
    to_row(c.row);
    // Adding count - 1 steps back without going negative: for index 0 of two choices it gives (0 +
    // 1) % 2 = 1, and Enter then wraps round to 0.
    c.choice->index = (c.index + c.choice->count - 1) % c.choice->count;  // one before, Enter steps onto it
    keys({KEY(enter)});
    EXPECT_EQ(c.choice->index, c.index) << c.choice->label;
    EXPECT_EQ(c.read(bike), c.want) << c.choice->label;
    c.choice->index = saved;
  }
  // With the server's ban on, the setting and the bike may disagree. The ban is lifted again
  // before the closing push, so that the push isn't made under it.
  server_no_arcade = 1;
  to_row(15);
  arcade_setting.index = 0;
  keys({KEY(right)});
  EXPECT_EQ(arcade_setting.index, 1);  // the menu may say Yes ...
  EXPECT_EQ(bike_get_arcade(bike), 0);  // ... the bike keeps it off
  server_no_arcade = 0;
  arcade_setting.index = 1;
  settings_push_bike_setup();
}

TEST_F(MenuSetupTest, SetupSlidersAndSuspensionGoInThroughTheWholeSetup) {
  open(MENU_BIKE_SETUP);
  // One press to the left takes 100 off the slider, and the bike must show the same drop at once.
  const double clutch = auto_clutch_rpms_setting.value;
  to_row(11);
  keys({KEY(left)});
  EXPECT_FLOAT_EQ(bike->auto_clutch_rpms, float(clutch - 100));
  auto_clutch_rpms_setting.value = clutch;
  open(MENU_SUSPENSION);
  const float drive = bike->final_drive;
  to_row(11);  // "Rear Sprocket"
  // Just the direction is checked: one step up on the sprocket raises final_drive. The setting is
  // then put back to 0 by number, not from a saved value.
  keys({KEY(right)});
  EXPECT_GT(bike->final_drive, drive);
  rear_sprocket_adjustment_setting.value = 0;
  const float spring = bike->rider_yspring;
  to_row(12);
  keys({KEY(right)});
  // One slider step is worth 0.01 on the bike, so the setting and the field are on different
  // scales.
  EXPECT_NEAR(bike->rider_yspring, spring + 0.01f, 1e-5);
  rider_yspring_setting.value = 50;
  settings_push_bike_setup();
}

TEST_F(MenuSetupTest, StabilityAppliesPresetsOnlyAcrossAnIntegerAndStarOpensTheAdvancedScreen) {
  open(MENU_BIKE_SETUP);
  to_row(10);
  const double saved = stability_setting.value;
  const double level = leveling_setting.value;
  stability_setting.value = 49.5;
  // 77 serves as a marker: if the presets are applied it is overwritten, if they aren't it
  // survives. It is set again before each step for that reason.
  leveling_setting.value = 77;  // no preset gives this
  keys({KEY(right)});  // 50.5: presets applied for 50
  EXPECT_NE(leveling_setting.value, 77);
  leveling_setting.value = 77;
  stability_setting.value = 50.25;
  keys({KEY(left)});  // 49.25 crosses again; 50.25 -> 50.75 would not
  EXPECT_NE(leveling_setting.value, 77);
  leveling_setting.value = 77;
  stability_setting.value = 50.1;
  // The shorter step takes 50.1 to 50.6, which stays within 50. With the usual step of 1 it would
  // reach 51.1 and apply the presets.
  stability_setting.step = 0.5;
  keys({KEY(right)});
  EXPECT_EQ(leveling_setting.value, 77);  // within one integer: nothing applied
  stability_setting.step = 1;
  keys({'*'});
  EXPECT_EQ(current_menu_screen, MENU_STABILITY);
  EXPECT_NEAR(stability_setting.value, 50.6, 1e-5);
  stability_setting.value = saved;
  leveling_setting.value = level;
  // Presets for other values were applied on the way, so those for the saved value are applied
  // again; the cast drops its fraction. The push then brings the bike into line.
  config_apply_stability(int32_t(saved));
  settings_push_bike_setup();
}

TEST_F(MenuSetupTest, ANewBikeGetsDefaultGraphicsAndTheSameBikeThroughTheChooserChangesNothing) {
  open(MENU_BIKE_SETUP);
  to_row(3);
  const int32_t saved = bike_setting.index;
  // A variant other than 0 is chosen where there is one, so that the reset to 0 on a real change
  // of bike can be seen.
  bike_texture_setting.index = bike_texture_setting.count > 1 ? 1 : 0;
  rider_info_changed = 0;
  keys({KEY(enter)});
  ASSERT_EQ(current_menu_screen, MENU_CHOOSER);
  // Items start at row 2, below Cancel and Prev Page. With 20 items a page, bike 23 is row 2 + 3 =
  // 5 on page 1. The page is set directly, and the empty frame lets the screen take it before
  // Enter.
  keys(repeat(KEY(down), 2 + saved % MENU_PAGE_ROWS));
  list_chooser.page = saved / MENU_PAGE_ROWS;
  frame({});
  keys({KEY(enter)});  // the same bike
  EXPECT_EQ(current_menu_screen, MENU_BIKE_SETUP);
  EXPECT_EQ(bike_setting.index, saved);
  EXPECT_EQ(rider_info_changed, 0);
  to_row(3);
  bike_texture_setting.index = bike_texture_setting.count > 1 ? 1 : 0;
  keys({KEY(right)});
  EXPECT_EQ(bike_setting.index, (saved + 1) % bike_setting.count);
  EXPECT_EQ(bike_texture_setting.index, 0);
  EXPECT_EQ(rider_info_changed, 1);
  bike_setting.index = saved;
  // The index was put back by assignment, so the graphics variants are rebuilt to match the bike
  // it names.
  bike_texture_variants_rebuild();
}

TEST_F(MenuSetupTest, WithoutARiddenBikeOnlyTheSettingsChange) {
  // A robot in the viewed slot means there is no ridden bike, although the slot is still filled.
  rider_control[0] = CONTROL_ROBOT;
  open(MENU_STABILITY);
  const float before = bike->leveling;
  to_row(1);
  keys({KEY(right)});
  EXPECT_EQ(bike->leveling, before);
  // The key did change the setting, so its step is taken back by hand, and the slot is made local
  // again before the push so that there is a ridden bike to receive it.
  leveling_setting.value -= 1;
  rider_control[0] = CONTROL_LOCAL;
  settings_push_bike_setup();
}

TEST_F(MenuSetupTest, PicturesOfTheSetupScreens) {
  open(MENU_BIKE_SETUP);
  picture("menu_bike_setup");
  open(MENU_SUSPENSION);
  picture("menu_suspension");
  open(MENU_STABILITY);
  picture("menu_stability");
}

// Variants: a name without the prefix, a normal map and a scrambled image give "default" and the last one.
TEST(TextureVariants, OnlyPrefixedColourImagesCountAndScramIsDroppedFromThePath) {
  const std::string folder = scratch_dir("texture_variants");
  std::filesystem::create_directories(folder + "/riders");
  for (const char* n : {"riders/other-a.png", "riders/rider_body-red_norm.png", "riders/rider_body-blue.png.scram"})
    std::ofstream(folder + "/" + n) << "x";
  setenv("ZV_HOME", folder.c_str(), 1);
  // File lookups are remembered, so both memories are dropped after ZV_HOME changes; otherwise the
  // listing could come from the folders used before.
  file_index_forget();
  search_dirs_forget();
  texture_variant_list list;
  list_texture_variants(&list, "rider_body-");
  // Two entries are left from three files: "default", which has no path, and "blue", the part
  // between the prefix and the extension.
  ASSERT_EQ(list.names.size(), 2u);
  EXPECT_EQ(list.paths[0], nullptr);
  EXPECT_STREQ(list.names[0], "default");
  EXPECT_STREQ(list.paths[1], "@riders/rider_body-blue.png");
  EXPECT_STREQ(list.names[1], "blue");
  // Forgotten once more, so that later tests don't find entries of the folder removed below.
  file_index_forget();
  search_dirs_forget();
  unsetenv("ZV_HOME");
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}

}  // namespace
