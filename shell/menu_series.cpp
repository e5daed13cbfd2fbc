// The points series screens: the list of series, and one series with its next event, its standings table and the
// actions that race the next event for points, practise it or reset the points; and the start of a series event.
#include <GL/gl.h>

#include <algorithm>
#include <cstdio>

#include "graphics/font.h"
#include "race/race_services.h"
#include "race/series.h"
#include "shell/menu.h"
#include "shell/settings.h"
#include "shell/shell_doors.h"
#include "shell/shell_services.h"

// Lists the points series page by page and shows one of them with its standings. list_key stores
// the choice in selected_series, and the series screen looks it up again through shown_series at
// each draw. The record's played count carries the progress: it picks the next event and decides
// which meetings show results. Entering and practising both start through menu_start_series_event,
// but only enter_next_event then records the race in series_in_progress and event_in_progress.
int32_t series_list_page = 0;

namespace {

// Row 0 goes back, row 1 is Prev Page and the series take rows 2 on, so series i of a page is row
// i + 2 and Next Page follows the last.
constexpr int32_t LIST_NEXT_ROW = MENU_PAGE_ROWS + 2;
constexpr int32_t SERIES_ROWS = 4;
constexpr int32_t BLOCK_MEETINGS = 8;  // meeting columns per block of the standings table
// At this scale the table's 57 units take up 38 on the page, the width given to the heading box
// above it.
constexpr float TABLE_SCALE = 2.0f / 3.0f;

button_widget back_to_main = {"Back to Main Menu", {}};
button_widget list_prev = {"Prev Page", {}};
button_widget list_next = {"Next Page", {}};
button_widget series_rows[MENU_PAGE_ROWS];
widget_rect* list_rects[LIST_NEXT_ROW + 2];

button_widget back_to_list = {"Back to Points Series List", {}};
button_widget enter_next = {"Enter Next Event", {}};
button_widget practice_next = {"Practice Next Event", {}};
button_widget reset_points = {"Reset Points", {}};
widget_rect* series_rects[SERIES_ROWS + 1];

// A key entry of 0 never matches, not even a code of 0.
bool is(int32_t code, int32_t key) { return key != 0 && code == key; }

// Subtracting 1 first keeps an exactly full page from counting as one more: two full pages make
// page 1 the last. An empty list gives -1, which the division cuts to 0, so page 0 is the last.
bool last_page() { return (series_count - 1) / MENU_PAGE_ROWS == series_list_page; }

void rows_fill() {
  for (int32_t i = 0; i < MENU_PAGE_ROWS; ++i) {
    const int32_t s = series_list_page * MENU_PAGE_ROWS + i;
    series_rows[i].label = s < series_count ? series_list[s].title : nullptr;
  }
}

// Series list (screen 4).
void list_draw() {
  series_list_page = menu_page_step(series_list_page, 0, series_count);
  rows_fill();
  menu_draw_background();
  ui_page page = menu_begin_screen("Points Series", 0.67f);
  ui_button(&back_to_main, menu_row == 0, page, UI_LABEL_WIDTH, 0);
  menu_next_row(&page);
  ui_advance(&page, 0.33f, 0);
  // Prev and Next are hidden under the same conditions by which list_row_usable refuses their
  // rows; the two must agree, or the cursor could stop on a hidden button.
  if (series_list_page != 0) {
    ui_button(&list_prev, menu_row == 1, page, UI_LABEL_WIDTH, 0);
  } else {
    ui_hide_widget(&list_prev.rect);
  }
  ui_advance(&page, -0.33f, 0);
  menu_next_row(&page);
  for (int32_t i = 0; i < MENU_PAGE_ROWS; ++i) {
    if (series_rows[i].label) {
      ui_button_styled(&series_rows[i], menu_row == i + 2, page, MENU_LIST_WIDTH, 0, i & 1);
    } else {
      ui_hide_widget(&series_rows[i].rect);
    }
    ui_advance(&page, 0, -1.0f - UI_BORDER);
  }
  ui_advance(&page, 0, -UI_BORDER * 2);
  if (!last_page()) {
    ui_button(&list_next, menu_row == LIST_NEXT_ROW, page, UI_LABEL_WIDTH, 0);
  } else {
    ui_hide_widget(&list_next.rect);
  }
  ui_end();
}

bool list_row_usable(int32_t row) {
  if (row == 1) return series_list_page != 0;
  if (row == LIST_NEXT_ROW) return !last_page();
  if (row >= 2 && row < LIST_NEXT_ROW) {
    const int32_t left = series_count - series_list_page * MENU_PAGE_ROWS;
    // With 3 series left on the page, rows 2, 3 and 4 are usable and the rest up to Next Page are
    // not.
    return left > MENU_PAGE_ROWS || row < left + 2;
  }
  return true;
}

// Up and down skip the rows that cannot be used; the end of the list turns the way back up.
void list_move(int32_t code) {
  int32_t direction = 0;
  if (is(code, menu_keys.down)) direction = 1;
  if (is(code, menu_keys.up)) direction = -1;
  if (direction == 0) return;
  int32_t row = menu_row + direction;
  // Stops at the first usable row or at row 0. Going down from the last series of the last page,
  // it passes the empty rows, finds Next Page unusable, turns round and ends on that same series,
  // so the cursor stays put.
  while (row > 0 && row <= LIST_NEXT_ROW && !list_row_usable(row)) {
    if (row == LIST_NEXT_ROW && direction > 0) {
      direction = -1;
      row = LIST_NEXT_ROW - 1;
    } else {
      row += direction;
    }
  }
  // Up from row 0 gives -1 and down from a usable Next Page gives one too many; both are held at
  // the edge.
  menu_row = std::clamp(row, 0, LIST_NEXT_ROW);
}

void list_key(int32_t code, int32_t) {
  series_list_page = menu_page_step(series_list_page, 0, series_count);
  rows_fill();
  list_move(code);
  if (menu_row == 0) {
    if (ui_button_pressed(&back_to_main, code)) menu_show(MENU_MAIN);
  } else if (menu_row == 1 || menu_row == LIST_NEXT_ROW) {
    button_widget* b = menu_row == 1 ? &list_prev : &list_next;
    // The row can become unusable while the cursor is on it: after Prev Page reaches page 0,
    // menu_row is still 1. Hence the test before the press.
    if (list_row_usable(menu_row) && ui_button_pressed(b, code)) {
      series_list_page = menu_page_step(series_list_page, menu_row == 1 ? -1 : 1, series_count);
      rows_fill();
    }
  } else {
    const int32_t i = menu_row - 2;
    if (series_rows[i].label && ui_button_pressed(&series_rows[i], code)) {
      // An index into the whole series_list, not into the page, so it stays right when the page
      // changes.
      selected_series = series_list_page * MENU_PAGE_ROWS + i;
      menu_show(MENU_SERIES);
    }
  }
}

// Series screen (screen 5).
const series_record* shown_series() {
  // Null when selected_series is outside the list. The screen then draws its buttons without a
  // table, and menu_start_series_event returns 0.
  return selected_series >= 0 && selected_series < series_count ? &series_list[selected_series] : nullptr;
}

// A meeting's cell for one entrant: its points and the finishes of its events, "-" until it is played.
void meeting_cell(const series_record& s, int32_t first, int32_t closing, int32_t entrant, char* text, size_t size) {
  const int32_t events = closing - first + 1;
  const series_event* ev = s.events;
  // A meeting counts as played once its closing event does; the points and the overall order are
  // read from that event.
  if (closing < s.played) {
    const series_event& c = ev[closing];
    // The order is a place counted from 0 that indexes the points table, clamped so that a place
    // beyond it takes the last entry.
    const int32_t points = c.meeting_points[std::clamp(c.meeting_order[entrant], 0, SERIES_TABLE - 1)];
    // Results are stored from 0 and shown from 1: 20 points from results 0 and 4 read "20 (1-5)".
    if (events == 2) {
      std::snprintf(text, size, "%d (%d-%d)", points, ev[first].results[entrant] + 1, c.results[entrant] + 1);
    } else if (events == 3) {
      std::snprintf(text, size, "%d (%d-%d-%d)", points, ev[first].results[entrant] + 1,
                    ev[first + 1].results[entrant] + 1, c.results[entrant] + 1);
    } else {
      // A meeting of one event, or of more than three, shows only the overall place.
      std::snprintf(text, size, "%d (%d)", points, c.meeting_order[entrant] + 1);
    }
  } else if (events == 2 && first < s.played) {
    // The first of two events is done and the closing one is not; a result of 2 reads "- (3-)".
    std::snprintf(text, size, "- (%d-)", ev[first].results[entrant] + 1);
  } else {
    std::snprintf(text, size, "-");
  }
}

void standings_draw(const series_record& s) {
  int32_t closing[SERIES_MAX_EVENTS], first[SERIES_MAX_EVENTS];
  int32_t meetings = 0;
  // An event whose first points entry is not 0 closes a meeting, and the events since the previous
  // close belong to it. If only events 1 and 3 of 0 to 3 have points, the meetings are 0-1 and
  // 2-3. Events after the last close get no column.
  for (int32_t e = 0, start = 0; e < s.event_count; ++e)
    if (s.events[e].meeting_points[0] != 0) {
      first[meetings] = start;
      closing[meetings++] = e;
      start = e + 1;
    }
  int32_t order[SERIES_TABLE];
  series_standings_order(&s, order);
  // One row more than the entrants: the index entrant_count stands for the player, whose number
  // comes from number_setting. The order array must have room for that extra entry.
  const int32_t rows = s.entrant_count + 1;
  glPushMatrix();
  glScalef(TABLE_SCALE, TABLE_SCALE, 1);
  char text[64];
  // The first block is drawn even without meetings, so the numbers and totals still appear. Ten
  // meetings make a block of 8 and one of 2.
  for (int32_t block = 0; block == 0 || block * BLOCK_MEETINGS < meetings; ++block) {
    const int32_t in_block = std::min(BLOCK_MEETINGS, meetings - block * BLOCK_MEETINGS);
    ui_fill_rect(0, 0, 0, 0.5f, 0, 1, 57.0f, 0);
    text_draw_centered(1, 1, 1, 1, 0, 3, "No.");
    text_draw_centered(1, 1, 1, 1, 3, 6, "Total");
    for (int32_t m = 0; m < in_block; ++m) {
      std::snprintf(text, sizeof text, "Rd %d", block * BLOCK_MEETINGS + m + 1);
      text_draw_centered(1, 1, 1, 1, 6.0f + 6.0f * float(m), 12.0f + 6.0f * float(m), text);
    }
    for (int32_t r = 0; r < rows; ++r) {
      // Each row is drawn at the same coordinates after moving the origin down. The moves add up
      // across rows and blocks until glPopMatrix undoes them.
      glTranslatef(0, -1.0f, 0);
      if (r & 1) ui_fill_rect(1, 1, 1, 0.25f, 0, 1, 57.0f, 0);
      const int32_t entrant = order[r];
      if (entrant == s.entrant_count) {
        text_draw_centered(0.75f, 0.75f, 1, 1, 0, 3, number_setting.buffer ? number_setting.buffer : "");
      } else {
        std::snprintf(text, sizeof text, "%d", s.entrants[entrant]);
        text_draw_centered(1, 1, 1, 1, 0, 3, text);
      }
      std::snprintf(text, sizeof text, "%lld", static_cast<long long>(series_total(&s, entrant)));
      text_draw_centered(1, 1, 1, 1, 3, 6, text);
      for (int32_t m = 0; m < in_block; ++m) {
        const int32_t k = block * BLOCK_MEETINGS + m;
        meeting_cell(s, first[k], closing[k], entrant, text, sizeof text);
        text_draw_centered(1, 1, 1, 1, 6.0f + 6.0f * float(m), 12.0f + 6.0f * float(m), text);
      }
    }
    glTranslatef(0, -1.5f, 0);  // the next block half a line below
  }
  glPopMatrix();
}

void series_draw() {
  const series_record* s = shown_series();
  menu_draw_background();
  ui_page page = menu_begin_screen(s ? s->title : "Points Series", 0.67f);
  ui_button(&back_to_list, menu_row == 0, page, UI_LABEL_WIDTH, 0);
  menu_next_row(&page);
  menu_go_button(&enter_next, menu_row == 1, page, UI_LABEL_WIDTH);
  menu_next_row(&page);
  ui_button(&practice_next, menu_row == 2, page, UI_LABEL_WIDTH, 0);
  menu_next_row(&page);
  ui_button(&reset_points, menu_row == 3, page, UI_LABEL_WIDTH, 0);
  if (s) {
    ui_advance(&page, 2.333334f, -2.0f);
    char heading[1024];
    // Once all events are played, played equals event_count and is no longer a valid event index,
    // so the title must not be read.
    if (s->played < s->event_count) {
      std::snprintf(heading, sizeof heading, "Next Event: %.900s", s->events[s->played].title);
    } else {
      std::snprintf(heading, sizeof heading, "%.900s Final Standings", s->title);
    }
    const float white[4] = {1, 1, 1, 1}, black[4] = {0, 0, 0, 0.5f};
    ui_text_box(heading, white, black, 38.0f, 0.5f);
    ui_advance(&page, 0, -2.0f);
    standings_draw(*s);
  }
  ui_end();
}

// Races the selected series' next event for points.
void enter_next_event() {
  menu_show(MENU_CLOSED);
  // Cleared before the start, so that a start that fails leaves no event of this series marked as
  // in progress.
  if (selected_series == series_in_progress) series_in_progress = event_in_progress = -1;  // raced again, unscored
  if (menu_start_series_event()) {
    series_in_progress = selected_series;
    // Set only after a successful start, from the same played count that menu_start_series_event
    // uses to pick the event.
    event_in_progress = series_list[selected_series].played;
  }
}

void series_key(int32_t code, int32_t) {
  menu_move_row(code, SERIES_ROWS - 1);
  switch (menu_row) {
    case 0:
      if (ui_button_pressed(&back_to_list, code)) menu_show(MENU_SERIES_LIST);
      break;
    case 1:
      if (ui_button_pressed(&enter_next, code)) enter_next_event();
      break;
    case 2:
      if (ui_button_pressed(&practice_next, code)) {
        menu_show(MENU_CLOSED);
        // Starts the same event but leaves series_in_progress and event_in_progress as they are.
        menu_start_series_event();
      }
      break;
    default:
      // The stored results stay in place; meeting_cell shows "-" again because no closing event is
      // below a played count of 0.
      if (ui_button_pressed(&reset_points, code) && shown_series()) series_list[selected_series].played = 0;
      break;
  }
}

}  // namespace

int menu_start_series_event() {
  const series_record* s = shown_series();
  int32_t kinds[MAX_RIDERS];
  // A line-up that fails ends the start here, before s->events[s->played] is read and before a
  // setting or the connection is touched.
  if (!s || !series_event_lineup(s, kinds)) return 0;
  const series_event& ev = s->events[s->played];
  // Must come before menu_race_start, which selects the track from this setting. The choice
  // remains afterwards on New Race and Time Trial.
  track_setting.index = ev.track;
  net_client_disconnect_now();
  // Length and laps come from the event and the skill from the series; only recording follows the
  // player's setting.
  menu_race_start(kinds, 0, record_setting.index, series_event_length_ticks(&ev), ev.laps, s->skill);
  return 1;
}

void menu_series_install() {
  series_list_page = 0;
  // The index in this list is the row number used by list_draw, list_key and list_row_usable.
  list_rects[0] = &back_to_main.rect;
  list_rects[1] = &list_prev.rect;
  for (int32_t i = 0; i < MENU_PAGE_ROWS; ++i) list_rects[2 + i] = &series_rows[i].rect;
  list_rects[LIST_NEXT_ROW] = &list_next.rect;
  list_rects[LIST_NEXT_ROW + 1] = nullptr;
  menu_screens[MENU_SERIES_LIST] = {list_draw, list_key, list_rects};
  widget_rect* rows[SERIES_ROWS + 1] = {&back_to_list.rect, &enter_next.rect, &practice_next.rect,
                                        &reset_points.rect, nullptr};
  std::copy(rows, rows + SERIES_ROWS + 1, series_rects);
  menu_screens[MENU_SERIES] = {series_draw, series_key, series_rects};
}
