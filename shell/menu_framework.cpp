// What every menu screen shares: the dispatch by screen, row movement, the paged lists, the list chooser, the page
// background and the title layout.
#include <GL/gl.h>

#include <algorithm>

#include "graphics/font.h"
#include "shell/menu.h"
#include "shell/menu_multiplayer.h"
#include "shell/shell_doors.h"
#include "shell/shell_services.h"

// Sends drawing, keys and mouse hit tests to the screen that current_menu_screen selects in a
// table of entries. menu_install fills that table and the outside hooks, so it has to run before a
// screen can respond. The screens share menu_row as their cursor, and menu_show changes screen and
// resets it together. The list chooser is itself such a screen: it remembers where it was opened,
// shows one page of a list, and reports the picked index after going back.
menu_screen_entry menu_screens[MENU_SCREEN_COUNT] = {};
list_chooser_record list_chooser = {nullptr, nullptr, nullptr, -1, 0, {}};

namespace {

// A key code of 0 stands for no key, so an event with code 0 matches nothing.
bool is(int32_t code, int32_t key) { return key != 0 && code == key; }

// Null for an index outside the table. An index inside it may still have a cleared entry, which is
// why the callers also test the member they use.
const menu_screen_entry* open_entry() {
  if (current_menu_screen < 0 || current_menu_screen >= MENU_SCREEN_COUNT) return nullptr;
  return &menu_screens[current_menu_screen];
}

// List chooser.
widget_rect* chooser_rects[MENU_PAGE_ROWS + 4];
button_widget chooser_cancel = {"Cancel", {}};
button_widget chooser_prev = {"Prev Page", {}};
button_widget chooser_next = {"Next Page", {}};

int32_t chooser_count() { return list_chooser.target ? list_chooser.target->count : 0; }

// Must follow a change of page or target, since drawing and picking read the row labels. Rows past
// the end of the list get a null label, which marks them as empty.
void chooser_fill() {
  const int32_t first = list_chooser.page * MENU_PAGE_ROWS;
  for (int32_t i = 0; i < MENU_PAGE_ROWS; ++i) {
    const int32_t item = first + i;
    list_chooser.rows[i].label = item < chooser_count() ? list_chooser.target->items[item] : nullptr;
  }
}

void chooser_draw() {
  menu_draw_background();
  ui_page page = menu_begin_screen(list_chooser.title, 0.67f);
  ui_button(&chooser_cancel, menu_row == 0, page, UI_LABEL_WIDTH, 0);
  menu_next_row(&page);
  ui_advance(&page, 0.33f, 0);
  ui_button(&chooser_prev, menu_row == 1, page, UI_LABEL_WIDTH, 0);
  ui_advance(&page, -0.33f, 0);
  menu_next_row(&page);
  for (int32_t i = 0; i < MENU_PAGE_ROWS; ++i) {
    button_widget* row = &list_chooser.rows[i];
    if (row->label) {
      ui_button_styled(row, menu_row == i + 2, page, MENU_LIST_WIDTH, 0, i & 1);
    } else {
      // An empty row gives up its rectangle, which could otherwise remain from a fuller page. The
      // advance below still happens, so Next Page keeps its place.
      ui_hide_widget(&row->rect);
    }
    ui_advance(&page, 0, -1.0f - UI_BORDER);
  }
  ui_advance(&page, 0, -UI_BORDER * 2);
  ui_button(&chooser_next, menu_row == MENU_PAGE_ROWS + 2, page, UI_LABEL_WIDTH, 0);
  ui_end();
}

void chooser_key(int32_t code, int32_t) {
  // Counts the items from the top of this page to the end of the list, so it can exceed one page.
  const int32_t left = chooser_count() - list_chooser.page * MENU_PAGE_ROWS;
  menu_move_paged(code, 2, left, MENU_PAGE_ROWS + 2);
  if (menu_row == 0 && ui_button_pressed(&chooser_cancel, code)) {
    menu_show(list_chooser.return_screen);
  } else if (menu_row == 1 && ui_button_pressed(&chooser_prev, code)) {
    list_chooser.page = menu_page_step(list_chooser.page, -1, chooser_count());
    chooser_fill();
  } else if (menu_row == MENU_PAGE_ROWS + 2 && ui_button_pressed(&chooser_next, code)) {
    list_chooser.page = menu_page_step(list_chooser.page, 1, chooser_count());
    chooser_fill();
  } else if (menu_row >= 2 && menu_row < MENU_PAGE_ROWS + 2) {
    button_widget* row = &list_chooser.rows[menu_row - 2];
    if (row->label && ui_button_pressed(row, code)) {
      // Worked out before menu_show, which sets menu_row to 0. On page 1 the first list row, 2,
      // gives item MENU_PAGE_ROWS.
      const int32_t picked = list_chooser.page * MENU_PAGE_ROWS + menu_row - 2;
      menu_show(list_chooser.return_screen);
      // Called after the return screen is restored, so a callback that opens another screen is not
      // overridden.
      if (list_chooser.pick) list_chooser.pick(picked);
    }
  }
}

}  // namespace

void menu_install() {
  // Clearing comes first because the installers below write their own entries into the table.
  for (menu_screen_entry& e : menu_screens) e = {};
  int32_t n = 0;
  chooser_rects[n++] = &chooser_cancel.rect;
  chooser_rects[n++] = &chooser_prev.rect;
  for (button_widget& row : list_chooser.rows) chooser_rects[n++] = &row.rect;
  chooser_rects[n++] = &chooser_next.rect;
  chooser_rects[n] = nullptr;
  menu_screens[MENU_CHOOSER] = {chooser_draw, chooser_key, chooser_rects};
  menu_race_install();
  menu_bike_setup_install();
  menu_multiplayer_install();
  menu_controls_install();
  menu_graphics_install();
  menu_series_install();
  menu_draw = menu_draw_open_screen;
  menu_key = menu_key_open_screen;
  menu_hit_test = menu_row_at;
}

void menu_draw_open_screen() {
  const menu_screen_entry* e = open_entry();
  if (e && e->draw) e->draw();
}

// Blocking drops keys for whichever screen is open, but leaves drawing and hit tests running.
void menu_key_open_screen(int32_t code, int32_t held) {
  if (menu_keys_blocked) return;
  const menu_screen_entry* e = open_entry();
  if (e && e->key) e->key(code, held);
}

// Returns the position in the rectangle list, which screens keep equal to their row numbers, or -1
// for no hit. The edges do not count, so a rectangle of zero width or height cannot be hit, and
// the first match wins.
int32_t menu_row_at(int32_t x, int32_t y) {
  const menu_screen_entry* e = open_entry();
  if (!e || !e->rows) return -1;
  for (int32_t i = 0; e->rows[i]; ++i) {
    const widget_rect& r = *e->rows[i];
    if (r.x0 < x && x < r.x1 && r.y0 < y && y < r.y1) return i;
  }
  return -1;
}

void menu_show(int32_t screen) {
  current_menu_screen = screen;
  menu_row = 0;
}

void menu_draw_background() {
  glDisable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  ui_begin_lines(1);
  ui_fill_rect(0.2f, 0.2f, 0.2f, 0.5f, -10.0f, 1.0f, 10.0f, -1.0f);
  ui_end();
  ui_begin_lines(32);
  // A window of zero height falls back to 4:3 instead of dividing by zero. At 1024 by 768 the
  // right edge is 32 * 4/3, about 42.67, and the text is placed back from there by its own width
  // plus 0.25.
  const float aspect = window_size[1] > 0 ? float(window_size[0]) / float(window_size[1]) : 4.0f / 3.0f;
  const char* stamp = "2013-12-29-1212 snapshot";
  glPushMatrix();
  glTranslatef(32.0f * aspect - text_width(stamp) - 0.25f, -31.0f, 0.0f);
  text_draw_color(0.75f, 0.75f, 0.75f, 1.0f, stamp);
  glPopMatrix();
  ui_end();
}

// Opens a page that the caller must close with ui_end after drawing its rows. The two-line step is
// taken even without a title, so the rows start at the same height.
ui_page menu_begin_screen(const char* title, float x) {
  ui_page page = ui_begin_page(MENU_PAGE_LINES, x, -1.125f);
  if (title) {
    const float text[4] = {0.9f, 0.9f, 0.9f, 1.0f}, box[4] = {0.0f, 0.0f, 0.0f, 0.25f};
    ui_text_box(title, text, box, UI_LABEL_WIDTH, 0);
  }
  ui_advance(&page, 0, -2.0f);
  return page;
}

void menu_next_row(ui_page* page) { ui_advance(page, 0, -MENU_ROW_STEP); }

void menu_go_button(button_widget* button, int highlighted, const ui_page& page, float width) {
  const ui_colour_pair& p = ui_palette[highlighted ? UI_START_HIGHLIGHTED : UI_START];
  ui_label(button, highlighted, page, width, 0.5f, p.text, p.box);
}

// The clamp runs for other keys too, so a row beyond the last is pulled back by whatever key comes
// next.
void menu_move_row(int32_t code, int32_t last) {
  if (is(code, menu_keys.down)) ++menu_row;
  if (is(code, menu_keys.up)) --menu_row;
  menu_row = std::clamp(menu_row, 0, last);
}

// Moves one row, then keeps going the same way over the empty rows of a short page. With first 2
// and three items left, down from row 4 skips to row 2 + MENU_PAGE_ROWS, and up from there returns
// to 4.
void menu_move_paged(int32_t code, int32_t first, int32_t items_left, int32_t last) {
  int32_t direction = 0;
  if (is(code, menu_keys.down)) direction = 1;
  if (is(code, menu_keys.up)) direction = -1;
  menu_row += direction;
  if (direction != 0 && items_left <= MENU_PAGE_ROWS) {
    // A negative remainder counts as an empty page, so the cursor skips the whole list area.
    const int32_t shown = std::max(items_left, 0);
    while (menu_row >= first + shown && menu_row < first + MENU_PAGE_ROWS) menu_row += direction;
  }
  menu_row = std::clamp(menu_row, 0, last);
}

int32_t menu_page_step(int32_t page, int32_t delta, int32_t count) {
  // Rounds up, with at least one page for an empty list: MENU_PAGE_ROWS + 1 items make two pages,
  // so the result stays within 0..1.
  const int32_t pages = std::max(1, (std::max(count, 0) + MENU_PAGE_ROWS - 1) / MENU_PAGE_ROWS);
  return std::clamp(page + delta, 0, pages - 1);
}

void menu_open_chooser(choice_setting* target, const char* title, void (*pick)(int32_t index)) {
  // Read before menu_show replaces the current screen. The target and page must likewise be set
  // before chooser_fill reads them.
  list_chooser.return_screen = current_menu_screen;
  list_chooser.target = target;
  list_chooser.title = title;
  list_chooser.pick = pick;
  list_chooser.page = 0;
  chooser_fill();
  menu_show(MENU_CHOOSER);
}

// Has the signature of a pick callback and writes the choice into the list itself. An index
// outside the list leaves the setting as it was.
void menu_chooser_pick(int32_t index) {
  if (list_chooser.target && index >= 0 && index < list_chooser.target->count) list_chooser.target->index = index;
}
