// The console: a one-line editor over the message ring with its history, the commands behind "/" or "\", chat
// lines for the server with their rate limit, and the keyframe list of the keyframed camera.
#pragma once
#include <cstdint>

constexpr int32_t CONSOLE_HISTORY_SLOTS = 100;
constexpr int32_t CONSOLE_HISTORY_BYTES = 120;
constexpr int32_t CONSOLE_INPUT_MAX = 119;    // characters of the input line
constexpr int32_t CONSOLE_SCROLL_MAX = 950;   // ring lines the view may be scrolled back
constexpr double CHAT_INTERVAL = 2.0;         // game seconds between two accepted chat lines

// Slot 0 is the line being edited; slots 1..count-1 the earlier submitted lines, newest first.
struct console_history_record {
  char slots[CONSOLE_HISTORY_SLOTS][CONSOLE_HISTORY_BYTES];  // zero-terminated texts
  int32_t count;     // slots in use, 1..100
  int32_t position;  // the slot shown, 0..count-1
};
extern console_history_record console_history;
extern int32_t console_scroll;   // ring lines the console view is scrolled back, 0..950
extern double last_chat_time;    // game_clock of the last accepted chat line (0 at start)

// Points the menus' console_key door at console_handle_key and sizes the input line; once at start.
void console_install();

// The console screen's keys: enter submits, up and down walk the history, page up and down scroll.
void console_handle_key(int32_t code, int32_t held);

// 1 when the line was taken (a command that ran, or a chat line), 0 when it stays in the editor.
int console_submit(const char* line, int32_t unused);

// The command part of console_submit: line begins with "/" or "\". 1 taken, 0 no such command (or it refused).
int console_command(const char* line);

// The keyframes of the keyframed camera: add one from the free camera at sim_tick, after keys of an equal tick
// (0 when the list cannot grow); delete the one nearest sim_tick (the earlier on a tie; with one key or none the
// list empties).
int camera_add_keyframe();
void camera_delete_keyframe();
