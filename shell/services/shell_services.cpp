// Storage of the shell globals that lower floors read; the shell itself sets them.
#include "shell/shell_services.h"

quav_window* main_window = nullptr;
quav_audio_device* audio_device = nullptr;
double game_clock = 0.0;
int32_t verbose_level = 0;
int32_t message_lines = 5;
