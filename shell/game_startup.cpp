// Start-up: from nothing to the first frame of the loop, in its fixed order.
#include <GL/gl.h>
#include <ode/ode.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "autopilot/autopilot_doors.h"
#include "autopilot/line_store.h"
#include "base/array.h"
#include "base/cpu_mmx.h"
#include "base/intern.h"
#include "base/message_line.h"
#include "base/startup_check.h"
#include "base/stream.h"
#include "base/user_folder.h"
#include "graphics/font.h"
#include "graphics/gl_probe.h"
#include "graphics/shader_programs.h"
#include "graphics/texture_cache.h"
#include "platform/quav_audio.h"
#include "platform/quav_axis.h"
#include "platform/quav_gl_window.h"
#include "platform/quav_log.h"
#include "platform/quav_message_box.h"
#include "platform/quav_signals.h"
#include "platform/quav_time.h"
#include "shell/config_file.h"
#include "shell/config_values.h"
#include "shell/console.h"
#include "shell/control_map.h"
#include "shell/ui.h"
#include "shell/settings.h"
#include "shell/settings_bike_setup.h"
#include "shell/ui.h"
#include "race/demo_files.h"
#include "race/series.h"
#include "race/race_services.h"
#include "scene/cameras.h"
#include "scene/engine_sound.h"
#include "scene/hud.h"
#include "scene/scene_doors.h"
#include "scene/scene_settings.h"
#include "shell/first_race.h"
#include "shell/menu.h"
#include "shell/game_run.h"
#include "shell/render_settings.h"
#include "shell/frame_clock.h"
#include "shell/frame_loop.h"
#include "shell/run_options.h"
#include "shell/shell_doors.h"
#include "shell/shell_services.h"
#include "shell/startup_lists.h"
#include "terrain/terrain.h"
#include "terrain/terrain_files.h"
#include "track/trackside_cameras.h"
#include "physics/physics_world.h"
#include "bike/bike_crash.h"
#include "track/track_list.h"
#include "bike/bike_doors.h"
#include "net/net_client.h"
#include "net/reliable.h"

// Takes the process from nothing to a started first race, then runs the loop and the shutdown.
// game_startup points the function-pointer doors at their implementations, reads the configuration
// and the options, lists tracks and demos, opens the window and audio, draws one frame and makes
// the physics world. Its result and game_run.first_frame_ok steer game_main: 0 ends the run with
// no shutdown, 1 without the flag goes straight to the shutdown, and 1 with the flag runs the
// frame loop first. game_run also tells the shutdown which things were made.
int32_t window_video_mode = 0;
int32_t glsl_capable = 0;
int32_t fbo_capable = 0;
game_run_record game_run = {};

namespace {

// Inside the first frame: probe the driver, build the programs, set the GL defaults, load fonts and HUD pictures.
void prepare_gl() {
  // The probe comes first because the log lines and both capability flags below read gl_caps.
  gl_probe();
  quav_log("GL_VENDOR: %s\n", gl_caps.vendor);
  quav_log("GL_RENDERER: %s\n", gl_caps.renderer);
  quav_log("GL_VERSION: %s\n", gl_caps.version);
  quav_log("GL_EXTENSIONS: %s\n", gl_caps.extensions);
  fbo_capable = gl_caps.has_framebuffer_object;
  // Both conditions must hold: a driver with fragment shaders but only 3 texture units gets 0.
  glsl_capable = gl_caps.has_fragment_shader && texture_unit_count > 3;
  render_settings_first_frame();
  glClear(GL_COLOR_BUFFER_BIT);
  glClearColor(0.196078f, 0.6f, 0.8f, 0.0f);
  glEnable(GL_CULL_FACE);
  // GL's default alignment of 4 pads each pixel row; with 1, rows are tightly packed. A row of 5
  // RGB pixels is then read as 15 bytes, not 16.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  if (run_options.flat_shading) glShadeModel(GL_FLAT);
  fonts_load();
  texture_load("!@tach.png");
  texture_load("!@shifter.png");
  texture_load("!@pitboard.png");
  texture_load("!@title.png");
}

// The window of the "Video Mode" setting: windowed at the configured size, else fullscreen.
quav_window* open_window() {
  int32_t mode = render_settings_video_mode();
  // The mask lets only the colour-depth bits of the option into the window flags.
  int32_t width = 0, height = 0, flags = run_options.colour_bits & QUAV_COLOUR_BITS;
  if (mode == 1) {
    width = config_values.xres, height = config_values.yres;
  } else {
    // An index outside the mode list leaves the size at 0 by 0, still with the fullscreen flag.
    if (mode >= 0 && mode < video_mode_count) width = video_mode_sizes[mode].width, height = video_mode_sizes[mode].height;
    flags |= QUAV_FULLSCREEN;
  }
  window_video_mode = mode;
  return quav_gl_window_create("Tarvex", width, height, flags, 0, 16, 0, 0);
}

// A recording takes precedence over the sound option: it is tried even when sound is off. If its
// file can't be opened, control falls through to the normal path, where the sound option decides.
void open_audio() {
  if (run_options.record_audio) {
    game_run.audio_recording = file_open_recording(run_options.record_audio);
    if (!game_run.audio_recording) {
      std::fprintf(stderr, "Can't open '%s' for the audio recording; playing sound normally\n",
                   run_options.record_audio);
    } else {
      // 88320 Hz in blocks of 690 frames is exactly 128 blocks a second, one per tick.
      audio_device = quav_audio_open_readback(main_window, RECORD_AUDIO_RATE, RECORD_AUDIO_BLOCK);
      return;
    }
  }
  if (!run_options.sound) return;
  audio_device = quav_audio_open(main_window);
}

}  // namespace

// Steps that can fail early come before the window opens, so they return 0 with nothing for the
// shutdown to release. Once the window exists, a failure returns 1 with first_frame_ok still 0,
// and game_main then runs the shutdown.
int game_startup(int32_t argc, char** argv, int* exit_code) {
  // The standard output carries video frames as bytes; there is no line-end translation to switch off here.
  quav_signals_watch(&quit_flag);
  // The installs fill function pointers that later steps call through, such as series_load_all and
  // list_texture_variants_for_choices, so they have to come first.
  scene_doors_install();
  bike_doors_install();
  engine_sound_install();
  demo_doors_install();
  demo_seek = demo_seek_seconds;
  series_doors_install();
  // A fresh load may change the number of series, so the list goes back to its first page.
  series_load_all = [] {
    series_load_files();
    series_list_page = 0;
  };
  ui_install();
  menu_install();
  console_install();
  autopilot_doors_install();
  net_client_install();
  net_reliable_install();
  scene_draw_first_person = camera_first_person_draw;
  third_person_draw = camera_third_person_draw;
  scene_draw_trackside_view = camera_trackside_draw;
  // The pause state is copied just before the cameras take the channels, so they see this pass's
  // value.
  camera_take_controls = [](int32_t view, const float channels[9]) {
    cameras_paused = frame_loop.paused;
    camera_take_channels(view, channels);
  };
  trackside_camera_choose = trackside_camera_select;
  hud_draw_rider = hud_rider_draw;
  // The HUD works from its own hud_settings, refilled at each call. The frame-time extremes are
  // copied in before drawing and back out afterwards, so a change the HUD makes to them reaches
  // the frame loop's copies.
  hud_draw_results = [](int32_t slot) {
    hud_settings.draw_fps = config_values.draw_fps;
    hud_settings.draw_time = config_values.draw_time;
    hud_settings.draw_ping = config_values.draw_ping;
    hud_settings.draw_render_stats = config_values.draw_render_stats;
    hud_settings.server_tick = net_server_tick();
    for (int32_t i = 0; i < MAX_RIDERS; ++i) hud_settings.ping_ticks[i] = net_session.riders[i].ping;
    hud_settings.frame_time_min = frame_time_min;
    hud_settings.frame_time_max = frame_time_max;
    hud_results_draw(slot);
    frame_time_min = hud_settings.frame_time_min;
    frame_time_max = hud_settings.frame_time_max;
  };
  if (!startup_data_check()) {
    quav_message_box("Problem starting Tarvex", "Can't find game data\n");
    *exit_code = 1;
    return 0;
  }
  check_stock_shapes();
  std::memset(config_values.server_name_history, 0, sizeof config_values.server_name_history);
  std::memset(knockout_table, 0, sizeof knockout_table);
  for (auto& line : console_ring.lines) line[0] = 0;
  menu_build_video_mode_list();
  cpu_detect_mmx();
  if (!cpu_mmx) quav_log("This CPU does not have MMX!\n");
  // Presets are set before the configuration is read, and the options are parsed after both, so a
  // later source can override an earlier one.
  settings_startup_presets();
  list_texture_variants_for_choices();
  config_read();

  current_track_dir = nullptr;
  render_settings_derive();
  // Skips argv[0], the program name.
  options_result parsed = options_parse(argc - 1, argv + 1);
  if (parsed == OPTIONS_FAIL) {
    *exit_code = 1;
    return 0;
  }
  // Opening the user folder is a complete run of its own and ends with exit code 0.
  if (parsed == OPTIONS_OPEN_HOME) {
    open_user_folder();
    *exit_code = 0;
    return 0;
  }
  settings_push_bike_setup();
  net_client.server_name = run_options.server_name;
  net_session.password = run_options.password;
  net_session.fake_lag = run_options.fake_lag;
  net_session.fake_loss = run_options.fake_loss;
  learning_enabled = run_options.learning_enabled;
  if (track_list_build() == 0) {
    std::fprintf(stderr, "No tracks found\n");
    *exit_code = 1;
    return 0;
  }
  settings_track_items();
  demo_list_build();
  series_load_all();

  const char* start = run_options.start_track ? run_options.start_track : config_values.start_track_name;
  // The match is exact, including case. A null name skips the loop, and a name that matches no
  // folder leaves the selection as it was.
  for (int32_t i = 0; start && i < track_list.count; ++i) {
    if (std::strcmp(track_list.folders[i], start) == 0) {
      track_list.selected = i;
      settings_select_track(i);
      break;
    }
  }

  main_window = open_window();
  if (!main_window) {
    std::fprintf(stderr, "Can't create the window\n");
    *exit_code = 1;
    return 0;
  }
  open_audio();

  quav_frame_surface* frame = nullptr;
  // Waits for a drawable frame: 162 tries with 1/16 s after each failure, about 10 seconds in all.
  // The count is tested first, so no frame is begun after the last try.
  for (int32_t tries = 0; tries < FIRST_FRAME_TRIES && !(frame = quav_frame_begin(main_window)); ++tries) {
    quav_sleep(0, 62500);
  }
  *exit_code = 0;
  if (!frame) {  // no frame came: straight to the shutdown, and the run failed
    std::fprintf(stderr, "No drawable frame\n");
    *exit_code = 1;
    return 1;
  }
  // GL calls need the frame that quav_frame_begin opened, so this has to sit between begin and
  // end.
  prepare_gl();
  if (!quav_frame_end(main_window)) {
    std::fprintf(stderr, "Can't end the first frame\n");
    *exit_code = 1;
    return 1;
  }

  game_run.cursor_axes[0] = quav_axis_open(main_window, "cursor-x");
  game_run.cursor_axes[1] = quav_axis_open(main_window, "cursor-y");
  control_map_bind(main_window);
  menu_keys_bind(main_window);
  if (!trackside_camera_list.data) trackside_camera_list = array_create(sizeof(trackside_camera));
  current_terrain = &terrain_instance;
  // ODE has to be initialised before any world or joint group is created. world_made is set once
  // all of them exist, and the shutdown reads it.
  dInitODE2(0);
  physics_world = dWorldCreate();
  dWorldSetGravity(physics_world, 0, -32, 0);
  contact_group = dJointGroupCreate(0);
  game_run.world_made = 1;

  scene_settings.billboard_optimize_lookahead = config_values.billboard_optimize_lookahead;
  scene_settings.fugly = run_options.flat_shading;
  std::copy(run_options.chase_center, run_options.chase_center + 3, chase_center);
  camera_print_orientation = run_options.print_orientation;
  practice_mode = run_options.practice_mode;
  int32_t playing_demo = 0;
  demo_to_play = run_options.demo_to_play;
  demo_accurate_skip = run_options.accurate_skip;
  // The demo is opened here only to learn its track. If it doesn't open, the start-track option is
  // used instead; the configured start track sets only the menu selection above.
  if (run_options.demo_to_play && demo_play_open()) {
    playing_demo = 1;
    current_track_dir = intern_string(demo_playback.track);
    demo_play_close();  // the race start opens it again
  } else if (run_options.start_track) {
    current_track_dir = run_options.start_track;
  }
  first_race_start(playing_demo, skill_setting.index);
  // Cleared only after the first race has started, because that start still needs the demo name.
  run_options.demo_to_play = nullptr;
  demo_to_play = nullptr;
  // With a server name given no menu is open (-1); otherwise the main menu (0) is shown over the
  // race.
  current_menu_screen = run_options.server_name ? -1 : 0;
  game_run.first_frame_ok = 1;
  return 1;
}

int game_main(int32_t argc, char** argv) {
  int exit_code = 0;
  if (!game_startup(argc, argv, &exit_code)) return exit_code;
  // The loop is skipped when the first frame failed, and exit_code then keeps the 1 that start-up
  // stored.
  if (game_run.first_frame_ok && !frame_loop_run()) {
    std::fprintf(stderr, "Lost the GL context\n");
    exit_code = 1;
  }
  game_shutdown();
  return exit_code;
}
