// The bike setup screens: Bike Setup, Suspension and Gearing, Advanced Stability Setup. Edits go into the settings
// and, while the player rides the viewed bike, into that bike at once.
#include <GL/gl.h>

#include <cmath>
#include <cstdio>

#include "base/math_constants.h"
#include "bike/bike_setup.h"
#include "bike/stock_bike.h"
#include "graphics/font.h"
#include "race/race_state.h"
#include "shell/config_file.h"
#include "shell/menu.h"
#include "shell/settings.h"
#include "shell/settings_bike_setup.h"
#include "shell/shell_doors.h"
#include "shell/texture_variants.h"

// Draws three setup screens, handles their keys and carries edits to the settings and the bike
// being ridden. Each screen has a draw function, a key function and a null-terminated list of row
// rectangles, which menu_bike_setup_install enters in menu_screens. The three share one row
// numbering through menu_row, so adding or moving a row means changing all of them together. Key
// functions move the row first, then edit the setting under it, push the settings, and finally
// update the local bike if there is one. Changes to the rider's look or identity raise
// rider_info_changed for the multiplayer client.
int32_t rider_info_changed = 0;

namespace {

// Maps the "stop wheelies" item index to the bike's mode number: 0 gives 0, 1 gives 3 and 2 gives
// 2.
constexpr int32_t STOP_WHEELIES_MODES[3] = {0, 3, 2};
constexpr float COLUMN = 20.333334f;
constexpr float RIGHT = 21.993334f;

// Gives the viewed bike only when it is under local control, else null, so edits made while
// watching another rider reach the settings but not that rider's bike. The range test must precede
// the array reads.
bike_record* local_bike() {
  if (viewed_slot < 0 || viewed_slot >= MAX_RIDERS) return nullptr;
  return rider_slots[viewed_slot] && rider_control[viewed_slot] == CONTROL_LOCAL ? rider_slots[viewed_slot] : nullptr;
}

// The settings are pushed even without a local bike, so the edit isn't lost; a bike under local
// control is then set up again as a whole.
void apply_setup() {
  settings_push_bike_setup();
  if (bike_record* b = local_bike()) bike_apply_setup(b);
}

button_widget back_to_main = {"Back to Main Menu", {}};
button_widget to_suspension = {"Suspension and Gearing", {}};
button_widget to_stability = {"Advanced Stability Setup", {}};
button_widget back_to_setup = {"Back to Bike Setup Menu", {}};

// Tells whether a key opens the row's chooser instead of stepping its value. A key code of 0 means
// no key, hence the test before each comparison; otherwise code 0 would match an unassigned key.
// The left mouse button counts only with the pointer inside the row's rectangle, while 32 is the
// space bar.
bool activates(int32_t code, const widget_rect* rect) {
  return (menu_keys.enter && code == menu_keys.enter) || (menu_keys.keypad_enter && code == menu_keys.keypad_enter) ||
         code == 32 || (menu_keys.cursor_left && code == menu_keys.cursor_left && ui_mouse_inside(rect));
}

// Bike Setup (screen 7).
slider_setting* const setup_sliders[5] = {&stability_setting, &auto_clutch_rpms_setting, &brake_torque_setting,
                                          &rear_brake_torque_setting, &max_dab_speed_setting};
// The order fixes rows 15 to 24, and the switch in setup_key relies on it: entry 3, stop wheelies,
// is row 18.
choice_setting* const assist_choices[10] = {&arcade_setting,        &front_brake_setting,  &rear_brake_setting,
                                            &stop_wheelies_setting, &auto_shift_setting,   &auto_dab_setting,
                                            &sticky_dab_setting,    &auto_align_setting,   &reverse_steering_setting,
                                            &lean_indicator_setting};
// Runs parallel to look_titles: the same index picks the setting and its chooser's title.
choice_setting* const look_choices[4] = {&rider_texture_setting, &head_texture_setting, &bike_texture_setting,
                                         &wheel_texture_setting};
const char* const look_titles[4] = {"Choose Riding Gear", "Choose Helmet", "Choose Bike Graphics",
                                    "Choose Wheel Graphics"};
// 3 buttons, the bike, name and number, 4 looks, 5 sliders and 10 assists make 25 rows; the last
// slot holds the closing null.
widget_rect* setup_rects[26];

// Rows are numbered 0-2 buttons, 3 bike, 4 name, 5 number, 6-9 looks, 10-14 sliders and 15-24
// assists. setup_key and setup_rects count the same way.
void setup_draw() {
  menu_draw_background();
  ui_page page = menu_begin_screen("Bike Setup", 0.67f);
  const ui_page top = page;
  button_widget* left[3] = {&back_to_main, &to_suspension, &to_stability};
  for (int32_t i = 0; i < 3; ++i) {
    ui_button(left[i], menu_row == i, page, UI_LABEL_WIDTH, 0);
    menu_next_row(&page);
  }
  // Moves right and back up to the first row's line, so the bike, name and number stand beside the
  // three buttons.
  ui_advance(&page, RIGHT, top.y - page.y);
  ui_choice(&bike_setting, menu_row == 3, page, COLUMN, 0, 0.33f);
  menu_next_row(&page);
  ui_text_field(&name_setting, menu_row == 4, page, COLUMN, 0, 0.33f);
  menu_next_row(&page);
  ui_text_field(&number_setting, menu_row == 5, page, COLUMN, 0, 0.33f);
  menu_next_row(&page);
  // Both columns hold three rows, so stepping back left is enough to continue below them at full
  // width.
  ui_advance(&page, -RIGHT, 0);
  for (int32_t i = 0; i < 4; ++i) {
    ui_choice(look_choices[i], menu_row == 6 + i, page, MENU_LIST_WIDTH, 0, 0.33f);
    menu_next_row(&page);
  }
  for (int32_t i = 0; i < 5; ++i) {
    ui_slider(setup_sliders[i], menu_row == 10 + i, page, MENU_LIST_WIDTH, 0, 0.5f);
    menu_next_row(&page);
  }
  const ui_page columns = page;
  for (int32_t i = 0; i < 10; ++i) {
    // The sixth assist starts a second column at the height of the first. 21.663334 plus the
    // column width of 20.333334 equals MENU_LIST_WIDTH, so its right edge lines up with the rows
    // above.
    if (i == 5) ui_advance(&page, 21.663334f, columns.y - page.y);
    ui_choice(assist_choices[i], menu_row == 15 + i, page, COLUMN, 0, 0.67f);
    menu_next_row(&page);
  }
  ui_end();
}

// The chooser's way of changing the bike; setup_key repeats the same three follow-up steps when
// the value is stepped in place.
void bike_chosen(int32_t i) {
  // Picking the current bike again returns early, so the chosen bike graphics are kept.
  if (i == bike_setting.index || i < 0 || i >= bike_setting.count) return;
  bike_setting.index = i;
  bike_texture_variants_refill();
  // The refilled list belongs to another bike, so the old index would point at an unrelated item
  // or past the end.
  bike_texture_setting.index = 0;
  rider_info_changed = 1;
}

void setup_key(int32_t code, int32_t) {
  // The move comes first, so the rest of the function works on the new row and hands it the same
  // key code.
  menu_move_row(code, 24);
  bike_record* bike = local_bike();
  const int32_t row = menu_row;
  if (row <= 2) {
    button_widget* b[3] = {&back_to_main, &to_suspension, &to_stability};
    const int32_t to[3] = {MENU_MAIN, MENU_SUSPENSION, MENU_STABILITY};
    if (ui_button_pressed(b[row], code)) menu_show(to[row]);
  } else if (row == 3) {
    if (activates(code, &bike_setting.rect)) {
      menu_open_chooser(&bike_setting, "Choose Bike", menu_bike_chosen);
    } else {
      // ui_choice_key may leave the value alone, so the index is compared before the graphics list
      // is rebuilt and reset.
      const int32_t before = bike_setting.index;
      ui_choice_key(&bike_setting, code);
      if (bike_setting.index != before) {
        bike_texture_variants_refill();
        bike_texture_setting.index = 0;
        rider_info_changed = 1;
      }
    }
  } else if (row == 4 || row == 5) {
    ui_text_field_key(row == 4 ? &name_setting : &number_setting, code);
    rider_info_changed = 1;
  } else if (row <= 9) {
    if (activates(code, &look_choices[row - 6]->rect)) {
      menu_open_chooser(look_choices[row - 6], look_titles[row - 6], menu_chooser_pick);
    } else {
      ui_choice_key(look_choices[row - 6], code);
    }
    rider_info_changed = 1;
  } else if (row == 10) {
    // An asterisk on the stability slider is a shortcut to the advanced screen and leaves the
    // value untouched.
    if (code == '*') {
      menu_show(MENU_STABILITY);
      return;
    }
    // Only a change of the whole number calls config_apply_stability: 54.2 to 54.9 stays at 54 and
    // does not, while 54.9 to 55.1 passes 55. apply_setup follows in either case, so the settings
    // are pushed after that call.
    const int32_t before = static_cast<int32_t>(std::trunc(stability_setting.value));
    ui_slider_key(&stability_setting, code);
    const int32_t after = static_cast<int32_t>(std::trunc(stability_setting.value));
    if (after != before) config_apply_stability(after);
    apply_setup();
  } else if (row <= 14) {
    ui_slider_key(setup_sliders[row - 10], code);
    apply_setup();
  } else {
    choice_setting* c = assist_choices[row - 15];
    ui_choice_key(c, code);
    // Assists are pushed to the settings first; then only the one that changed is set on the bike,
    // without the full setup that the sliders use.
    settings_push_bike_setup();
    if (!bike) return;
    switch (row) {
      // A server that forbids arcade mode forces 0 on the bike, while the setting keeps the
      // player's choice.
      case 15: bike_set_arcade(bike, server_no_arcade ? 0 : c->index); break;
      case 16: bike_set_front_brake_antilock(bike, c->index); break;
      case 17: bike_set_rear_brake_antilock(bike, c->index); break;
      // The remainder keeps the lookup within the three modes, whatever the number of items.
      case 18: bike_set_stop_wheelies(bike, STOP_WHEELIES_MODES[c->index % 3]); break;
      case 19: bike_set_auto_shift(bike, c->index); break;
      case 20: bike_set_auto_dab(bike, c->index); break;
      case 22: bike_set_auto_align(bike, c->index); break;
      default: break;  // read by the controls and the HUD
    }
  }
}

// Suspension and Gearing (screen 8).
slider_setting* const suspension_sliders[16] = {
    &fork_compression_adjustment_setting, &fork_rebound_adjustment_setting,   &fork_spring_rate_adjustment_setting,
    &fork_preload_adjustment_setting,     &fork_oil_level_adjustment_setting, &shock_compression_adjustment_setting,
    &shock_rebound_adjustment_setting,    &shock_spring_rate_adjustment_setting, &shock_preload_adjustment_setting,
    &front_sprocket_adjustment_setting,   &rear_sprocket_adjustment_setting,  &rider_yspring_setting,
    &rider_ydamping_setting,              &rider_zspring_setting,             &rider_zdamping_setting,
    &rider_mass_distribution_setting};
widget_rect* suspension_rects[18];

// The physical value shown over a row's slider; false for rows without one.
bool physical_value(const stock_bike* bike, int32_t i, char text[48]) {
  // The spring, preload and oil sliders are scaled by 0.01 before the stock bike functions take
  // them, so 50 is passed as 0.5. The sprocket rows add the slider directly as teeth: a stock 13
  // with the slider at 1 shows "14.00 teeth".
  const float s = static_cast<float>(suspension_sliders[i]->value);
  switch (i) {
    case 2: std::snprintf(text, 48, "%.3f kg/mm", stock_bike_fork_spring_kg_mm(bike, s * 0.01f)); return true;
    case 3: std::snprintf(text, 48, "%.2f mm", stock_bike_fork_preload_mm(bike, s * 0.01f)); return true;
    case 4: std::snprintf(text, 48, "%.2f mm", stock_bike_fork_oil_level_mm(bike, s * 0.01f)); return true;
    case 7: std::snprintf(text, 48, "%.2f kg/mm", stock_bike_shock_spring_kg_mm(bike, s * 0.01f)); return true;
    case 8: std::snprintf(text, 48, "%.2f mm", stock_bike_shock_preload_mm(bike, s * 0.01f)); return true;
    case 9: std::snprintf(text, 48, "%.2f teeth", stock_bike_countershaft_teeth(bike) + s); return true;
    case 10: std::snprintf(text, 48, "%.2f teeth", stock_bike_rear_sprocket_teeth(bike) + s); return true;
    default: return false;
  }
}

void suspension_draw() {
  menu_draw_background();
  ui_page page = menu_begin_screen("Suspension and Gearing", 0.67f);
  ui_button(&back_to_setup, menu_row == 0, page, UI_LABEL_WIDTH, 0);
  menu_next_row(&page);
  // The name stays null when there is no item list or the index is out of range. The sliders are
  // then drawn without physical values, as they are for a name stock_bike_find doesn't know.
  const char* bike_name =
      bike_setting.items && bike_setting.index >= 0 && bike_setting.index < bike_setting.count
          ? bike_setting.items[bike_setting.index]
          : nullptr;
  const stock_bike* bike = bike_name ? stock_bike_find(bike_name) : nullptr;
  for (int32_t i = 0; i < 16; ++i) {
    // The breaks fall before the shock, the sprockets, the two rider spring and damping pairs, and
    // the mass distribution.
    if (i == 5 || i == 9 || i == 11 || i == 13 || i == 15) ui_advance(&page, 0, -0.5f);  // the groups apart
    ui_slider(suspension_sliders[i], menu_row == i + 1, page, MENU_LIST_WIDTH, 0, 0.5f);
    char text[48];
    if (bike && physical_value(bike, i, text)) {
      // The matrix is saved around the text so that drawing it can't shift the rows that follow.
      glPushMatrix();
      text_draw_centered(0.5f, 0.5f, 0.5f, 0.7f, MENU_LIST_WIDTH / 2, MENU_LIST_WIDTH, text);
      glPopMatrix();
    }
    menu_next_row(&page);
  }
  ui_end();
}

void suspension_key(int32_t code, int32_t) {
  menu_move_row(code, 16);
  if (menu_row == 0) {
    if (ui_button_pressed(&back_to_setup, code)) menu_show(MENU_BIKE_SETUP);
    return;
  }
  // Row 0 is the back button, so rows 1 to 16 map to sliders 0 to 15.
  ui_slider_key(suspension_sliders[menu_row - 1], code);
  apply_setup();
}

// Advanced Stability Setup (screen 9).
widget_rect* stability_rects[17];

void stability_draw() {
  menu_draw_background();
  ui_page page = menu_begin_screen("Advanced Stability Setup", 0.67f);
  ui_button(&back_to_setup, menu_row == 0, page, UI_LABEL_WIDTH, 0);
  menu_next_row(&page);
  for (int32_t i = 0; i < STABILITY_GROUP_COUNT; ++i) {
    ui_slider(stability_group[i], menu_row == i + 1, page, MENU_LIST_WIDTH, 0, 0.5f);
    menu_next_row(&page);
  }
  ui_end();
}

// Each slider has its own setter on the bike, so an edit changes that one value instead of running
// the whole setup again.
void stability_key(int32_t code, int32_t) {
  menu_move_row(code, STABILITY_GROUP_COUNT);
  if (menu_row == 0) {
    if (ui_button_pressed(&back_to_setup, code)) menu_show(MENU_BIKE_SETUP);
    return;
  }
  slider_setting* s = stability_group[menu_row - 1];
  ui_slider_key(s, code);
  settings_push_bike_setup();
  bike_record* b = local_bike();
  if (!b) return;
  const float v = static_cast<float>(s->value);
  const float degrees = PI_F / 180.0f;
  // The order must follow stability_group, because one index selects both the slider and its
  // setter.
  void (*const setters[STABILITY_GROUP_COUNT])(bike_record*, float) = {
      bike_set_leveling,          bike_set_roll_damping,         bike_set_roll_limit_angle,
      bike_set_roll_limit_factor, bike_set_steering_damping,     bike_set_steering_strength,
      bike_set_max_steering_force, bike_set_direct_steering,     bike_set_slow_damping_speed,
      bike_set_slow_damping_factor, bike_set_land_damping_falloff, bike_set_land_damping_factor,
      bike_set_full_lock_speed,   bike_set_restricted_lock_speed, bike_set_restricted_lock};
  const int32_t i = menu_row - 1;
  // Entries 2 and 14, the roll limit angle and the restricted lock, are angles shown in degrees,
  // and their setters get radians: 45 becomes about 0.785. The other values pass unchanged.
  setters[i](b, (i == 2 || i == 14) ? v * degrees : v);
}

}  // namespace

void menu_bike_chosen(int32_t index) { bike_chosen(index); }

void menu_bike_setup_install() {
  // The rectangles are stored as pointers, so the ones the drawing updates are the ones the hit
  // test reads. The order of these steps is the row order of the screen.
  int32_t n = 0;
  for (button_widget* b : {&back_to_main, &to_suspension, &to_stability}) setup_rects[n++] = &b->rect;
  setup_rects[n++] = &bike_setting.rect;
  setup_rects[n++] = &name_setting.rect;
  setup_rects[n++] = &number_setting.rect;
  for (choice_setting* c : look_choices) setup_rects[n++] = &c->rect;
  for (slider_setting* s : setup_sliders) setup_rects[n++] = &s->rect;
  for (choice_setting* c : assist_choices) setup_rects[n++] = &c->rect;
  setup_rects[n] = nullptr;
  menu_screens[MENU_BIKE_SETUP] = {setup_draw, setup_key, setup_rects};

  suspension_rects[0] = &back_to_setup.rect;
  for (int32_t i = 0; i < 16; ++i) suspension_rects[1 + i] = &suspension_sliders[i]->rect;
  suspension_rects[17] = nullptr;
  menu_screens[MENU_SUSPENSION] = {suspension_draw, suspension_key, suspension_rects};

  stability_rects[0] = &back_to_setup.rect;
  for (int32_t i = 0; i < STABILITY_GROUP_COUNT; ++i) stability_rects[1 + i] = &stability_group[i]->rect;
  // With 15 sliders the null goes to index 16, the last of the 17 entries; a longer stability
  // group needs a larger array.
  stability_rects[STABILITY_GROUP_COUNT + 1] = nullptr;
  menu_screens[MENU_STABILITY] = {stability_draw, stability_key, stability_rects};

  // Start-up and the bike change above call these two through pointers, so this install has to run
  // before either is used.
  list_texture_variants_for_choices = texture_variants_for_choices;
  bike_texture_variants_refill = bike_texture_variants_rebuild;
}
