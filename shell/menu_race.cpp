// The screens that start races and the two that are not setup pages: the main menu, New Race, Time Trial,
// Playback Race, the console and the quit screen.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "base/message_line.h"
#include "graphics/font.h"
#include "shell/console.h"
#include "shell/first_race.h"
#include "shell/menu.h"
#include "shell/run_options.h"
#include "shell/settings.h"
#include "shell/shell_doors.h"
#include "shell/shell_services.h"
#include "shell/startup_lists.h"

// Each screen here is a draw function, a key function and, except for the quit screen, a
// null-terminated list of widget rectangles, which menu_race_install enters in menu_screens. The
// parts meet in menu_row: the row a draw function highlights, the case its key function takes and
// the index in the rectangle list must be the same number. Races start by one path: close the
// menu, disconnect the network client, then call menu_race_start. Settings such as the track are
// shared between screens, so a change on one shows on the others.
text_setting console_input = {"> ", 127, nullptr, 0, 1, {}};
// While this is set, console_screen_key hands it the keys in place of the input line; null leaves
// them to the text field.
void (*console_key)(int32_t code, int32_t held) = nullptr;

namespace {

constexpr int32_t MAIN_ROWS = 9;
// Rows 0 to 6 are the fixed ones, then comes one row for each gate slot, so slot n is row 7 + n.
constexpr int32_t NEW_RACE_ROWS = 7 + RACE_SLOT_SETTINGS;
constexpr float RACE_LENGTH_TICKS_PER_MINUTE = 7680.0f;  // 60 s of 128 ticks

// Main menu.
button_widget main_buttons[MAIN_ROWS] = {{"New Race", {}},   {"Playback Race", {}}, {"Points Series", {}},
                                         {"Time Trial", {}}, {"Multiplayer", {}},   {"Bike Setup", {}},
                                         {"Graphics/Sound Setup", {}}, {"Customize Controls", {}}, {"Quit", {}}};
// Runs in step with main_buttons: pressing button i shows screen main_targets[i], so the two
// arrays must be reordered together.
constexpr int32_t main_targets[MAIN_ROWS] = {MENU_NEW_RACE,     MENU_PLAYBACK,  MENU_SERIES_LIST,
                                             MENU_TIME_TRIAL,   MENU_MULTIPLAYER, MENU_BIKE_SETUP,
                                             MENU_GRAPHICS_SOUND, MENU_CONTROLS, MENU_QUIT};
widget_rect* main_rects[MAIN_ROWS + 1];

void main_draw() {
  menu_draw_background();
  // Centres the button column on a page taken as 4:3, where the width is 4/3 of the height in
  // lines.
  const float x = (MENU_PAGE_LINES * 4.0f / 3.0f - UI_LABEL_WIDTH) / 2.0f;
  ui_page page = ui_begin_page(MENU_PAGE_LINES, x, -4.5f);
  for (int32_t i = 0; i < MAIN_ROWS; ++i) {
    ui_button(&main_buttons[i], menu_row == i, page, UI_LABEL_WIDTH, 0.5f);
    menu_next_row(&page);
  }
  ui_end();
  // The notice is opaque until game_clock reaches 9, then fades and is gone at 10; at 9.25 alpha
  // is 0.75.
  const float alpha = static_cast<float>(std::clamp(10.0 - game_clock, 0.0, 1.0));
  if (alpha > 0.0f) {
    ui_begin_lines(40);
    // The 40-line page is as wide as the window's shape makes it: 1920 by 1080 gives 71.1. A
    // window height of 0 would divide by zero, so the 4:3 width stands in.
    const float right = window_size[1] > 0 ? 40.0f * float(window_size[0]) / float(window_size[1]) : 53.33f;
    glPushMatrix();
    glTranslatef(0, -37.0f, 0);
    text_draw_centered(1, 1, 1, alpha, 0, right, "Although this software depicts real objects and places, it is not");
    glTranslatef(0, -1.0f, 0);
    text_draw_centered(1, 1, 1, alpha, 0, right, "endorsed by or affiliated with any of the subjects depicted.");
    glPopMatrix();
    ui_end();
  }
}

void main_key(int32_t code, int32_t) {
  // Takes the last row's index, not the count. The row is moved first, so the press below is
  // tested against the row after the move.
  menu_move_row(code, MAIN_ROWS - 1);
  if (!ui_button_pressed(&main_buttons[menu_row], code)) return;
  // Read before menu_show, so that the test for Quit does not depend on menu_row once another
  // screen is up.
  const int32_t target = main_targets[menu_row];
  menu_show(target);
  if (target == MENU_QUIT) menu_keys_blocked = 1;  // the key that chose Quit does not also end the run
}

// The Track rows of New Race and Time Trial: Enter, space or a click open the chooser; left/right step.
void track_row_key(int32_t code) {
  // A zero entry in menu_keys never matches, or a code of 0 would count as that key. A click opens
  // the chooser only with the mouse inside the track field.
  const bool open = (menu_keys.enter && code == menu_keys.enter) ||
                    (menu_keys.keypad_enter && code == menu_keys.keypad_enter) || code == 32 ||
                    (menu_keys.cursor_left && code == menu_keys.cursor_left && ui_mouse_inside(&track_setting.rect));
  if (open) {
    menu_open_chooser(&track_setting, "Choose Track", menu_chooser_pick);
  } else if ((menu_keys.left && code == menu_keys.left) || (menu_keys.right && code == menu_keys.right)) {
    ui_choice_key(&track_setting, code);
  }
}

// Row 0 of New Race, Time Trial and Playback Race; the rectangle lists of all three point at this
// one rect.
button_widget back_to_main = {"Back to Main Menu", {}};
button_widget new_race_start = {"Start", {}};
button_widget time_trial_start = {"Start", {}};

// New Race.
widget_rect* new_race_rects[NEW_RACE_ROWS + 1];

void new_race_draw() {
  menu_draw_background();
  ui_page page = menu_begin_screen("New Race", 0.67f);
  ui_button(&back_to_main, menu_row == 0, page, UI_LABEL_WIDTH, 0);
  menu_next_row(&page);
  menu_go_button(&new_race_start, menu_row == 1, page, UI_LABEL_WIDTH);
  menu_next_row(&page);
  ui_choice(&track_setting, menu_row == 2, page, UI_LABEL_WIDTH, 0, 0.33f);
  menu_next_row(&page);
  ui_choice(&record_setting, menu_row == 3, page, UI_LABEL_WIDTH, 0, 0.5f);
  menu_next_row(&page);
  ui_choice(&skill_setting, menu_row == 4, page, UI_LABEL_WIDTH, 0, 0.5f);
  menu_next_row(&page);
  ui_slider(&minutes_setting, menu_row == 5, page, UI_LABEL_WIDTH, 0, 0.5f);
  menu_next_row(&page);
  ui_slider(&laps_setting, menu_row == 6, page, UI_LABEL_WIDTH, 0, 0.5f);
  ui_end();
  // Two columns of 20 gates, the second 17 units to the right. Slot 25 is the sixth line of the
  // second column and menu row 32. The counts are fixed, so race_slot_settings must hold at least
  // 40 entries.
  for (int32_t column = 0; column < 2; ++column) {
    ui_page gates = ui_begin_page(42.0f, 22.0f + 17.0f * float(column), -4.125f);
    for (int32_t i = 0; i < 20; ++i) {
      const int32_t slot = column * 20 + i;
      ui_choice(&race_slot_settings[slot], menu_row == 7 + slot, gates, 16.0f, 0, 0.33f);
      ui_advance(&gates, 0, -MENU_ROW_STEP);
    }
    ui_end();
  }
}

void new_race_start_race() {
  menu_show(MENU_CLOSED);
  // Slots past those on the screen get 0, because race_slot_kinds may still hold kinds that the
  // last rotation moved there.
  for (int32_t i = 0; i < MAX_RIDERS; ++i) race_slot_kinds[i] = i < RACE_SLOT_SETTINGS ? race_slot_settings[i].index : 0;
  net_client_disconnect_now();
  // The fraction of a tick is cut off; 2.5 minutes gives 19200 ticks.
  const int32_t length = static_cast<int32_t>(std::trunc(minutes_setting.value * RACE_LENGTH_TICKS_PER_MINUTE));
  // The line-up goes to the race before it is rotated below, so this race has the gates as the
  // screen showed them and only the next one sees the change.
  menu_race_start(race_slot_kinds, 0, record_setting.index, length, static_cast<int32_t>(std::trunc(laps_setting.value)),
                  skill_setting.index);
  // The line-up stands further along the gates for the next start; any rotation reduced to 0..159 first.
  const int32_t rotation = ((run_options.lineup_rotation % MAX_RIDERS) + MAX_RIDERS) % MAX_RIDERS;
  // A second array is needed, since rotating in place would overwrite kinds not yet moved.
  int32_t rotated[MAX_RIDERS];
  // With a rotation of 3, slot 0 moves to slot 3 and slot 159 wraps round to slot 2.
  for (int32_t i = 0; i < MAX_RIDERS; ++i) rotated[(i + rotation) % MAX_RIDERS] = race_slot_kinds[i];
  std::memcpy(race_slot_kinds, rotated, sizeof rotated);
  // The screen's choices take over the rotated kinds, each held to its own item range. The inner
  // max keeps the upper bound from falling to -1 for a choice without items, which std::clamp does
  // not allow.
  for (int32_t i = 0; i < RACE_SLOT_SETTINGS; ++i)
    race_slot_settings[i].index = std::clamp(race_slot_kinds[i], 0, std::max(race_slot_settings[i].count - 1, 0));
}

void new_race_key(int32_t code, int32_t) {
  menu_move_row(code, NEW_RACE_ROWS - 1);
  switch (menu_row) {
    case 0:
      if (ui_button_pressed(&back_to_main, code)) menu_show(MENU_MAIN);
      break;
    case 1:
      if (ui_button_pressed(&new_race_start, code)) new_race_start_race();
      break;
    case 2: track_row_key(code); break;
    case 3: ui_choice_key(&record_setting, code); break;
    case 4: ui_choice_key(&skill_setting, code); break;
    case 5: ui_slider_key(&minutes_setting, code); break;
    case 6: ui_slider_key(&laps_setting, code); break;
    // Rows from 7 on are gate slots; row 12 changes slot 5. This relies on menu_row staying below
    // NEW_RACE_ROWS, as a higher row would index past the settings.
    default: ui_choice_key(&race_slot_settings[menu_row - 7], code); break;
  }
}

// Time Trial.
widget_rect* time_trial_rects[6];

void time_trial_draw() {
  menu_draw_background();
  ui_page page = menu_begin_screen("Time Trial", 0.67f);
  ui_button(&back_to_main, menu_row == 0, page, UI_LABEL_WIDTH, 0);
  menu_next_row(&page);
  menu_go_button(&time_trial_start, menu_row == 1, page, UI_LABEL_WIDTH);
  menu_next_row(&page);
  ui_choice(&track_setting, menu_row == 2, page, MENU_LIST_WIDTH, 0, 0.33f);
  menu_next_row(&page);
  ui_slider(&ghost_fade_distance_setting, menu_row == 3, page, MENU_LIST_WIDTH, 0, 0.5f);
  menu_next_row(&page);
  ui_choice(&time_trial_abort_setting, menu_row == 4, page, MENU_LIST_WIDTH, 0, 0.5f);
  ui_end();
}

void time_trial_key(int32_t code, int32_t) {
  // Index of the last of the five rows; it must change along with the rows drawn above and the
  // list built in menu_race_install.
  menu_move_row(code, 4);
  switch (menu_row) {
    case 0:
      if (ui_button_pressed(&back_to_main, code)) menu_show(MENU_MAIN);
      break;
    case 1:
      if (ui_button_pressed(&time_trial_start, code)) {
        menu_show(MENU_CLOSED);
        net_client_disconnect_now();
        // No line-up, no recording, a length of 0 and 1000 laps. The skill is the one set on New
        // Race, as this screen has no row for it.
        menu_race_start(nullptr, 0, 0, 0, 1000, skill_setting.index);
      }
      break;
    case 2: track_row_key(code); break;
    case 3: ui_slider_key(&ghost_fade_distance_setting, code); break;
    default: ui_choice_key(&time_trial_abort_setting, code); break;
  }
}

// Playback Race.
constexpr int32_t PLAYBACK_NEXT_ROW = 3 + MENU_PAGE_ROWS;
button_widget playback_prev = {"Prev Page", {}};
button_widget playback_next = {"Next Page", {}};
button_widget demo_rows[MENU_PAGE_ROWS];
// Room for the Next Page row itself and the null that ends the list.
widget_rect* playback_rects[PLAYBACK_NEXT_ROW + 2];

void demo_rows_fill() {
  for (int32_t i = 0; i < MENU_PAGE_ROWS; ++i) {
    // Row i of page 2 is demo 2 * MENU_PAGE_ROWS + i. Past the end of the list the label becomes
    // null, which playback_draw takes as a row to hide and playback_key as one to ignore.
    const int32_t d = demo_list.page * MENU_PAGE_ROWS + i;
    demo_rows[i].label = d < demo_list.count ? demo_list.display_names[d] : nullptr;
  }
}

void playback_draw() {
  demo_list.page = menu_page_step(demo_list.page, 0, demo_list.count);
  demo_rows_fill();
  menu_draw_background();
  ui_page page = menu_begin_screen("Playback Race", 0.67f);
  ui_button(&back_to_main, menu_row == 0, page, UI_LABEL_WIDTH, 0);
  // The playback mode shares the line of the back button; the same distance is taken back
  // afterwards so that the rows below keep their left edge.
  ui_advance(&page, 21.993334f, 0);
  ui_choice(&playback_mode_setting, menu_row == 1, page, 18.0f, 0, 0.5f);
  ui_advance(&page, -21.993334f, 0);
  menu_next_row(&page);
  ui_advance(&page, 0.33f, 0);
  ui_button(&playback_prev, menu_row == 2, page, UI_LABEL_WIDTH, 0);
  ui_advance(&page, -0.33f, 0);
  menu_next_row(&page);
  for (int32_t i = 0; i < MENU_PAGE_ROWS; ++i) {
    if (demo_rows[i].label) {
      ui_button_styled(&demo_rows[i], menu_row == 3 + i, page, MENU_LIST_WIDTH, 0, i & 1);
    } else {
      // The rect stays in playback_rects, so an unused row must be hidden and not just left
      // undrawn, or it would keep the place it had on a fuller page.
      ui_hide_widget(&demo_rows[i].rect);
    }
    ui_advance(&page, 0, -1.0f - UI_BORDER);
  }
  ui_advance(&page, 0, -UI_BORDER * 2);
  ui_advance(&page, 0.33f, 0);
  ui_button(&playback_next, menu_row == PLAYBACK_NEXT_ROW, page, UI_LABEL_WIDTH, 0);
  ui_end();
}

void play_demo(int32_t d) {
  int32_t kinds[MAX_RIDERS] = {};
  static std::string name;
  // The string is static and run_options only points into it, so it must stay unchanged until
  // menu_race_start returns. The pointer is reset before the string is cleared, which leaves
  // nothing pointing at old text.
  name = std::string("@") + demo_list.names[d];
  run_options.demo_to_play = name.c_str();
  int32_t record = 0;
  if (playback_mode_setting.index == 1) {  // "Race Against": the player on the first "Human" gate, else slot 0
    int32_t slot = 0;
    for (int32_t i = 0; i < RACE_SLOT_SETTINGS; ++i)
      if (race_slot_settings[i].index == SLOT_HUMAN) {
        slot = i;
        break;
      }
    kinds[slot] = SLOT_HUMAN;
    // Only racing against a demo can record; plain playback keeps record at 0 and all slot kinds
    // at 0.
    record = record_setting.index;
    // The comparison includes the "@" put in front above. The message appears only if recording
    // was on.
    if (name == "@demos/default.zvdemo") {
      if (record) show_message("Can't record and play from same file - recording disabled");
      record = 0;
    }
  }
  menu_show(MENU_CLOSED);
  net_client_disconnect_now();
  menu_race_start(kinds, 1, record, 0, 10, skill_setting.index);
  run_options.demo_to_play = nullptr;
  name.clear();
}

void playback_key(int32_t code, int32_t) {
  demo_list.page = menu_page_step(demo_list.page, 0, demo_list.count);
  // The third argument is the number of demos from this page's start to the end of the list, which
  // may be more than one page holds.
  menu_move_paged(code, 3, demo_list.count - demo_list.page * MENU_PAGE_ROWS, PLAYBACK_NEXT_ROW);
  if (menu_row == 0) {
    if (ui_button_pressed(&back_to_main, code)) menu_show(MENU_MAIN);
  } else if (menu_row == 1) {
    ui_choice_key(&playback_mode_setting, code);
  } else if (menu_row == 2 || menu_row == PLAYBACK_NEXT_ROW) {
    button_widget* b = menu_row == 2 ? &playback_prev : &playback_next;
    if (ui_button_pressed(b, code)) {
      demo_list.page = menu_page_step(demo_list.page, menu_row == 2 ? -1 : 1, demo_list.count);
      demo_rows_fill();
    }
  } else {
    demo_rows_fill();
    button_widget* row = &demo_rows[menu_row - 3];
    // Row 3 is the first demo of the page. Both the label and the index are tested below, so an
    // empty row starts nothing.
    const int32_t d = demo_list.page * MENU_PAGE_ROWS + menu_row - 3;
    if (row->label && d < demo_list.count && ui_button_pressed(row, code)) play_demo(d);
  }
}

// Console.
widget_rect* console_rects[2] = {&console_input.rect, nullptr};
// One byte more than the 127 in console_input, for the terminating null.
char console_buffer[128];

void console_draw() {
  // Attached here and in console_screen_key, as either may run first; a buffer already set is
  // kept.
  if (!console_input.buffer) console_input.buffer = console_buffer;
  ui_begin_lines(1);
  ui_fill_rect(0, 0, 0, 0.75f, -10.0f, 1.0f, 10.0f, -1.0f);
  ui_end();
  ui_page page = ui_begin_page(53.0f, 0.67f, 0);
  const int32_t head = console_ring.next_line - console_scroll;  // scrolled back by page up
  for (int32_t i = 0; i < 50; ++i) {
    // Shows the 50 lines that end just before head, oldest on top. A remainder of a negative
    // number is not positive in C++, so the ring size is added and the remainder taken again: with
    // head 10 and i 0, -40 becomes 60 in a ring of 100 lines.
    const int32_t entry = ((head + i - 50) % CONSOLE_RING_LINES + CONSOLE_RING_LINES) % CONSOLE_RING_LINES;
    text_draw_color(0.75f, 0.75f, 0.75f, 1.0f, console_ring.lines[entry]);
    ui_advance(&page, 0, -1.0f);
  }
  // Goes back over the 0.67 margin to the left edge; the field's 70.67 is the full 4:3 width of a
  // 53-line page.
  ui_advance(&page, -0.67f, -3 * UI_BORDER);
  ui_text_field(&console_input, menu_row == 0, page, 70.666664f, 0, 0.009481132f);
  ui_end();
}

void console_screen_key(int32_t code, int32_t held) {
  if (!console_input.buffer) console_input.buffer = console_buffer;
  if (console_key) {
    console_key(code, held);
  } else {
    ui_text_field_key(&console_input, code);
  }
}

// Quit.
void quit_draw() {
  menu_draw_background();
  ui_begin_page(25.0f, 0, 0);
  const float right = 25.0f * 4.0f / 3.0f;
  glPushMatrix();
  // The moves add up, putting the four lines at -9, -11.5, -12.5 and -15, so changing one shifts
  // the lines after it.
  glTranslatef(0, -9.0f, 0);
  text_draw_centered(1, 1, 1, 1, 0, right, "Tarvex");
  glTranslatef(0, -2.5f, 0);
  text_draw_centered(0.9f, 0.9f, 0.9f, 1, 0, right, "A dirt-bike racing game with a physical model");
  glTranslatef(0, -1.0f, 0);
  text_draw_centered(0.9f, 0.9f, 0.9f, 1, 0, right, "of bike and rider. Thanks for riding.");
  glTranslatef(0, -2.5f, 0);
  text_draw_centered(1, 1, 1, 1, 0, right, "Press any key to exit or ESC to keep playing");
  glPopMatrix();
  ui_end();
}

void quit_key(int32_t code, int32_t) {
  if (code == UI_DRAG_CODE) return;  // a drag is no key press
  if (menu_keys.esc && code == menu_keys.esc) {
    menu_show(MENU_CLOSED);
    return;
  }
  // Reached by whatever code is left, a mouse button's included.
  quit_flag = 1;
}

}  // namespace

void menu_race_install() {
  for (int32_t i = 0; i < MAIN_ROWS; ++i) main_rects[i] = &main_buttons[i].rect;
  main_rects[MAIN_ROWS] = nullptr;
  menu_screens[MENU_MAIN] = {main_draw, main_key, main_rects};

  // The order here is the row order of new_race_draw and new_race_key; a swapped pair would tie a
  // rectangle to the wrong row.
  widget_rect* head[7] = {&back_to_main.rect,   &new_race_start.rect, &track_setting.rect, &record_setting.rect,
                          &skill_setting.rect, &minutes_setting.rect, &laps_setting.rect};
  for (int32_t i = 0; i < 7; ++i) new_race_rects[i] = head[i];
  for (int32_t i = 0; i < RACE_SLOT_SETTINGS; ++i) new_race_rects[7 + i] = &race_slot_settings[i].rect;
  new_race_rects[NEW_RACE_ROWS] = nullptr;
  menu_screens[MENU_NEW_RACE] = {new_race_draw, new_race_key, new_race_rects};

  widget_rect* trial[6] = {&back_to_main.rect, &time_trial_start.rect, &track_setting.rect,
                           &ghost_fade_distance_setting.rect, &time_trial_abort_setting.rect, nullptr};
  std::copy(trial, trial + 6, time_trial_rects);
  menu_screens[MENU_TIME_TRIAL] = {time_trial_draw, time_trial_key, time_trial_rects};

  playback_rects[0] = &back_to_main.rect;
  playback_rects[1] = &playback_mode_setting.rect;
  playback_rects[2] = &playback_prev.rect;
  for (int32_t i = 0; i < MENU_PAGE_ROWS; ++i) playback_rects[3 + i] = &demo_rows[i].rect;
  playback_rects[PLAYBACK_NEXT_ROW] = &playback_next.rect;
  playback_rects[PLAYBACK_NEXT_ROW + 1] = nullptr;
  // Gives the rows their labels before the first draw; with no demos listed they are all null.
  demo_rows_fill();
  menu_screens[MENU_PLAYBACK] = {playback_draw, playback_key, playback_rects};

  menu_screens[MENU_CONSOLE] = {console_draw, console_screen_key, console_rects};
  // The quit screen has no rows to point at, so it passes no rectangles.
  menu_screens[MENU_QUIT] = {quit_draw, quit_key, nullptr};
}
