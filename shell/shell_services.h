// The game shell's globals that the lower floors read: the open window and audio output, the game clock and the settings they consult.
#pragma once
#include <cstdint>

struct quav_window;
struct quav_audio_device;

extern quav_window* main_window;         // the program's window with its GL context; null until the entry point opens it
extern quav_audio_device* audio_device;  // the open audio output; null when there is none
extern double game_clock;                // game time in seconds, advanced by the frame loop
extern int32_t verbose_level;            // 0, 1 (--debug) or 2 (--super-debug)
extern int32_t message_lines;            // setting "message_lines": the most message lines shown at once (default 5)
