// The menu screens drawn over the game: screen ids, the shared page layout and row movement, the list chooser,
// and the doors of shell/shell_doors.h pointed at them.
#pragma once
#include <cstddef>
#include <cstdint>

#include "shell/ui.h"

enum menu_screen_id : int32_t {
  MENU_CLOSED = -1,
  MENU_MAIN = 0,
  MENU_NEW_RACE = 1,
  MENU_CHOOSER = 2,
  MENU_PLAYBACK = 3,
  MENU_SERIES_LIST = 4,
  MENU_SERIES = 5,
  MENU_TIME_TRIAL = 6,
  MENU_BIKE_SETUP = 7,
  MENU_SUSPENSION = 8,
  MENU_STABILITY = 9,
  MENU_CONTROLS = 10,
  MENU_GRAPHICS_SOUND = 11,
  MENU_ADVANCED_GRAPHICS = 12,
  MENU_MULTIPLAYER = 13,
  MENU_CONSOLE = 16,
  MENU_QUIT = 18,
  MENU_SCREEN_COUNT = 19
};

constexpr int32_t MENU_PAGE_ROWS = 20;      // item rows per page of every paged list
constexpr float MENU_PAGE_LINES = 32.0f;    // text lines of a screen's page
constexpr float MENU_ROW_STEP = 1.375f;     // a row and the gap below it
constexpr float MENU_LIST_WIDTH = 41.99667f;  // paged list rows

// What a screen gives the dispatch: its drawing, its key handler (code, held) and its rows' rectangles in row
// order (null-terminated; null when the screen has no rows). Unset entries draw nothing and take no keys.
struct menu_screen_entry {
  void (*draw)();
  void (*key)(int32_t code, int32_t held);
  widget_list rows;
};
extern menu_screen_entry menu_screens[MENU_SCREEN_COUNT];

// Points menu_draw, menu_key and menu_hit_test at the screens and fills menu_screens; once at start.
void menu_install();

// The dispatch the doors lead to.
void menu_draw_open_screen();
void menu_key_open_screen(int32_t code, int32_t held);
int32_t menu_row_at(int32_t x, int32_t y);  // the row of the open screen under (x, y); -1 none

// Changes screen; the row goes back to 0.
void menu_show(int32_t screen);

// The translucent page background with the build stamp.
void menu_draw_background();
// A 32-line page with its title box (none for null) and the cursor on row 0's line; end with ui_end.
ui_page menu_begin_screen(const char* title, float x);
void menu_next_row(ui_page* page);
// A go button ("Start"): green, brighter when highlighted.
void menu_go_button(button_widget* button, int highlighted, const ui_page& page, float width);

// "up"/"down" move menu_row, clamped to 0..last; no wrap-around.
void menu_move_row(int32_t code, int32_t last);
// The same for a paged list whose item rows are first..first+19, rows past the last item skipped in the direction
// of movement when this page is the last one (items_left: items from the first of the page to the end).
void menu_move_paged(int32_t code, int32_t first, int32_t items_left, int32_t last);
// The page after a step of delta, clamped to 0 .. max(1, (count + 19) / 20) - 1.
int32_t menu_page_step(int32_t page, int32_t delta, int32_t count);

// The list chooser (screen 2) on one choice.
struct list_chooser_record {
  choice_setting* target;     // whose items are listed; null before the first opening
  const char* title;
  void (*pick)(int32_t index);  // called with the picked item index
  int32_t return_screen;      // the screen that opened it; -1 before
  int32_t page;               // 0 .. pages - 1
  button_widget rows[MENU_PAGE_ROWS];  // labels: the items of the page (null: no item)
};
extern list_chooser_record list_chooser;
void menu_open_chooser(choice_setting* target, const char* title, void (*pick)(int32_t index));
void menu_chooser_pick(int32_t index);  // the target's index := index

// The screens of each menu file.
void menu_race_install();
void menu_bike_setup_install();  // also points the texture-variant doors at shell/texture_variants.h
void menu_controls_install();
void menu_graphics_install();
void menu_series_install();

// The points series screens: the list page (0 after loading), and the start of the selected series' next event
// (its line-up, track, length and robot skill): 1 when a race was started, 0 when every event has been played.
extern int32_t series_list_page;
int menu_start_series_event();

// The "Bike" chooser's pick: a new bike gets its own bike graphics list, "Bike Graphics" back to "default".
void menu_bike_chosen(int32_t index);
// Set when the rider's description (bike, name, number, gear, helmet, graphics) changed in the menus; the
// multiplayer client sends it and clears the flag.
extern int32_t rider_info_changed;

// Race start as the menus call it (race_start unless a test looks on).
extern void (*menu_race_start)(const int32_t* slot_kinds, int32_t play_demo, int32_t record_demo,
                               int32_t length_ticks, int32_t laps, int32_t lines_kind);

// The console screen's input line, and the console's key handler when it has one (null: the line is edited here).
extern text_setting console_input;
extern void (*console_key)(int32_t code, int32_t held);

// The controls screen's binding rows. The value text: "<<PRESS A KEY>>" while the binding is being captured, else
// the key name, else the axis name with "(Negative)" or "(Positive)" by the sign of its maximum, else "None".
void menu_binding_value_text(const control_binding* binding, char* text, size_t room);
// One binding row: its rectangle stored, the label in a heading box over label_share of the width, the value beside.
void menu_draw_binding_row(control_binding* binding, int highlighted, ui_page* page, float width, float align,
                           float label_share);
// Starts a capture on the binding: every absolute axis of the window opened, those not resting near their centre
// left out ("Watching pots" and a line per axis at verbose level 1).
void menu_watch_axes(control_binding* binding);

// The display-mode switch the graphics menu calls (quav_window_set_mode unless a test looks on).
extern int (*menu_set_video_mode)(quav_window* window, int32_t width, int32_t height, int32_t flags);

// The graphics screens: the preset heading ("Current Settings: " and the last preset all twelve settings match, or
// "Custom"), and whether a terrain method can run (the shader methods need shader programs, the direct ones
// framebuffer objects).
const char* menu_graphics_preset_heading();
bool menu_render_method_available(int32_t method, int32_t glsl, int32_t fbo);
