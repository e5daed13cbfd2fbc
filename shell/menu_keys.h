// The twelve keys the menus answer, looked up by name once the window exists.
#pragma once
#include <cstdint>

struct quav_window;

enum menu_key_name : int32_t {
  MENU_UP, MENU_DOWN, MENU_LEFT, MENU_RIGHT, MENU_ENTER, MENU_KEYPAD_ENTER, MENU_ESC, MENU_PAUSE,
  MENU_CURSOR_LEFT, MENU_CURSOR_RIGHT, MENU_PAGE_UP, MENU_PAGE_DOWN, MENU_KEY_COUNT
};
// Event codes by menu_key_name: "up", "down", "left", "right", "enter", "keypad enter", "esc", "pause",
// "cursor-left", "cursor-right", "page up", "page down"; 0 for a name the platform does not know.
extern int32_t menu_keys[MENU_KEY_COUNT];

void menu_keys_lookup(quav_window* window);
