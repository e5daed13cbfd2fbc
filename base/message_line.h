// The message line: every text shown to the player, logged and kept in the console ring of the last 1000 lines.
#pragma once
#include <cstdint>

constexpr int32_t CONSOLE_RING_LINES = 1000;   // lines kept; older ones are overwritten
constexpr int32_t CONSOLE_LINE_BYTES = 128;    // one line: at most 127 characters and the terminating zero

struct console_ring_record {
  char lines[CONSOLE_RING_LINES][CONSOLE_LINE_BYTES];  // zero-terminated texts, all empty at start
  int32_t next_line;      // 0..999: the line the next message overwrites; the k-th newest is (next_line - k) mod 1000
  int32_t visible_count;  // newest lines shown on screen, 0..message_lines (may stay above it when the setting drops)
};

extern console_ring_record console_ring;
extern double message_deadline;  // game_clock seconds at which the oldest on-screen line disappears

// Logs text (adding a newline when it has none, resetting the colour when it holds an escape) and stores it
// in the ring, cut to 127 characters; shows it on screen for 2 seconds at least.
void show_message(const char* text);

// Once a frame, after the frame's ticks: past the deadline, the oldest on-screen line disappears and the next
// one gets 5 more seconds.
void message_lines_expire();

extern int32_t message_lines;  // setting "message_lines": the most message lines shown at once (default 5)
