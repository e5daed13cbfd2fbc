// The frame loop: each pass draws a frame, sounds the engines, advances time and runs the ticks that fell due.
#include "shell/frame_loop.h"

#include <GL/gl.h>
#include <ode/ode.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "base/message_line.h"
#include "base/stream.h"
#include "bike/bike_bodies.h"
#include "bike/bike_controls.h"
#include "bike/bike_identity.h"
#include "bike/bike_services.h"
#include "graphics/font.h"
#include "platform/quav_audio.h"
#include "platform/quav_axis.h"
#include "platform/quav_control.h"
#include "platform/quav_event.h"
#include "platform/quav_gl_window.h"
#include "race/race_services.h"
#include "race/race_state.h"
#include "race/race_step.h"
#include "scene/engine_sound.h"
#include "scene/scene_services.h"
#include "shell/config_values.h"
#include "shell/game_run.h"
#include "shell/run_options.h"
#include "shell/settings.h"
#include "shell/settings_bike_setup.h"
#include "shell/control_map.h"
#include "shell/binding_capture.h"
#include "shell/first_race.h"
#include "shell/ui.h"
#include "shell/ui.h"
#include "shell/ui_services.h"
#include "scene/screenshot.h"
#include "shell/shell_doors.h"
#include "shell/shell_services.h"
#include "terrain/ground_synth.h"
#include "terrain/terrain_files.h"
#include "track/timing_gates.h"
#include "terrain/terrain.h"
#include "bike/rider_contacts.h"
#include "physics/physics_world.h"
#include "editor/editor_services.h"

// Runs the game in passes: each settles the view, draws it, updates the sound, advances the clock
// and runs the ticks that are due. A tick takes the window events up to its own wall time, sums
// the control channels, passes them to the rider or the camera and steps the race. The shared
// state sits in frame_loop, while viewed_slot and current_menu_screen steer where input goes.
// frame_loop_begin has to run before the first pass. Passes end when quit_flag is set or a frame
// cannot be ended.
frame_loop_state frame_loop = {};
void (*loop_race_step)() = race_step;

namespace {

constexpr int32_t MENU_MAIN = 0, MENU_CONSOLE = 16;

bike_record* viewed_rider() { return viewed_slot >= 0 && viewed_slot < MAX_RIDERS ? rider_slots[viewed_slot] : nullptr; }
bool locally_ridden() { return viewed_slot >= 0 && viewed_slot < MAX_RIDERS && rider_control[viewed_slot] == 0; }
bool menu_open() { return current_menu_screen != -1; }
bool online() { return net_client.socket != -1; }
// Pausing and the menu's stopping of the race go by the server name; pacing and the wait for the
// server's first tick go by the open socket.
bool connection_wanted() { return net_client.server_name != nullptr; }
bool track_loaded() { return current_track_dir != nullptr; }

// The order matters, since later rules override earlier ones. A missing rider forces the trackside
// view even from the editor, and a missing track overrides everything.
void apply_view_rules() {
  int32_t& v = frame_loop.view_mode;
  if (v == VIEW_NO_TRACK && track_loaded()) v = VIEW_FIRST_PERSON;
  if (locally_ridden() && v != VIEW_EDITOR && v != VIEW_FIRST_PERSON && v != VIEW_THIRD_PERSON) v = VIEW_FIRST_PERSON;
  if (!viewed_rider()) v = VIEW_TRACKSIDE;
  if (!track_loaded()) v = VIEW_NO_TRACK;
}

// The frame buffer as a binary PPM on the standard output, top row first.
void write_video_frame(int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return;
  size_t row = size_t(width) * 3;
  uint8_t* pixels = static_cast<uint8_t*>(std::malloc(row * size_t(height)));
  if (!pixels) return;
  glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels);
  std::printf("P6\n%d %d\n255\n", width, height);
  // OpenGL returns the bottom row first, so the rows are written from the last back to the first.
  for (int32_t y = height - 1; y >= 0; --y) std::fwrite(pixels + row * size_t(y), 1, row, stdout);
  std::fflush(stdout);
  std::free(pixels);
}

// A centred white line of the 30-line layout, moved down by lines.
void draw_centred_line(const char* text, int32_t lines) {
  // The layout is 30 lines high, so its width is 30 times the aspect, 40 at 4:3. A zero height
  // falls back to a square instead of dividing by zero.
  float aspect = screen_half_extent[1] > 0 ? screen_half_extent[0] / screen_half_extent[1] : 1.0f;
  ui_begin_lines(30);
  glTranslatef(0, -float(lines), 0);
  text_draw_centered_shadowed(1, 1, 1, 1, 0, 30 * aspect, text);
  ui_end();
}

// Draws the view with its overlays; 0 when the frame could not be ended.
int draw_frame() {
  quav_frame_surface* frame = quav_frame_begin(main_window);
  // Having no surface to draw on is not a failure: the pass carries on undrawn, and time and ticks
  // still advance.
  if (!frame) return 1;
  frame_width = window_size[0] = frame->width;
  frame_height = window_size[1] = frame->height;
  if (window_video_mode == 1) config_values.xres = frame->width, config_values.yres = frame->height;
  glViewport(0, 0, frame->width, frame->height);
  scene_set_projection(float(frame->width), float(frame->height), field_of_view);
  bike_record* r = viewed_rider();
  switch (frame_loop.view_mode) {
    case VIEW_FIRST_PERSON:
      scene_draw_first_person(r ? bike_rider_body(r) : nullptr, viewed_slot);
      if (run_options.show_hud) hud_draw_rider(viewed_slot);
      break;
    case VIEW_THIRD_PERSON:
      third_person_draw(r);
      if (run_options.show_hud) hud_draw_rider(viewed_slot);
      break;
    case VIEW_TRACKSIDE: scene_draw_trackside_view(); break;
    case VIEW_EDITOR: editor_draw(); break;
    default: loading_screen_draw(""); break;
  }
  if (run_options.show_hud) hud_draw_results(viewed_slot);
  // The frame is captured here so that the video has the rider display and the results but not the
  // paused text, the warmup line or the menu drawn below.
  if (run_options.record_video && !frame_loop.paused && frame_loop.view_mode != VIEW_NO_TRACK) {
    write_video_frame(frame->width, frame->height);
  }
  if (frame_loop.paused && run_options.show_paused_text) draw_centred_line("Paused", 1);
  if (locally_ridden() && online() && net_client.own_start_gate == NO_SLOT) {
    draw_centred_line("Warmup mode - collisions disabled", 28);
  }
  menu_draw();
  if (run_options.gl_finish) glFinish();
  return quav_frame_end(main_window);
}

void sound_engines() {
  if (!audio_device) return;
  // The factor is 0 when paused, in the editor or with a menu over the player's own bike, and 0.25
  // with a menu over another rider. With the volume setting at 1, that quarter gives 1 x 0.25 x
  // 0.1 = 0.025.
  float v = 1.0f;
  if (frame_loop.paused || frame_loop.view_mode == VIEW_EDITOR) v = 0.0f;
  else if (menu_open()) v = locally_ridden() ? 0.0f : 0.25f;
  float volume = float(volume_setting.value) * v * 0.1f;
  for (int32_t i = 0; i < MAX_RIDERS; ++i) {
    engine_sound* sound = engine_sound_of_slot(i);
    if (rider_slots[i] && sound) engine_sound_update(rider_slots[i], sound, volume);
  }
  quav_audio_update(audio_device);
}

void read_mouse() {
  frame_loop.mouse[0] = mouse_position[0] = quav_axis_read(game_run.cursor_axes[0]);
  frame_loop.mouse[1] = mouse_position[1] = quav_axis_read(game_run.cursor_axes[1]);
  if (!menu_open()) return;
  static int32_t last[2] = {-1, -1};
  bool moved = frame_loop.mouse[0] != last[0] || frame_loop.mouse[1] != last[1];
  last[0] = frame_loop.mouse[0], last[1] = frame_loop.mouse[1];
  // While the button is held, movement goes to the menu as a drag and the selected row is not
  // looked up again, so the drag cannot slip to another row.
  if (frame_loop.left_button_held) {
    if (moved) menu_key(UI_DRAG_CODE, 1);
  } else if (!binding_capture &&
             (frame_loop.mouse[0] != frame_loop.hover[0] || frame_loop.mouse[1] != frame_loop.hover[1])) {
    // The row follows the pointer only when it has moved, so a resting mouse does not undo a
    // selection made with the keys.
    frame_loop.hover[0] = frame_loop.mouse[0], frame_loop.hover[1] = frame_loop.mouse[1];
    int32_t row = menu_hit_test(frame_loop.mouse[0], frame_loop.mouse[1]);
    if (row >= 0) menu_row = row;
  }
}

// Laps the best-placed rider has completed.
int32_t leader_laps() {
  if (race_result_count <= 0) return 0;
  int32_t steps = race_results[0].gates_passed;
  if (steps < first_lap_steps || first_lap_steps <= 0) return 0;
  if (normal_lap_steps <= 0) return 1;
  // The first lap may have a different number of gates. With 5 for the first lap and 4 for the
  // others, 12 gates passed make 7 / 4 + 1 = 2 laps and 13 make 3.
  return (steps - first_lap_steps) / normal_lap_steps + 1;
}

void warp_rotation() {
  if (!run_options.warp || frame_loop.view_mode == VIEW_NO_TRACK) return;
  if (race_result_count <= 0 || leader_laps() < final_lap) return;
  int32_t last = race_slot_kinds[MAX_RIDERS - 1];
  // Copying from the top down moves each kind before its place is overwritten. The last kind wraps
  // round, so a robot in slot 0 rides in slot 1 in the next race.
  for (int32_t i = MAX_RIDERS - 1; i > 0; --i) race_slot_kinds[i] = race_slot_kinds[i - 1];
  race_slot_kinds[0] = last;
  local_rider_from_settings();
  // The limit is converted at 128 ticks a second: 2 minutes become 15360 ticks.
  race_start_with_kinds(record_setting.index, int32_t(60 * minutes_setting.value * 128), int32_t(laps_setting.value),
                        skill_setting.index);
}

void change_viewed_rider(int32_t step) {
  if (race_result_count <= 0) return;
  if (locally_ridden() && !config_values.spy) return;
  // Stepping follows the result order, not the slot numbers, and stops at both ends. A viewed slot
  // that is not in the results starts past the end, so either direction lands on the last row.
  int32_t k = race_result_count;
  for (int32_t i = 0; i < race_result_count; ++i) {
    if (race_results[i].slot == viewed_slot) k = i;
  }
  int32_t row = step < 0 ? std::max(k - 1, 0) : std::min(k + 1, race_result_count - 1);
  viewed_slot = race_results[row].slot;
}

// Tab: through the views; leaving the editor lifts each rider out of the ground it was edited into.
void change_view() {
  int32_t& v = frame_loop.view_mode;
  if (v == VIEW_EDITOR) {
    terrain_upkeep_all(current_terrain);
    for (bike_record* b : rider_slots) {
      if (!b) continue;
      // The bike is tested 0.125 above its place and lowered by the same amount afterwards, so one
      // that is clear at the first test ends where it was. Each failed test adds 0.25, up to
      // EDITOR_LIFT_STEPS times, and the contact joints are emptied between tests so they do not
      // pile up.
      bike_translate(b, 0, 0.125f, 0);
      for (int32_t i = 0; i < EDITOR_LIFT_STEPS && bike_terrain_contacts(b); ++i) {
        bike_translate(b, 0, 0.25f, 0);
        dJointGroupEmpty(contact_group);
      }
      bike_translate(b, 0, -0.125f, 0);
    }
    if (contact_group) dJointGroupEmpty(contact_group);
    v = VIEW_THIRD_PERSON;
  } else if (v == VIEW_FIRST_PERSON) {
    v = editor_enabled ? VIEW_EDITOR : VIEW_THIRD_PERSON;
  } else if (v == VIEW_THIRD_PERSON) {
    // On the player's own bike this does not last: apply_view_rules returns it to first person at
    // the next pass.
    v = VIEW_TRACKSIDE;
  } else if (v == VIEW_TRACKSIDE) {
    v = VIEW_FIRST_PERSON;
  }
}

void handle_event(int32_t code, int32_t pressed) {
  // A screen change made by an earlier event of this tick is noticed here, at the next event. The
  // flag then stays set until a later pass clears it before its ticks.
  if (current_menu_screen != frame_loop.noted_menu_screen) {
    frame_loop.noted_menu_screen = current_menu_screen;
    menu_keys_blocked = 1;
  }
  if (code == QUAV_EVENT_CLOSE) {
    quit_flag = 1;
    return;
  }
  // This comes before the capture and menu returns so that a key released while a menu is open
  // still drops to 0 and does not stay held.
  control_map_key(code, pressed);
  if (code == menu_keys.cursor_left && code) frame_loop.left_button_held = pressed;
  if (binding_capture) {
    binding_capture_event(main_window, code, pressed, menu_keys.esc);
    return;
  }
  if (pressed && code == menu_keys.esc && menu_keys.esc) {
    current_menu_screen = menu_open() ? -1 : MENU_MAIN;
    menu_row = 0;
  }
  if (menu_open()) {
    if (pressed) menu_key(code, 1);
    // The view is corrected at once if the track is gone, because the remaining events and ticks
    // of this pass depend on it.
    if (!track_loaded()) frame_loop.view_mode = VIEW_NO_TRACK;
    return;
  }
  auto is = [&](int32_t binding) {
    // Releases and unresolved bindings, whose code is 0, do not match.
    int32_t k = control_bindings[binding].key_code;
    return pressed && k && code == k;
  };
  // This is tested before the return for a missing track, so the console can be opened without
  // one.
  if (frame_loop.view_mode != VIEW_EDITOR && is(BINDING_CHAT)) {
    current_menu_screen = MENU_CONSOLE;
    menu_row = 0;
    return;
  }
  if (frame_loop.view_mode == VIEW_NO_TRACK) return;
  // The editor sees the key first, and a nonzero result keeps it from the bindings below.
  if (frame_loop.view_mode == VIEW_EDITOR && editor_key(code, pressed)) return;
  if (is(BINDING_PAUSE) && !connection_wanted()) frame_loop.paused = !frame_loop.paused;
  if (is(BINDING_STEP) && frame_loop.paused) {
    // The step runs straight from the event, outside the frame clock, and leaves the race paused.
    loop_race_step();
    ++frame_loop.ticks_run;
  }
  if (pressed && code == 9) change_view();
  if (is(BINDING_REWIND)) demo_seek(-1.0);
  if (is(BINDING_SKIP)) demo_seek(1.0);
  if (is(BINDING_PREVIOUS_BIKE)) change_viewed_rider(-1);
  if (is(BINDING_NEXT_BIKE)) change_viewed_rider(1);
  if (is(BINDING_SCREENSHOT) && frame_loop.view_mode != VIEW_EDITOR) screenshot_save();
  if (pressed && code >= '0' && code <= '9') trackside_camera_choose(code - '0');
}

void controls_to_rider() {
  const float* ch = frame_loop.channels;
  if (time_trial_mode && ch[7] > 0.5f && time_trial_abort_setting.index == 1) time_trial_reset();
  bike_record* r = viewed_rider();
  if (!r) return;
  bike_set_steer(r, reverse_steering_setting.index == 1 ? -ch[0] : ch[0]);
  bike_set_front_brake(r, ch[2]);
  bike_set_rear_brake(r, ch[3]);
  bike_set_throttle(r, ch[1]);
  if (sticky_dab_setting.index == 1) {
    // The dab flips only as the channel rises through 0.5, so holding the control does not toggle
    // it every tick.
    if (frame_loop.previous_dab < 0.5f && ch[6] >= 0.5f) frame_loop.sticky_dab = !frame_loop.sticky_dab;
    frame_loop.previous_dab = ch[6];
    bike_set_sit_dab(r, frame_loop.sticky_dab ? 1.0f : 0.0f);
  } else {
    bike_set_sit_dab(r, ch[6]);
  }
  bike_set_back_up(r, ch[7]);
  bike_set_lean(r, ch[8]);
  // Channel 5 at 0 engages the clutch fully, 0.4375 gives 0.5, and from 7/8 upwards it is fully
  // released, which leaves the last eighth of the travel without effect.
  float target = std::clamp(1.0f - ch[5] * 8.0f / 7.0f, 0.0f, 1.0f);
  float current = bike_clutch(r);
  // Disengaging takes effect at once, while engaging climbs by one step a tick.
  bike_set_clutch(r, target <= current ? target : current + CLUTCH_ENGAGE_STEP);
  bike_shift_gear(r, ch[4] > 0.5f ? 1 : ch[4] < -0.5f ? -1 : 0);
}

void record_audio_block() {
  if (!run_options.record_audio || !audio_device) return;
  const uint8_t* block = quav_audio_read_back(audio_device);
  // One block is written after each race step the tick runs, so the recording follows game time
  // and not the speed of drawing.
  if (block && game_run.audio_recording) stream_write(game_run.audio_recording, block, 2 * RECORD_AUDIO_BLOCK);
}

}  // namespace

void frame_loop_begin() {
  frame_loop = {};
  // These follow the clearing because their starting values are not zero. A hover of -1 makes the
  // first real pointer position count as movement.
  frame_loop.view_mode = VIEW_FIRST_PERSON;
  frame_loop.noted_menu_screen = current_menu_screen;
  frame_loop.hover[0] = frame_loop.hover[1] = -1;
  frame_clock_start(&frame_loop.clock);
}

void frame_loop_tick(double wall_time, int last) {
  std::fill(frame_loop.channels, frame_loop.channels + CONTROL_CHANNEL_COUNT, 0.0f);
  frame_loop.noted_menu_screen = current_menu_screen;
  int32_t code = 0, pressed = 0;
  double whole = wall_time < 0 ? 0 : wall_time;
  // The wall time is split for the event queue: 12.25 becomes 12 s and 250000 us.
  int32_t s = int32_t(whole), us = int32_t((whole - s) * 1e6);
  // Earlier ticks take only the events before their own time, so input lands in the tick in which
  // it happened. The last tick drains the queue and leaves no event waiting for the next frame.
  while (last ? quav_event_next(main_window, &code, &pressed)
              : quav_event_next_before(main_window, &code, &pressed, s, us)) {
    handle_event(code, pressed);
  }
  binding_capture_check_axes();
  // The sum has to follow the events, which have just written the key rows it reads.
  control_map_sum(frame_loop.channels);
  bool local = locally_ridden();
  if (local && menu_open() && !connection_wanted()) return;  // an open menu over the player's bike stops the race
  if (frame_loop.view_mode == VIEW_EDITOR) {
    editor_update();
    // Offline, the race stands still while the editor is open; with a server wanted, the network
    // and the race go on.
    if (!connection_wanted()) return;
  } else if (!menu_open() && frame_loop.view_mode != VIEW_NO_TRACK) {
    if (local) controls_to_rider();
    else camera_take_controls(frame_loop.view_mode, frame_loop.channels);
  }
  // A race shared with a server cannot be held, so a pause set earlier is dropped.
  if (connection_wanted()) frame_loop.paused = 0;
  net_client_tick();
  // The track is checked again after the network tick, so that no step runs without one. Online,
  // the race also waits until the server's tick is above 0.
  if (!track_loaded()) frame_loop.view_mode = VIEW_NO_TRACK;
  if (!frame_loop.paused && frame_loop.view_mode != VIEW_NO_TRACK && (!online() || net_server_tick() > 0)) {
    loop_race_step();
    ++frame_loop.ticks_run;
    record_audio_block();
  }
}

int frame_loop_pass() {
  if (quit_flag) return 0;
  apply_view_rules();
  if (!draw_frame()) {
    // The flag lets frame_loop_run tell a failed frame from an ordinary quit, as both end the
    // passes with 0.
    frame_loop.frame_lost = 1;
    return 0;
  }
  sound_engines();
  frame_pacing pacing = {run_options.lock_fps, run_options.warp, online(), net_server_tick(), sim_tick,
                         race_start_tick};
  frame_advance(&frame_loop.clock, pacing);
  // The mouse is read after the pacing sleep, so the ticks below work with a fresh position.
  read_mouse();
  menu_keys_blocked = 0;
  settings_push_bike_setup();
  double wall = 0;
  int last = 0;
  while (frame_next_tick(&frame_loop.clock, &wall, &last)) frame_loop_tick(wall, last);
  // The rotation waits until the due ticks are done, so a new race does not begin between two
  // ticks of one pass.
  warp_rotation();
  if (frame_loop.view_mode != VIEW_NO_TRACK) {
    terrain_upkeep(current_terrain);
    message_lines_expire();
  }
  return 1;
}

int frame_loop_run() {
  frame_loop_begin();
  while (frame_loop_pass()) {
  }
  return frame_loop.frame_lost ? 0 : 1;
}
