// The message line: logging each message, storing it in the console ring and expiring the lines on screen.
#include "base/message_line.h"

#include <cstring>

#include "platform/quav_log.h"
#include "shell/shell_services.h"

// Storing and expiring meet in the visible count and the deadline: a message raises the count up
// to this setting and restarts the deadline, and the frame's expiry lowers the count one line at a
// time.
int32_t message_lines = 5;

console_ring_record console_ring;
double message_deadline = 0.0;

void show_message(const char* text) {
  size_t length = std::strlen(text);
  const char* reset = std::strchr(text, '\033') ? "\033[0m" : "";
  if (length > 0 && text[length - 1] == '\n')
    quav_log("%s%s", text, reset);
  else
    quav_log("%s%s\n", text, reset);

  char* line = console_ring.lines[console_ring.next_line];
  console_ring.next_line = console_ring.next_line == CONSOLE_RING_LINES - 1 ? 0 : console_ring.next_line + 1;
  size_t kept = length < CONSOLE_LINE_BYTES - 1 ? length : CONSOLE_LINE_BYTES - 1;
  // Clearing the whole slot removes the overwritten message and leaves a terminating zero after at
  // most 127 copied bytes.
  std::memset(line, 0, CONSOLE_LINE_BYTES);
  std::memcpy(line, text, kept);

  // At the limit the count stays, so the new line pushes the oldest off the screen.
  if (console_ring.visible_count < message_lines) ++console_ring.visible_count;
  message_deadline = game_clock + 2.0;
}

void message_lines_expire() {
  if (game_clock > message_deadline && console_ring.visible_count > 0) {
    --console_ring.visible_count;
    message_deadline = game_clock + 5.0;
  }
}
