// The console's commands: the table of names with how each is matched, and what each one does and shows.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/math_constants.h"
#include "base/message_line.h"
#include "base/stream.h"
#include "bike/bike_identity.h"
#include "bike/bike_record.h"
#include "bike/bike_setup.h"
#include "platform/growable_array.h"
#include "race/demo_files.h"
#include "race/race_state.h"
#include "scene/cameras.h"
#include "scene/engine_sound.h"
#include "scene/engine_sound_description.h"
#include "scene/hud.h"
#include "scene/scene_services.h"
#include "scene/scene_settings.h"
#include "shell/config_file.h"
#include "shell/config_values.h"
#include "shell/console.h"
#include "shell/console_services.h"
#include "shell/frame_clock.h"
#include "shell/menu.h"
#include "shell/settings.h"
#include "shell/settings_bike_setup.h"
#include "shell/text_numbers.h"
#include "shell/ui.h"
#include "terrain/terrain_files.h"
#include "track/timing_gates.h"
#include "track/track_hash.h"
#include "track/track_list.h"
#include "track/track_load.h"

namespace {

// Runs the console's commands. console_command hands the whole line to the first table entry that
// matches: EXACT allows nothing after the name, PREFIX allows any text there, and WORD skips
// leading spaces and wants a space or the end after it. Each handler finds its own arguments,
// changes shared settings, camera or demo state, and usually answers with show_message. Returning
// 1 lets the console clear the line; 0 leaves it in the editor.
enum match_kind { EXACT, PREFIX, WORD };

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

void show_toggle(const char* feature, int32_t on) {
  char text[80];
  // The name is cut at 60 characters, so with " OFF" and the terminator at most 65 of the 80 bytes
  // are used.
  std::snprintf(text, sizeof text, on ? "%.60s ON" : "%.60s OFF", feature);
  show_message(text);
}

// The viewed rider, or null.
bike_record* viewed_rider() {
  return viewed_slot >= 0 && viewed_slot < MAX_RIDERS ? rider_slots[viewed_slot] : nullptr;
}

// An integer as "%d" reads it, with *end after it (blanks, sign, digits).
int scan_int(const char* text, int32_t* value, const char** end) {
  // text_scan_int does not report where it stopped, so the walk below steps over the same
  // characters again. For "12 34" the value is 12 and *end points at " 34".
  if (!text_scan_int(text, value)) return 0;
  const char* p = text;
  while (blank(*p)) ++p;
  if (*p == '+' || *p == '-') ++p;
  while (*p >= '0' && *p <= '9') ++p;
  *end = p;
  return 1;
}

// The text after position at, blanks skipped, trailing blanks cut, at most 1015 characters.
std::string setup_name_at(const char* line, size_t at) {
  // The limit keeps p inside a line shorter than at. A bare "/readsetup" gives an empty name,
  // which the setup file functions refuse.
  const char* p = line + std::min(at, std::strlen(line));
  while (*p == ' ') ++p;
  std::string name(p, strnlen(p, 1015));
  while (!name.empty() && blank(name.back())) name.pop_back();
  return name;
}

int save_track_info(const char*) {
  // With no track loaded the command is taken without any message.
  if (!current_track_name || !current_track_dir) return 1;
  const std::string dir = current_track_dir;
  stream* s = file_open(("@" + dir + ".trackinfo").c_str(), "wb");
  if (!s) {
    show_message("Error writing track info");
    return 1;
  }
  stream_printf(s, "dir=%s\n", dir.c_str());
  stream_printf(s, "longname=%s\n", track_long_name(dir.c_str()));
  stream_printf(s, "firstlap=%d\n", first_lap_steps);
  stream_printf(s, "normallap=%d\n", normal_lap_steps);
  stream_printf(s, "gatecount=%d\n", start_slot_count);
  stream_printf(s, "hash=");
  // Two digits per byte keep leading zeros, so the text has the same length for any hash.
  for (uint8_t byte : track_hash) stream_printf(s, "%02x", byte);
  stream_printf(s, "\n");
  if (!file_close(s)) {
    show_message("Error writing track info");
    return 1;
  }
  show_message(("Track info saved to " + dir + ".trackinfo").c_str());
  return 1;
}

int render_stats(const char*) {
  config_values.draw_render_stats = 1;
  // Clears the recorded maxima, so repeating the command starts them afresh.
  render_stats_maxima = {};
  return 1;
}

int toggle_spy(const char*) {
  config_values.spy = !config_values.spy;
  show_toggle("Spy mode", config_values.spy);
  return 1;
}

int billboard_window(const char* line) {
  int32_t n;
  // Skips the 6 characters of "/bbopt". The number goes to config_values, which config_write
  // saves, and to scene_settings; without a number the command just reports the current window.
  if (text_scan_int(line + 6, &n)) {
    config_values.billboard_optimize_lookahead = n;
    scene_settings.billboard_optimize_lookahead = n;
  }
  char text[80];
  std::snprintf(text, sizeof text, "Billboard optimization window is now %d", config_values.billboard_optimize_lookahead);
  show_message(text);
  return 1;
}

int pipe_sound(const char* line) {
  bike_record* rider = viewed_rider();
  if (!rider) return 0;
  const char* cls = bike_class(rider);
  const bool four_stroke = cls && (!std::strcmp(cls, "250f") || !std::strcmp(cls, "450f"));
  // Defaults by engine class, used for whatever the line does not supply.
  float f[3] = {four_stroke ? 5.0f : 1.75f, four_stroke ? 0.918f : 0.3f, four_stroke ? -0.85f : -0.75f};
  int32_t bands[2] = {0, 15};
  const char* p = line + 5;
  // Numbers are read in order, and after the first failure no more are tried. "/pipe 2 0.5" sets
  // the first two, fails on the third and leaves the bands at 0 and 15.
  bool reading = true;
  for (float& v : f)
    if (reading) reading = text_scan_float(p, &v, &p);
  for (int32_t& b : bands)
    if (reading) reading = scan_int(p, &b, &p);
  if (engine_sound* sound = engine_sound_of_slot(viewed_slot))
    engine_sound_set_pipe(&sound->params, f[0], f[1], f[2], bands[0], bands[1]);
  show_message("Pipe updated");
  return 1;
}

int name_demo(const char* line) {
  if (!demo_recording || time_trial_mode) {
    show_message("Not currently recording a demo");
    return 1;
  }
  // 9 is the length of "/namedemo"; the name then ends at the next space.
  const char* p = line + std::min<size_t>(9, std::strlen(line));
  while (*p == ' ') ++p;
  const size_t length = std::strcspn(p, " ");
  // 1016 characters, the 7 of the suffix and the terminator make 1024 bytes.
  if (length > 1016) {
    show_message("Name too long");
    return 1;
  }
  std::string name(p, length);
  const char* suffix = ".zvdemo";
  // "race1" becomes "race1.zvdemo", and a name that already ends that way stays as it is. The
  // length test must come first, because the subtraction would wrap around for a shorter name.
  if (name.size() < 7 || name.compare(name.size() - 7, 7, suffix)) name += suffix;
  std::snprintf(demo_save_as, sizeof demo_save_as, "%s", name.c_str());
  show_message("Demo name updated");
  return 1;
}

int camera_angle(const char* line) {
  if (!viewed_rider()) return 0;
  float yaw, pitch;
  const char* p = line + std::min<size_t>(9, std::strlen(line));
  // The first scan moves p past the yaw, so the second starts at the pitch. Nothing is changed
  // unless both were read.
  if (!text_scan_float(p, &yaw, &p) || !text_scan_float(p, &pitch, &p)) {
    show_message("Usage: camangle <yaw> <pitch>");
    return 1;
  }
  // Typed in degrees and stored in radians: 90 becomes about 1.57.
  free_camera.yaw = yaw * PI_F / 180.0f;
  free_camera.pitch = pitch * PI_F / 180.0f;
  // The rates are cleared as well, so no earlier turning carries over into the new aim.
  free_camera.yaw_rate = 0;
  free_camera.pitch_rate = 0;
  show_message("Camera aimed");
  return 1;
}

int fov(const char* line) {
  if (!ui_slider_set_from_string(&fov_setting, line + std::min<size_t>(4, std::strlen(line)))) {
    show_message("Usage: fov <degrees>");
    return 1;
  }
  // Taken from the slider after it was set, so the view and the saved setting agree.
  field_of_view = float(fov_setting.value);
  show_message("fov set");
  return 1;
}

int fps_histogram(const char*) {
  std::string text;
  for (int32_t i = 0; i < 8; ++i) {
    char entry[32];
    // The labels run 128, 64, 32 down to 1. Each counter is cleared once printed, so the next call
    // shows only what came after this one.
    std::snprintf(entry, sizeof entry, "%d=%d ", 128 >> i, frame_time_histogram[i]);
    text += entry;
    frame_time_histogram[i] = 0;
  }
  show_message(text.c_str());
  return 1;
}

int force_reload(const char*) {
  // Only raises the flag; nothing is loaded here.
  forced_reload = 1;
  show_message("Track will be reloaded on next restart");
  return 1;
}

int read_setup(const char* line) {
  setup_file_read(setup_name_at(line, 10).c_str());  // shows "Setup updated" or "Error reading setup"
  rider_info_changed = 1;
  // Comes after the file was read and before the bike is updated, so that the new values are the
  // ones passed on. It also runs after a failed read, when the settings are unchanged.
  settings_push_bike_setup();
  bike_record* rider = viewed_rider();
  // Only a bike under local control takes the setup; one viewed under any other control is left
  // alone.
  if (rider && rider_control[viewed_slot] == CONTROL_LOCAL) bike_apply_setup(rider);
  return 1;
}

int write_setup(const char* line) {
  if (setup_file_write(setup_name_at(line, 11).c_str())) show_message("Setup written");
  return 1;  // a failure was shown as "Error writing setup"
}

int add_key(const char*) {
  show_message(camera_add_keyframe() ? "Keyframe added" : "Error adding keyframe");
  return 1;
}

int delete_key(const char*) {
  camera_delete_keyframe();
  show_message("Keyframe deleted");
  return 1;
}

int clear_keys(const char*) {
  // Only the count is reset; the array's storage stays in place.
  camera_keyframes.count = 0;
  show_message("Keyframes cleared");
  return 1;
}

int list_keys(const char*) {
  for (int32_t i = 0; i < camera_keyframes.count; ++i) {
    const camera_keyframe& k = static_cast<const camera_keyframe*>(camera_keyframes.data)[i];
    char text[200];
    std::snprintf(text, sizeof text, "pos = { %.2f, %.2f, %.2f }, rot = { %.2f, %.2f, %.2f, %.2f }, time = %.2f",
                  double(k.position[0]), double(k.position[1]), double(k.position[2]), double(k.quaternion[0]),
                  double(k.quaternion[1]), double(k.quaternion[2]), double(k.quaternion[3]),
                  double(k.tick) / TICKS_PER_SECOND);
    show_message(text);
  }
  return 1;
}

int toggle_keycam(const char*) {
  keycam_on = !keycam_on;
  show_toggle("Keycam mode", keycam_on);
  return 1;
}

int toggle_fps(const char*) {
  config_values.draw_fps = !config_values.draw_fps;
  show_toggle("FPS display", config_values.draw_fps);
  return 1;
}

int toggle_time(const char*) {
  config_values.draw_time = !config_values.draw_time;
  show_toggle("Time display", config_values.draw_time);
  return 1;
}

int toggle_ping(const char*) {
  config_values.draw_ping = !config_values.draw_ping;
  show_toggle("Ping display", config_values.draw_ping);
  return 1;
}

int send_file(const char* line) {
  // Gets the whole line, command name included, unlike the handlers here that cut out their
  // arguments first.
  net_send_file(line);
  return 1;
}

int set_message_lines(const char* line) {
  // WORD commands may have spaces after the slash, so no fixed offset works. In "/ messagelines 8"
  // name lands on the "m", and the first space after it leads to the 8.
  const char* name = line + 1;
  while (*name == ' ') ++name;
  const char* space = std::strchr(name, ' ');
  int32_t n;
  // Held between 0 and the size of the ring; without a number the current limit is just reported.
  if (space && text_scan_int(space, &n)) message_lines = std::clamp(n, 0, CONSOLE_RING_LINES);
  char text[80];
  std::snprintf(text, sizeof text, "Maximum showing messages is now %d", message_lines);
  show_message(text);
  return 1;
}

struct console_command_entry {
  const char* name;
  match_kind match;
  int (*run)(const char* line);  // the whole line, command character at 0
};

// The first match wins, so a PREFIX name hides later entries that begin with it. A new command
// starting with "fov" or "pipe", for example, has to stand before that entry.
const console_command_entry commands[] = {
    {"savetrackinfo", EXACT, save_track_info}, {"renderstats", EXACT, render_stats},
    {"togglespy", EXACT, toggle_spy},           {"bbopt", PREFIX, billboard_window},
    {"pipe", PREFIX, pipe_sound},                  {"namedemo", PREFIX, name_demo},
    {"camangle", PREFIX, camera_angle},         {"fov", PREFIX, fov},
    {"fpshist", PREFIX, fps_histogram},         {"forcereload", EXACT, force_reload},
    {"readsetup", PREFIX, read_setup},          {"writesetup", PREFIX, write_setup},
    {"addkey", EXACT, add_key},                 {"deletekey", EXACT, delete_key},
    {"rmkey", EXACT, delete_key},               {"clearkeys", EXACT, clear_keys},
    {"listkeys", EXACT, list_keys},             {"togglekeycam", EXACT, toggle_keycam},
    {"togglefps", EXACT, toggle_fps},           {"toggletime", EXACT, toggle_time},
    {"toggleping", EXACT, toggle_ping},         {"sendfile", WORD, send_file},
    {"messagelines", WORD, set_message_lines},
};

bool matches(const console_command_entry& c, const char* rest) {
  const size_t n = std::strlen(c.name);
  switch (c.match) {
    case EXACT:
      return !std::strcmp(rest, c.name);
    case PREFIX:
      return !std::strncmp(rest, c.name, n);
    case WORD:
      while (*rest == ' ') ++rest;
      // rest[n] is read only after n characters matched, so it is at worst the terminator.
      // "/sendfiles" is refused here, while "/fovx" would still reach the PREFIX command fov.
      return !std::strncmp(rest, c.name, n) && (rest[n] == ' ' || rest[n] == 0);
  }
  return false;
}

}  // namespace

// line must hold at least the command character, because matching starts at line + 1.
int console_command(const char* line) {
  for (const console_command_entry& c : commands)
    if (matches(c, line + 1)) return c.run(line);
  // An unknown command shows no message; the 0 just keeps the line in the editor for correction.
  return 0;
}
