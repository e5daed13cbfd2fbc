// "@config" and the setup files: the round trip, the reading rules, the stability presets and the binding texts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/message_line.h"
#include "shell/config_file.h"
#include "shell/config_values.h"
#include "shell/settings.h"
#include "shell/shell_doors.h"
#include "shell/shell_services.h"
#include "shell/ui.h"
#include "settings_snapshot.h"
#include "support/message_watch.h"
#include "support/scratch_data.h"

namespace {

// Runs config_read, config_write and the setup file functions in a scratch folder and checks the
// settings they change and the bytes they write. read_config puts a text on disk and loads it,
// written saves the current settings and returns the file, and the round trips chain the two. The
// settings are globals shared by the whole test program, so the fixture holds a snapshot of them
// and puts the replaced texture hook back afterwards.
class ConfigFile : public testing::Test {
 protected:
  void SetUp() override {
    // The bike's texture list is the menus' (installed by other tests of this program): without it a "bike=" line
    // only goes back to the first graphics, whatever ran before.
    kept_refill = bike_texture_variants_refill;
    bike_texture_variants_refill = [] { bike_texture_setting.index = 0; };
    scratch_data_enter(&root, &data);
    // The tests read and write files here directly. The folder must exist first, because
    // std::ofstream does not create folders.
    user = root + "/xdg/Tarvex/";
    std::filesystem::create_directories(user);
  }
  void TearDown() override {
    scratch_data_leave(root);
    bike_texture_variants_refill = kept_refill;
  }
  // GoogleTest builds a new fixture object for each test, so this member lives from before SetUp
  // until after TearDown.
  settings_snapshot kept;
  void (*kept_refill)() = nullptr;
  // Reads a "@config" of these lines.
  void read_config(const std::string& text) {
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // config_read. Binary mode keeps line ends as given, which the carriage return case needs.
    std::ofstream(user + "config", std::ios::binary) << text;
    // The file was put there behind the program's back, so the file index is dropped before the
    // read.
    file_index_forget();
    config_read();
  }
  std::string written() {
    config_write();
    return read_whole_file(user + "config");
  }
  std::string root, data, user;
};

// The first output may differ from the input, as laps=7 comes back as laps=7.000000. The exact
// comparison is therefore between the first output and what is written after reading it again.
TEST_F(ConfigFile, WritingWhatWasReadGivesTheSameBytes) {
  read_config("laps=7\nbike=kx125\nname=Ann Rider\nfov=95\nslot05=Robot\nxres=800\nvolume=3\n"
              "throttle_key=(-1.000000,1.000000)Joystick1 axis 0\nserver_name_hist03=race.example.net\n"
              "stability=40\nroll_damping=12.5\nvideo_mode=Windowed\n");
  std::string first = written();
  EXPECT_NE(first.find("laps=7.000000\n"), std::string::npos);
  EXPECT_NE(first.find("bike=kx125\n"), std::string::npos);
  EXPECT_NE(first.find("slot05=Robot\n"), std::string::npos);
  EXPECT_NE(first.find("throttle_key=(-1.000000,1.000000)Joystick1 axis 0\n"), std::string::npos);
  EXPECT_NE(first.find("roll_damping=12.500000\n"), std::string::npos);
  EXPECT_NE(first.find("server_name_hist03=race.example.net\n"), std::string::npos);
  // rfind with position 0 tests for a prefix: the file must open with these two lines.
  EXPECT_EQ(first.rfind("xres=800\nyres=", 0), 0u);
  read_config(first);
  EXPECT_EQ(written(), first);
}

// Every record moved away from its value: sliders to a point between their ends, choices to another item, texts and
// bindings to texts of their own.
void scramble_every_setting(int variant) {
  for (int32_t i = 0; i < settings_table_count; ++i) {
    const setting_entry& e = settings_table[i];
    // On a slider from 0 to 100, variant 0 gives 75 and variant 1 gives 25.
    if (e.slider) e.slider->value = e.slider->minimum + (e.slider->maximum - e.slider->minimum) * (variant ? 0.25 : 0.75);
    if (e.choice && e.choice->count > 0) e.choice->index = variant ? 0 : e.choice->count - 1;
    if (e.text) ui_text_field_set(e.text, variant ? "b" : "abc");
    // One of the two names is set and the other is null, so the variants also switch between a key
    // and an axis.
    if (e.binding) {
      e.binding->key_name = variant ? nullptr : "f1";
      e.binding->axis_name = variant ? "Joystick1 axis 2" : nullptr;
      // Both are multiples of 1/16, exact in a float and in six decimals, so the text form loses
      // nothing.
      e.binding->axis_min = 0.0625f, e.binding->axis_max = -0.9375f;
    }
  }
  for (choice_setting& c : race_slot_settings) c.index = variant ? 4 : 1;
  config_values.xres = variant ? 1024 : 333;
  std::snprintf(config_values.server_name_history[7], SERVER_HISTORY_BYTES, "%s", variant ? "one" : "two");
}

// The second scramble makes the test mean something: without it, a config_read that did nothing
// would still pass. The ASSERT_NE proves the settings really moved before first is read back.
TEST_F(ConfigFile, EverySettingSurvivesTheRoundTrip) {
  scramble_every_setting(0);
  std::string first = written();
  scramble_every_setting(1);
  ASSERT_NE(written(), first);
  read_config(first);
  EXPECT_EQ(written(), first);
}

// A value between two rows is mixed in proportion. 37.9 is cut to 37, which lies 0.85 of the way,
// so roll damping is 50 + 10 * 0.85 = 58.5 and the lock 15 - 5 * 0.85 = 10.75.
TEST_F(ConfigFile, StabilityPresetsInterpolateBetweenRows) {
  struct stability_case {
    const char* line;
    double roll_damping, roll_limit_angle, roll_limit_factor, slow_damping_factor, restricted_lock;
  };
  const stability_case cases[] = {
      {"stability=50\n", 65, 42.5, 21, 1.75, 7.5},
      {"stability=100\n", 80, 35, 32, 2, 5},
      {"stability=0\n", 40, 90, 0, 1, 45},
      {"stability=37.9\n", 50 + 10 * 0.85, 45, 5 + 5 * 0.85, 1 + 0.5 * 0.85, 15 - 5 * 0.85},  // truncated to 37
  };
  for (const stability_case& c : cases) {
    read_config(c.line);
    EXPECT_NEAR(roll_damping_setting.value, c.roll_damping, 1e-4) << c.line;
    EXPECT_NEAR(roll_limit_angle_setting.value, c.roll_limit_angle, 1e-4) << c.line;
    EXPECT_NEAR(roll_limit_factor_setting.value, c.roll_limit_factor, 1e-4) << c.line;
    EXPECT_NEAR(slow_damping_factor_setting.value, c.slow_damping_factor, 1e-4) << c.line;
    EXPECT_NEAR(restricted_lock_setting.value, c.restricted_lock, 1e-4) << c.line;
  }
  EXPECT_EQ(config_apply_stability(50), 2);
  EXPECT_EQ(config_apply_stability(100), 4);
  read_config("stability=100\nroll_damping=10\n");  // a group key after it overrides the preset
  EXPECT_DOUBLE_EQ(roll_damping_setting.value, 10);
}

TEST_F(ConfigFile, LinesThatDoNotParseLeaveTheirSettings) {
  read_config("laps=4\nfov=100\nxres=700\n");
  // Spaces around "=" and a line without "=" leave the value alone, so xres stays 700. The later
  // laps=99 still counts after the bad laps line and is clamped to 50.
  read_config("laps=abc\nfov=nan\nfov=inf\nxres=zz\nxres = 800\nyres\nlaps=99\r\n");
  EXPECT_DOUBLE_EQ(laps_setting.value, 50);  // clamped; the carriage return is not part of the value
  EXPECT_DOUBLE_EQ(fov_setting.value, 100);
  EXPECT_EQ(config_values.xres, 700);
  read_config("laps=1e400\n");
  EXPECT_DOUBLE_EQ(laps_setting.value, 50);
}

TEST_F(ConfigFile, BikeNamesHistoryAndTheFbo) {
  read_config("bike=crf250\n");
  EXPECT_STREQ(bike_setting.items[bike_setting.index], "crf250(2008)");
  bike_texture_setting.index = 0;
  read_config("bike=no such bike\n");
  EXPECT_STREQ(bike_setting.items[bike_setting.index], "crf250(2008)");
  EXPECT_EQ(bike_texture_setting.index, 0);

  // 127 characters is the longest entry kept. One of 128 is dropped whole, not cut, and a
  // one-digit index is not taken either, so entry 1 stays empty.
  std::string long127(127, 'h'), long128(128, 'h');
  read_config("server_name_hist00=" + long127 + "\nserver_name_hist01=" + long128 + "\nserver_name_hist1=x\n");
  EXPECT_EQ(config_values.server_name_history[0], long127);
  EXPECT_STREQ(config_values.server_name_history[1], "");

  // use_fbo=No by itself selects Hardware/Copy, but a render_texture line after it wins.
  read_config("use_fbo=No\nrender_texture=Shaders/Direct\n");
  EXPECT_STREQ(render_texture_setting.items[render_texture_setting.index], "Shaders/Direct");
  read_config("use_fbo=No\n");
  EXPECT_STREQ(render_texture_setting.items[render_texture_setting.index], "Hardware/Copy");

  read_config("track=nowhere\n");
  EXPECT_STREQ(config_values.start_track_name, "nowhere");
}

TEST_F(ConfigFile, BindingTexts) {
  control_binding b = {};
  config_parse_binding(&b, "(-1,1)Joystick1 axis 0");
  EXPECT_STREQ(b.axis_name, "Joystick1 axis 0");
  EXPECT_EQ(b.key_name, nullptr);
  EXPECT_FLOAT_EQ(b.axis_min, -1);
  EXPECT_FLOAT_EQ(b.axis_max, 1);
  config_parse_binding(&b, "(k)right ctrl");
  EXPECT_STREQ(b.key_name, "right ctrl");
  EXPECT_EQ(b.axis_name, nullptr);
  config_parse_binding(&b, "  x");
  EXPECT_STREQ(b.key_name, "x");
  // The brackets hold no numbers, so the whole text becomes the key name and the axis range from
  // the first parse stays.
  config_parse_binding(&b, "(a,b)c");
  EXPECT_STREQ(b.key_name, "(a,b)c");
  EXPECT_FLOAT_EQ(b.axis_max, 1);
}

TEST_F(ConfigFile, SetupFilesStayInTheirFolderAndCarryOnlyTheSetup) {
  message_watch messages;
  laps_setting.value = 3;
  read_config("bike=yz125\nnumber=42\n");
  ASSERT_EQ(setup_file_write("race day"), 1);
  std::string setup = read_whole_file(user + "setups/race day");
  EXPECT_EQ(setup.rfind("bike=yz125\nname=", 0), 0u);
  EXPECT_EQ(setup.find("laps="), std::string::npos);
  for (const char* bad : {"../config", "a/b", "..", ""}) {
    EXPECT_EQ(setup_file_write(bad), 0) << bad;
    EXPECT_EQ(setup_file_read(bad), 0) << bad;
  }
  EXPECT_TRUE(messages.saw("Error writing setup"));

  EXPECT_TRUE(messages.saw("Error reading setup"));
  // Adds a key that setup files don't carry, to show that reading skips it. The bike is changed
  // next, so that the read has something to bring back.
  std::ofstream(user + "setups/race day", std::ios::app) << "laps=9\n";
  read_config("bike=kx125\n");
  file_index_forget();
  ASSERT_EQ(setup_file_read("race day"), 1);
  EXPECT_STREQ(bike_setting.items[bike_setting.index], "yz125");
  EXPECT_DOUBLE_EQ(laps_setting.value, 3);  // not a setup key
  EXPECT_TRUE(messages.saw("Setup updated"));
}

}  // namespace
