// The console's line editor with its history and scrolling, and the submission of a line as command or chat.
#include "shell/console.h"

#include <algorithm>
#include <cstring>

#include "base/message_line.h"
#include "shell/console_services.h"
#include "shell/menu.h"
#include "shell/shell_services.h"
#include "shell/ui.h"

// Keeps the line being typed and its history, and sends finished lines on. console_handle_key
// edits console_input, walks console_history or scrolls; enter goes through submit_input to
// console_submit, which runs a command or queues chat. Only a line that was taken enters the
// history and clears the editor.
console_history_record console_history = {{}, 1, 0};
int32_t console_scroll = 0;
double last_chat_time = 0.0;

namespace {

// A menu key of 0 matches nothing, not even a code of 0.
bool is(int32_t code, int32_t key) { return key != 0 && code == key; }

// Cuts the text to 119 characters and always terminates it; slot must have room for
// CONSOLE_HISTORY_BYTES.
void copy_slot(char* slot, const char* text) {
  const size_t n = strnlen(text, CONSOLE_HISTORY_BYTES - 1);
  std::memcpy(slot, text, n);
  slot[n] = 0;
}

// Shows history slot k in the editor with the cursor at its end.
void show_slot(int32_t k) {
  ui_text_field_set(&console_input, console_history.slots[k]);
  console_input.cursor = int32_t(std::strlen(console_input.buffer));
}

void submit_input() {
  char line[CONSOLE_HISTORY_BYTES];
  copy_slot(line, console_input.buffer);
  if (!console_submit(line, 0)) return;
  console_history_record& h = console_history;
  copy_slot(h.slots[0], line);
  h.count = std::min(h.count + 1, CONSOLE_HISTORY_SLOTS);
  // Copies from the top down so that no slot is overwritten before it has moved up. With all 100
  // slots in use the oldest line drops out.
  for (int32_t k = h.count - 1; k >= 1; --k) std::memcpy(h.slots[k], h.slots[k - 1], CONSOLE_HISTORY_BYTES);
  h.slots[0][0] = 0;
  h.position = 0;
  ui_text_field_set(&console_input, "");
  console_input.cursor = 0;
}

char input_buffer[CONSOLE_INPUT_MAX + 1];

}  // namespace

void console_install() {
  // A buffer already in place is kept if its limit fits a history slot; otherwise the local one
  // takes over and the text starts empty.
  if (!console_input.buffer || console_input.max_length > CONSOLE_INPUT_MAX) {
    console_input.buffer = input_buffer;
    console_input.max_length = CONSOLE_INPUT_MAX;
    ui_text_field_set(&console_input, "");
    console_input.cursor = 0;
  }
  console_key = console_handle_key;
}

void console_handle_key(int32_t code, int32_t held) {
  (void)held;
  console_history_record& h = console_history;
  if (is(code, menu_keys.enter) || is(code, menu_keys.keypad_enter)) {
    submit_input();
  } else if (is(code, menu_keys.up) || is(code, menu_keys.down)) {
    copy_slot(h.slots[h.position], console_input.buffer);  // edits survive the walk
    h.position = is(code, menu_keys.up) ? std::min(h.position + 1, h.count - 1) : std::max(h.position - 1, 0);
    show_slot(h.position);
  } else if (is(code, menu_keys.page_up)) {
    console_scroll = std::min(console_scroll + 1, CONSOLE_SCROLL_MAX);
  } else if (is(code, menu_keys.page_down)) {
    console_scroll = std::max(console_scroll - 1, 0);
  } else {
    ui_text_field_key(&console_input, code);
  }
}

int console_submit(const char* line, int32_t unused) {
  (void)unused;
  if (line[0] == '/' || line[0] == '\\') return console_command(line);
  // Exactly two seconds after the last line is still too soon. As last_chat_time starts at 0, this
  // also holds for the first two seconds of the clock.
  if (game_clock <= last_chat_time + CHAT_INTERVAL) {
    show_message("No one likes a spammer");
    return 0;
  }
  // Set before the connection test, so a line typed while offline also starts the waiting time.
  last_chat_time = game_clock;
  if (net_client.socket == -1) {
    show_message("Not connected to server");
    return 1;
  }
  const int32_t length = int32_t(std::strlen(line));
  net_queue_reliable(REL_CHAT, line, std::min(length, NET_RELIABLE_PAYLOAD_MAX));
  return 1;
}
