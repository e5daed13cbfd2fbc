// The twelve keys the menus answer, looked up by name once the window exists.
#include "shell/menu_keys.h"

#include "platform/quav_control.h"

int32_t menu_keys[MENU_KEY_COUNT] = {};

void menu_keys_lookup(quav_window* window) {
  static const char* const names[MENU_KEY_COUNT] = {"up",  "down",  "left",        "right",        "enter",   "keypad enter",
                                                    "esc", "pause", "cursor-left", "cursor-right", "page up", "page down"};
  for (int32_t i = 0; i < MENU_KEY_COUNT; ++i) {
    menu_keys[i] = 0;
    quav_control_lookup(window, &menu_keys[i], names[i]);
  }
}
