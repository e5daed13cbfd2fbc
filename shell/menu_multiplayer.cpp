// The Multiplayer screen: connect to and disconnect from a race server, ask it to restart the race, the server
// name with the history of the last sixteen names, and while racing online the riders on the server with pings.
#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/message_line.h"
#include "graphics/font.h"
#include "net/net_client.h"
#include "race/race_services.h"
#include "shell/config_values.h"
#include "shell/menu.h"
#include "shell/menu_multiplayer.h"
#include "shell/settings.h"
#include "shell/shell_doors.h"
#include "shell/shell_services.h"

// Edits the server name, steps it through a history of earlier names, and starts or ends the
// connection. This position is shared by the page keys and connecting: -1 means that no history
// entry is selected, 0 is the newest name and higher numbers are older. Connecting records the
// name, leaves a copy in net_client and closes the menu, while leaving a contacted server is done
// by changing the session state. Drawing reads the client state afresh, so the button label and
// the rider table follow the connection.
int32_t history_position = -1;

namespace {

constexpr int32_t ROWS = 4;
button_widget back_button = {"Back to Main Menu", {}};
button_widget connect_button = {"Connect", {}};
button_widget restart_button = {"Request Restart", {}};
// The order matches the cases in menu_multiplayer_key, and the null ends the hit-test scan.
widget_rect* rows[ROWS + 1] = {&back_button.rect, &connect_button.rect, &restart_button.rect,
                               &server_name_setting.rect, nullptr};
// Must outlive the call that fills it, since net_client.server_name points here. Being separate
// from the text field, it does not change when the user types on.
char connect_name[SERVER_HISTORY_BYTES];  // the text the client connects to

bool is(int32_t code, int32_t key) { return key != 0 && code == key; }
bool online() { return net_client.socket != -1; }
// Returns a reference to the whole array, so writes through it land in the configuration.
char (&history(int32_t i))[SERVER_HISTORY_BYTES] { return config_values.server_name_history[i]; }

void set_server_text(const char* text) {
  ui_text_field_set(&server_name_setting, text);
  const int32_t n = int32_t(std::strlen(server_name_setting.buffer));
  // A shorter name can leave the cursor past its end: position 12 in a name of three characters
  // becomes 3.
  server_name_setting.cursor = std::min(server_name_setting.cursor, n);
}

void limit_cursor() {
  const int32_t n = int32_t(std::strlen(server_name_setting.buffer));
  server_name_setting.cursor = std::clamp(server_name_setting.cursor, 0, n);
}

void connect_or_disconnect() {
  // A session past the contacting state is only marked here and not reset. One still contacting
  // falls through to the block below and is reset at once.
  if (online() && net_session.state != NET_CONTACTING) {
    net_session.state = NET_DISCONNECTING;  // the client takes its leave of the server
    return;
  }
  if (online()) {
    show_message("Disconnected\n");
    net_client_reset();
    return;
  }
  const char* text = server_name_setting.buffer ? server_name_setting.buffer : "";
  // Compares with the newest entry alone, so reconnecting to the same server adds nothing, but an
  // older name used again is stored a second time.
  if (text[0] && std::strcmp(text, history(0)) != 0) {
    // Works from the oldest entry down, so a name is copied on before it is overwritten and the
    // oldest drops out. Going upward would spread entry 0 over the whole history.
    for (int32_t i = SERVER_HISTORY_ENTRIES - 1; i > 0; --i) std::memcpy(history(i), history(i - 1), SERVER_HISTORY_BYTES);
    std::snprintf(history(0), SERVER_HISTORY_BYTES, "%s", text);
    history_position = -1;
  }
  std::snprintf(connect_name, sizeof connect_name, "%s", text);
  net_client.server_name = connect_name;
  menu_row = 0;
  menu_show(MENU_CLOSED);
}

void page_up() {
  history_position = std::min(history_position + 1, SERVER_HISTORY_ENTRIES - 1);
  const char* text = server_name_setting.buffer ? server_name_setting.buffer : "";
  // If the field already shows the newest name, the first press would appear to do nothing, so it
  // goes straight to entry 1.
  if (history_position == 0 && history(0)[0] && std::strcmp(history(0), text) == 0) history_position = 1;
  // An empty entry marks the end of the names: the step is undone and the text stays.
  if (!history(history_position)[0]) {
    --history_position;
    return;
  }
  set_server_text(history(history_position));
}

// From entry 2 this shows entry 1. From entry 0 it just leaves the history: the position becomes
// -1 and the text stays, as text typed earlier is not kept.
void page_down() {
  if (history_position == 0) {
    history_position = -1;
  } else if (history_position > 0) {
    --history_position;
    set_server_text(history(history_position));
  }
  limit_cursor();
}

void draw_rider_table(ui_page* page) {
  constexpr float WIDTH = 39.5f;
  const float white[4] = {1, 1, 1, 1};
  ui_advance(page, 0, -MENU_ROW_STEP);
  ui_fill_rect(0, 0, 0, 0.25f, 0, 1, WIDTH, 0);
  struct column {
    const char* title;
    float left, right;
  } columns[] = {{"Slot", 0.5f, 4}, {"Ping", 4, 8}, {"No.", 8, 12}, {"Bike", 12, 20}, {"Name", 20, 39.5f}};
  for (const column& c : columns) text_draw_centered(white[0], white[1], white[2], white[3], c.left, c.right, c.title);
  int32_t shown = 0;
  for (int32_t s = 0; s < MAX_RIDERS; ++s) {
    const int32_t kind = net_client.slot_kinds[s];
    // Slots of other kinds take no line, so the slot numbers shown can have gaps.
    if (kind != 1 && kind != 5) continue;
    ui_advance(page, 0, -1.0f);
    // Counts the lines drawn, not the slots, so the lighter bands alternate evenly across gaps.
    if (++shown % 2 == 0) ui_fill_rect(1, 1, 1, 0.25f, 0, 1, WIDTH, 0);
    char slot[16], ping[16];
    std::snprintf(slot, sizeof slot, "%d", int(s));
    // Turns ticks into whole milliseconds, dropping the fraction. With a tick of 1/64 second, a
    // ping of 8 would show as 125.
    std::snprintf(ping, sizeof ping, "%d", int(double(net_session.riders[s].ping) * double(TICK_SECONDS) * 1000.0));
    const rider_description& d = net_client.riders[s];
    const char* cells[4] = {slot, ping, d.number, d.bike ? d.bike : ""};
    for (int32_t i = 0; i < 4; ++i)
      text_draw_centered_shadowed(1, 1, 1, 1, columns[i].left, columns[i].right, cells[i]);
    // Names start at the left edge of their column, at 20, whereas the other cells are centred
    // between their edges.
    glPushMatrix();
    glTranslatef(20.0f, 0, 0);
    text_draw_shadowed(1, 1, 1, 1, d.name ? d.name : "");
    glPopMatrix();
  }
}

void multiplayer_draw() {
  menu_draw_background();
  ui_page page = menu_begin_screen("Multiplayer", 0.67f);
  ui_button(&back_button, menu_row == 0, page, UI_LABEL_WIDTH, 0);
  menu_next_row(&page);
  // Set before the button is drawn, so the label matches what pressing it will do.
  connect_button.label = online() ? "Disconnect" : "Connect";
  ui_button(&connect_button, menu_row == 1, page, UI_LABEL_WIDTH, 0);
  menu_next_row(&page);
  ui_button(&restart_button, menu_row == 2, page, UI_LABEL_WIDTH, 0);
  ui_advance(&page, 5.3333335f, -(1.5f + MENU_ROW_STEP));
  ui_text_field(&server_name_setting, menu_row == 3, page, 32.0f, 0, 0.1875f);
  if (online() && net_session.state == NET_RACING) draw_rider_table(&page);
  ui_end();
}

}  // namespace

void menu_multiplayer_key(int32_t code, int32_t) {
  menu_move_row(code, ROWS - 1);
  switch (menu_row) {
    case 0:
      if (ui_button_pressed(&back_button, code)) menu_show(MENU_MAIN);
      break;
    case 1:
      if (ui_button_pressed(&connect_button, code)) connect_or_disconnect();
      break;
    case 2:
      if (ui_button_pressed(&restart_button, code)) {
        net_request_restart();
        menu_row = 0;
        menu_show(MENU_CLOSED);
      }
      break;
    default:
      if (is(code, menu_keys.page_up)) page_up();
      else if (is(code, menu_keys.page_down)) page_down();
      // The field receives the page keys as well, after the history step has replaced its text.
      ui_text_field_key(&server_name_setting, code);
      break;
  }
}

void menu_multiplayer_install() { menu_screens[MENU_MULTIPLAYER] = {multiplayer_draw, menu_multiplayer_key, rows}; }
