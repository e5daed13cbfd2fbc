// The graphics and sound screens through the event queue: presets setting their records and the heading naming
// the match, the two settings that take effect at once, the video modes from the platform's list and the switch,
// what the driver can do beside the method and shader rows, the volume reaching the mixer, and pictures.
#include <cstring>

#include "menu_fixture.h"

#include "bike/dirt_spray.h"
#include "bike/bike_identity.h"
#include "bike/bike_record.h"
#include "graphics/model_draw.h"
#include "physics/physics_world.h"
#include "platform/quav_audio.h"
#include "platform/quav_display_modes.h"
#include "platform/quav_mixer.h"
#include "platform/quav_window.h"
#include "race/race_state.h"
#include "scene/engine_sound.h"
#include "scene/scene_services.h"
#include "shell/config_values.h"
#include "shell/game_run.h"
#include "shell/graphics_presets.h"
#include "shell/render_settings.h"
#include "terrain/lens_flare.h"
#include "shell/startup_lists.h"

namespace {

#define KEY(name) (menu_keys.name)

// The values of the twelve preset settings, to put back after a test.
struct preset_values {
  double sliders[GRAPHICS_PRESET_SETTINGS];
  int32_t choices[GRAPHICS_PRESET_SETTINGS];
  preset_values() {
    for (int32_t i = 0; i < GRAPHICS_PRESET_SETTINGS; ++i) {
      const graphics_preset_row& r = graphics_presets[i];
      sliders[i] = r.slider ? r.slider->value : 0;
      choices[i] = r.choice ? r.choice->index : 0;
    }
  }
  ~preset_values() {
    for (int32_t i = 0; i < GRAPHICS_PRESET_SETTINGS; ++i) {
      const graphics_preset_row& r = graphics_presets[i];
      if (r.slider) r.slider->value = sliders[i];
      if (r.choice) r.choice->index = choices[i];
    }
  }
};

class MenuGraphicsTest : public MenuTest {
 protected:
  preset_values saved_presets;
};

TEST_F(MenuGraphicsTest, PresetsSetTheirRecordsAndTheHeadingNamesTheLastMatch) {
  const char* const headings[GRAPHICS_PRESET_COUNT] = {"Current Settings: Compatibility",
                                                       "Current Settings: High FPS", "Current Settings: Normal",
                                                       "Current Settings: High Detail"};
  roost_frequency = 250;
  for (int32_t column = 0; column < GRAPHICS_PRESET_COUNT; ++column) {
    SCOPED_TRACE(headings[column]);
    open(MENU_GRAPHICS_SOUND);
    to_row(2 + column);
    keys({KEY(enter)});
    for (const graphics_preset_row& r : graphics_presets) {
      if (r.slider) {
        EXPECT_EQ(r.slider->value, r.values[column]) << r.slider->label;
      } else {
        EXPECT_EQ(r.choice->index, int32_t(r.values[column])) << r.choice->label;
      }
    }
    EXPECT_STREQ(menu_graphics_preset_heading(), headings[column]);
    EXPECT_EQ(current_menu_screen, MENU_GRAPHICS_SOUND);
  }
  EXPECT_EQ(roost_frequency, 250);  // the preset changed the slider only

  // From High FPS, one step of any of the twelve makes the settings custom; the field of view does not.
  for (int32_t row = 1; row <= GRAPHICS_PRESET_SETTINGS; ++row) {
    graphics_preset_apply(PRESET_HIGH_FPS);
    open(MENU_ADVANCED_GRAPHICS);
    to_row(row);
    ASSERT_STREQ(menu_graphics_preset_heading(), headings[PRESET_HIGH_FPS]) << row;
    keys({KEY(right)});
    EXPECT_STREQ(menu_graphics_preset_heading(), "Current Settings: Custom") << row;
  }
  graphics_preset_apply(PRESET_HIGH_FPS);
  const double fov = fov_setting.value;
  open(MENU_GRAPHICS_SOUND);
  to_row(10);
  keys({KEY(right)});
  EXPECT_EQ(fov_setting.value, fov + 1);
  EXPECT_STREQ(menu_graphics_preset_heading(), headings[PRESET_HIGH_FPS]);
  fov_setting.value = fov;

  // Compatibility, then no shader programs: custom.
  graphics_preset_apply(PRESET_COMPATIBILITY);
  open(MENU_ADVANCED_GRAPHICS);
  to_row(7);
  keys({KEY(enter)});
  EXPECT_EQ(use_shader_setting.index, 0);
  EXPECT_STREQ(menu_graphics_preset_heading(), "Current Settings: Custom");
}

TEST_F(MenuGraphicsTest, RoostDensityAndReflectionsTakeEffectAtOnceAndBackLeadsUp) {
  const int32_t roost = roost_frequency, reflections = reflections_enabled;
  roost_density_setting.value = 250;
  roost_frequency = 250;
  open(MENU_ADVANCED_GRAPHICS);
  to_row(10);
  EXPECT_EQ(roost_frequency, 250);  // arriving on the row changes nothing
  keys({KEY(right)});
  EXPECT_EQ(roost_density_setting.value, 260);
  EXPECT_EQ(roost_frequency, 260);
  reflections_setting.index = 1;
  reflections_enabled = 1;
  to_row(12);
  keys({KEY(left)});
  EXPECT_EQ(reflections_enabled, 0);
  const int32_t flares = lens_flare;
  to_row(11);
  keys({KEY(left)});
  EXPECT_EQ(lens_flare, flares);  // the others wait for the next start
  keys(repeat(KEY(down), 20));
  EXPECT_EQ(menu_row, 12);
  to_row(0);
  keys({KEY(enter)});
  EXPECT_EQ(current_menu_screen, MENU_GRAPHICS_SOUND);
  keys(repeat(KEY(down), 30));
  EXPECT_EQ(menu_row, 15);
  to_row(1);
  keys({KEY(enter)});
  EXPECT_EQ(current_menu_screen, MENU_ADVANCED_GRAPHICS);
  to_row(0);
  keys({KEY(enter), KEY(enter)});
  EXPECT_EQ(current_menu_screen, MENU_MAIN);  // the second Enter reached the next screen in the next frame
  roost_frequency = roost;
  reflections_enabled = reflections;
}

TEST_F(MenuGraphicsTest, TheTerrainMethodIsAvailableOnlyWithWhatItNeeds) {
  const struct {
    int32_t method, glsl, fbo;
    bool available;
  } cases[] = {
      {0, 0, 0, true},  {1, 0, 0, true},  {2, 0, 1, true},  {2, 1, 0, false}, {3, 1, 0, true},
      {3, 0, 1, false}, {4, 1, 1, true},  {4, 0, 1, false}, {4, 1, 0, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(menu_render_method_available(c.method, c.glsl, c.fbo), c.available)
        << c.method << " glsl " << c.glsl << " fbo " << c.fbo;
}

// The switches the screen asked for.
struct mode_request {
  int32_t width, height, flags;
};
std::vector<mode_request> mode_requests;
int spy_set_mode(quav_window*, int32_t width, int32_t height, int32_t flags) {
  mode_requests.push_back({width, height, flags});
  return 1;
}

TEST_F(MenuGraphicsTest, VideoModesComeFromThePlatformListAndTheSwitchUsesThem) {
  menu_build_video_mode_list();
  settings_startup_presets();  // the items of "Video Mode"
  const quav_display_mode* modes = quav_display_modes();
  ASSERT_NE(modes, nullptr);
  std::vector<std::string> want = {"Default Fullscreen", "Windowed"};
  for (int32_t i = 0; modes[i].width || modes[i].height || modes[i].depth; ++i)
    if (modes[i].depth == modes[0].depth) want.push_back(std::to_string(modes[i].width) + "x" + std::to_string(modes[i].height));
  ASSERT_EQ(video_mode_setting.count, int32_t(want.size()));
  ASSERT_GE(video_mode_setting.count, 3);  // at least the display's own mode
  auto* saved_switch = menu_set_video_mode;
  menu_set_video_mode = spy_set_mode;
  mode_requests.clear();
  const int32_t xres = config_values.xres, yres = config_values.yres;
  config_values.xres = 720;
  config_values.yres = 405;
  video_mode_setting.index = 0;
  open(MENU_GRAPHICS_SOUND);
  to_row(6);
  std::vector<std::string> seen;
  for (int32_t i = 0; i <= video_mode_setting.count; ++i) {
    seen.push_back(video_mode_setting.items[video_mode_setting.index]);
    keys({KEY(down), KEY(enter)});  // switch to the shown mode
    EXPECT_EQ(window_video_mode, video_mode_setting.index);
    keys({KEY(up), KEY(right)});    // and step to the next, wrapping
  }
  EXPECT_EQ(seen.front(), seen.back());
  seen.pop_back();
  EXPECT_EQ(seen, want);
  ASSERT_EQ(mode_requests.size(), want.size() + 1);
  EXPECT_EQ(mode_requests[0].flags, QUAV_FULLSCREEN);  // "Default Fullscreen": the desktop's own size
  EXPECT_EQ(mode_requests[0].width, 0);
  EXPECT_EQ(mode_requests[1].width, 720);  // "Windowed": the configured window, not a display mode
  EXPECT_EQ(mode_requests[1].height, 405);
  EXPECT_EQ(mode_requests[1].flags, 0);
  for (size_t i = 2; i < want.size(); ++i) {
    EXPECT_EQ(std::to_string(mode_requests[i].width) + "x" + std::to_string(mode_requests[i].height), want[i]);
    EXPECT_EQ(mode_requests[i].flags, QUAV_FULLSCREEN);
  }
  EXPECT_EQ(current_menu_screen, MENU_GRAPHICS_SOUND);  // the menu stays open
  menu_set_video_mode = saved_switch;
  config_values.xres = xres;
  config_values.yres = yres;
  video_mode_setting.index = 0;
  window_video_mode = 0;
}

TEST_F(MenuGraphicsTest, TheVolumeRowReachesTheMixer) {
  quav_audio_device* device = quav_audio_open_readback(nullptr, 88320, 690);
  ASSERT_NE(device, nullptr);
  audio_device = device;
  if (!physics_world) physics_world = dWorldCreate();
  if (!contact_group) contact_group = dJointGroupCreate(0);
  bike_record* bike = bike_create("crf450(2013)", 0, "7", nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(bike, nullptr);
  rider_slots[0] = bike;
  rider_control[0] = CONTROL_ROBOT;  // not the player's: the open menu quarters its sound
  viewed_slot = 0;
  scene_camera = {{0, 0, 0}, {1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0}};
  dBodySetPosition(bike_frame_body(bike), 0, 0, 0);
  engine_sound_install();
  engine_sound_init(0, bike, nullptr);
  engine_sound* es = engine_sound_of_slot(0);
  ASSERT_NE(es, nullptr);
  ASSERT_NE(es->handle, nullptr);
  auto word = [&] { return reinterpret_cast<quav_mixer_voice*>(es->handle)->volume; };
  const double volume = volume_setting.value;
  volume_setting.value = 10;
  open(MENU_GRAPHICS_SOUND);
  to_row(15);
  frame({});
  EXPECT_EQ(word(), int32_t(0.25f * 32767.0f));
  keys(repeat(KEY(left), 6));
  EXPECT_EQ(volume_setting.value, 4);
  frame({});
  EXPECT_EQ(word(), int32_t(0.25f * 0.4f * 32767.0f));
  keys(repeat(KEY(left), 6));
  frame({});
  EXPECT_EQ(word(), 0);
  volume_setting.value = volume;
  engine_sound_free(0);
  rider_slots[0] = nullptr;
  bike_free(bike);
  audio_device = nullptr;
  quav_audio_close(device);
}

TEST_F(MenuGraphicsTest, PicturesOfTheGraphicsScreens) {
  menu_build_video_mode_list();
  settings_startup_presets();
  open(MENU_GRAPHICS_SOUND);
  to_row(4);
  picture("menu_graphics_sound");
  graphics_preset_apply(PRESET_HIGH_FPS);
  const int32_t glsl = glsl_capable, fbo = fbo_capable;
  glsl_capable = 0;  // the tags as a driver without shader programs shows them
  fbo_capable = 1;
  render_texture_setting.index = 4;
  open(MENU_ADVANCED_GRAPHICS);
  to_row(6);
  picture("menu_advanced_graphics");
  glsl_capable = glsl;
  fbo_capable = fbo;
}

}  // namespace
