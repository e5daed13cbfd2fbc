// The configuration file "@config" and the bike setup files: reading them into the settings, writing them back,
// the text form of a binding, and the stability presets applied to the stability group.
#include "shell/config_file.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/intern.h"
#include "base/message_line.h"
#include "base/stream.h"
#include "platform/quav_axis.h"
#include "platform/quav_log.h"
#include "shell/config_values.h"
#include "shell/settings.h"
#include "shell/shell_doors.h"
#include "shell/shell_services.h"
#include "shell/stability_presets.h"
#include "shell/text_numbers.h"
#include "shell/ui.h"
#include "track/track_list.h"

namespace {

// Moves settings between memory and "key=value" text. When reading, config_read_lines splits the
// lines and hands each pair to apply_config_line or apply_setup_line; both go through
// config_set_setup_key, and the former then tries its other kinds of key. When writing,
// write_entry gives each settings record the text form that apply_entry reads back. The setup
// block written by config_write_setup is common to "@config" and the bike setup files.
const char* item_text(const choice_setting& c) {
  return c.items && c.index >= 0 && c.index < c.count && c.items[c.index] ? c.items[c.index] : "";
}

void write_entry(stream* s, const setting_entry& e) {
  switch (e.kind) {
    case SETTING_SLIDER: stream_printf(s, "%s=%f\n", e.key, e.slider->value); break;
    case SETTING_CHOICE: stream_printf(s, "%s=%s\n", e.key, item_text(*e.choice)); break;
    case SETTING_TEXT: stream_printf(s, "%s=%s\n", e.key, e.text->buffer ? e.text->buffer : ""); break;
    // A key name wins over an axis name. A control bound to neither writes no line, so reading the
    // file back leaves that control as it was.
    default: {
      const control_binding& b = *e.binding;
      if (b.key_name) stream_printf(s, "%s=(k)%s\n", e.key, b.key_name);
      else if (b.axis_name) stream_printf(s, "%s=(%f,%f)%s\n", e.key, double(b.axis_min), double(b.axis_max), b.axis_name);
      break;
    }
  }
}

void write_key(stream* s, const char* key) {
  const setting_entry* e = settings_find(key);
  // A key missing from the settings table is skipped without a message.
  if (e) write_entry(s, *e);
}

// The stock bike names of earlier versions and the names they became.
const char* bike_alias(const char* name) {
  static const char* const aliases[][2] = {{"crf250", "crf250(2008)"},
                                           {"kx250f", "kx250f(2008)"},
                                           {"rmz250", "rmz250(2008)"},
                                           {"yz250f", "yz250f(2008)"}};
  // Only whole names are replaced: "crf250" becomes "crf250(2008)", while a name already in the
  // new form passes through unchanged.
  for (const auto& a : aliases) {
    if (std::strcmp(name, a[0]) == 0) return a[1];
  }
  return name;
}

// Sets one record from its text: a slider through "%f", a choice by item name, a text, a binding.
void apply_entry(const setting_entry& e, const char* value) {
  switch (e.kind) {
    case SETTING_SLIDER: ui_slider_set_from_string(e.slider, value); break;
    case SETTING_CHOICE: ui_choice_set_by_name(e.choice, value); break;
    case SETTING_TEXT: ui_text_field_set(e.text, value); break;
    default: config_parse_binding(e.binding, value); break;
  }
}

// Takes null, so the result of settings_find can be passed in unchecked.
bool is_setup_entry(const setting_entry* e) { return e && e->group == SETTINGS_SETUP; }

// "prefix" followed by exactly two digits: the number, else -1.
int32_t numbered_key(const char* key, const char* prefix) {
  size_t n = std::strlen(prefix);
  if (std::strncmp(key, prefix, n) != 0) return -1;
  const char* d = key + n;
  // "slot07" gives 7; "slot7" and "slot123" give -1. The tests run left to right and stop at the
  // terminator, so a short key is not read past its end.
  if (d[0] < '0' || d[0] > '9' || d[1] < '0' || d[1] > '9' || d[2] != 0) return -1;
  return (d[0] - '0') * 10 + (d[1] - '0');
}

void apply_config_line(const char* key, const char* value) {
  // Setup keys go first because the bike and stability need the extra steps in
  // config_set_setup_key; the general table lookup further down would skip them.
  if (config_set_setup_key(key, value)) return;
  struct int_key {
    const char* key;
    int32_t* value;
  };
  const int_key ints[] = {{"xres", &config_values.xres},
                          {"yres", &config_values.yres},
                          {"draw_fps", &config_values.draw_fps},
                          {"draw_time", &config_values.draw_time},
                          {"draw_ping", &config_values.draw_ping},
                          {"spy", &config_values.spy},
                          {"billboard_optimize_lookahead", &config_values.billboard_optimize_lookahead},
                          {"message_lines", &message_lines}};
  for (const int_key& k : ints) {
    if (std::strcmp(key, k.key) == 0) {
      text_scan_int(value, k.value);
      return;
    }
  }
  if (std::strcmp(key, "track") == 0) {
    // value lies in the line buffer of config_read_lines, which the next line overwrites, so the
    // interned string is kept instead of the pointer.
    config_values.start_track_name = intern_string(value);
    return;
  }
  if (std::strcmp(key, "use_fbo") == 0) {
    ui_choice_set_by_name(&use_fbo_setting, value);
    // Follows the item now selected, not the raw text: "Yes" selects "Hardware/Direct", anything
    // else "Hardware/Copy". config_write saves only "render_texture", and such a line later in the
    // file overrides this choice.
    ui_choice_set_by_name(&render_texture_setting,
                          std::strcmp(item_text(use_fbo_setting), "Yes") == 0 ? "Hardware/Direct" : "Hardware/Copy");
    return;
  }
  // Accepted and ignored, ahead of the table lookup.
  if (std::strcmp(key, "ground_texture_distance") == 0) return;
  if (const setting_entry* e = settings_find(key)) {
    apply_entry(*e, value);
    return;
  }
  int32_t n = numbered_key(key, "slot");
  // numbered_key can return up to 99, so the index is checked against the array before use.
  if (n >= 0 && n < RACE_SLOT_SETTINGS) {
    ui_choice_set_by_name(&race_slot_settings[n], value);
    return;
  }
  n = numbered_key(key, "server_name_hist");
  // A name that does not fit with its terminator is dropped whole, not cut short.
  if (n >= 0 && n < SERVER_HISTORY_ENTRIES && std::strlen(value) < SERVER_HISTORY_BYTES) {
    std::snprintf(config_values.server_name_history[n], SERVER_HISTORY_BYTES, "%s", value);
  }
}

// Ignores the result, so a line such as "xres=800" in a bike setup file changes nothing.
void apply_setup_line(const char* key, const char* value) { config_set_setup_key(key, value); }

// A setup name the user typed may only name a file inside "@setups/".
bool setup_name_ok(const char* name) {
  // The empty name is refused too, since it would leave just the directory "@setups/". Any ".."
  // counts, even inside a name like "a..b".
  return name && name[0] && !std::strchr(name, '/') && !std::strchr(name, '\\') && !std::strstr(name, "..");
}

}  // namespace

int32_t config_apply_stability(int32_t stability) {
  float values[STABILITY_SETTINGS];
  int32_t row = stability_preset_values(stability, values);
  // Entry k of the preset row belongs to slider k of stability_group, so the two orders must
  // agree. Earlier hand-set values in the group are overwritten.
  for (int32_t k = 0; k < STABILITY_SETTINGS; ++k) stability_group[k]->value = values[k];
  return row;
}

int config_parse_binding(control_binding* b, const char* text) {
  while (*text == ' ' || *text == '\t' || *text == '\r' || *text == '\n') ++text;
  // Everything is cleared before parsing, so the binding ends up with a key name or an axis name
  // but not both. Only names are filled in here; key_code stays 0 and axis stays null.
  b->key_name = nullptr;
  b->key_code = 0;
  b->axis_name = nullptr;
  // Closed before the pointer is cleared, as the handle could not be reached afterwards.
  quav_axis_close(b->axis);
  b->axis = nullptr;
  b->axis_min = 0.0f;
  b->axis_max = 1.0f;
  const char* close = std::strchr(text, ')');
  if (text[0] == '(' && close) {
    float lo = 0, hi = 0;
    const char* p = nullptr;
    // "(-1.0,0.5)Stick X" gives the range -1 to 0.5 and the name "Stick X". "(k)Left" fails on the
    // "k" and falls through to the key branch, as does a key name that just happens to start with
    // "(".
    if (text_scan_float(text + 1, &lo, &p) && *p == ',' && text_scan_float(p + 1, &hi, &p)) {
      b->axis_min = lo;
      b->axis_max = hi;
      b->axis_name = intern_string(close + 1);
      return 1;
    }
  }
  if (std::strncmp(text, "(k)", 3) == 0) text += 3;
  b->key_name = intern_string(text);
  return 1;
}

int config_set_setup_key(const char* key, const char* value) {
  const setting_entry* e = settings_find(key);
  // The 0 tells apply_config_line to go on with its other kinds of key.
  if (!is_setup_entry(e)) return 0;
  if (e->choice == &bike_setting) {
    ui_choice_set_by_name(&bike_setting, bike_alias(value));
    bike_texture_variants_refill();
  } else if (e->slider == &stability_setting) {
    ui_slider_set_from_string(&stability_setting, value);
    // The fraction is cut off, so 2.7 uses the presets for 2. Stability-group values read before
    // this line are replaced, and those read after it stand.
    config_apply_stability(int32_t(stability_setting.value));
  } else {
    apply_entry(*e, value);
  }
  return 1;
}

void config_read_lines(stream* s, void (*apply)(const char* key, const char* value)) {
  char line[1024];
  while (stream_gets(s, line, sizeof line)) {
    // Splits at the first '=', so the value may contain more of them. Lines without one are
    // skipped.
    char* eq = std::strchr(line, '=');
    if (!eq) continue;
    *eq = 0;
    char* value = eq + 1;
    size_t n = std::strlen(value);
    while (n > 0 && (value[n - 1] == '\r' || value[n - 1] == '\n')) value[--n] = 0;
    // Both pointers lead into line and hold only for this call; apply must copy what it wants to
    // keep.
    apply(line, value);
  }
}

void config_read() {
  stream* s = file_open("@config", "r");
  if (!s) return;
  config_read_lines(s, apply_config_line);
  file_close(s);
}

void config_write_setup(stream* s) {
  // Table order becomes file order. It matters on reading, because the stability line rewrites its
  // whole group: sliders of that group keep their own saved values only if they come after it.
  for (int32_t i = 0; i < settings_table_count; ++i) {
    if (settings_table[i].group == SETTINGS_SETUP) write_entry(s, settings_table[i]);
  }
}

void config_write() {
  stream* s = file_open("@config", "w");
  if (!s) {
    quav_log("Can't write @config\n");
    return;
  }
  const config_values_record& v = config_values;
  stream_printf(s, "xres=%d\nyres=%d\ndraw_fps=%d\ndraw_time=%d\ndraw_ping=%d\nspy=%d\n", v.xres, v.yres, v.draw_fps,
                v.draw_time, v.draw_ping, v.spy);
  int32_t t = track_setting.index;
  // When the selected index lies outside the track list, the name read at start is written back,
  // so the preference is not lost.
  const char* track = t >= 0 && t < track_list.count ? track_list.folders[t] : v.start_track_name;
  stream_printf(s, "track=%s\n", track ? track : "");
  for (const char* key : {"record", "skill", "minutes", "laps"}) write_key(s, key);
  // Two digits, as numbered_key demands: slot 3 is written as "slot03".
  for (int32_t i = 0; i < RACE_SLOT_SETTINGS; ++i) stream_printf(s, "slot%02d=%s\n", i, item_text(race_slot_settings[i]));
  for (const char* key : {"ghost_fade_distance", "time_trial_abort"}) write_key(s, key);
  config_write_setup(s);
  for (const char* key : {"video_mode", "server_name"}) write_key(s, key);
  // Unused entries are written as well, with nothing after the "=".
  for (int32_t i = 0; i < SERVER_HISTORY_ENTRIES; ++i) {
    stream_printf(s, "server_name_hist%02d=%s\n", i, v.server_name_history[i]);
  }
  for (const char* key : {"ground_detail", "ground_texture_detail", "ground_texture_dim", "ground_mipmaps",
                          "texture_compress", "render_texture", "use_shader", "roost_density", "lens_flare",
                          "reflections", "hide_rider", "rigid_camera", "model_detail", "model_texture_detail", "fov",
                          "first_person_height", "first_person_angle", "third_person_height", "third_person_distance",
                          "volume", "playback_mode"}) {
    write_key(s, key);
  }
  stream_printf(s, "billboard_optimize_lookahead=%d\nmessage_lines=%d\n", v.billboard_optimize_lookahead, message_lines);
  for (const char* key : {"throttle_key", "front_brake_key", "rear_brake_key", "left_key", "right_key", "clutch_key",
                          "upshift_key", "downshift_key", "dab_key", "back_up_key", "lean_forward_key",
                          "lean_backward_key", "pause_key", "step_key", "rewind_key", "skip_key", "prev_key",
                          "next_key", "console_key", "screenshot_key"}) {
    write_key(s, key);
  }
  // The results of the single writes are not looked at, so this is the one place where a failed
  // write is noticed.
  if (!file_close(s)) quav_log("Error writing @config\n");
}

int setup_file_write(const char* name) {
  if (!setup_name_ok(name)) {
    show_message("Error writing setup");
    return 0;
  }
  std::string path = std::string("@setups/") + name;
  stream* s = file_open(path.c_str(), "w");
  if (!s) {
    show_message("Error writing setup");
    return 0;
  }
  config_write_setup(s);
  // A failed close counts as a failed write, so the caller does not report success.
  if (!file_close(s)) {
    quav_log("Error writing %s\n", path.c_str());
    show_message("Error writing setup");
    return 0;
  }
  return 1;
}

int setup_file_read(const char* name) {
  // A refused name takes the same path as a file that cannot be opened, with the same message.
  stream* s = setup_name_ok(name) ? file_open((std::string("@setups/") + name).c_str(), "r") : nullptr;
  if (!s) {
    show_message("Error reading setup");
    return 0;
  }
  config_read_lines(s, apply_setup_line);
  file_close(s);
  show_message("Setup updated");
  return 1;
}
