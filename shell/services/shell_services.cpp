// Storage of the shell globals that lower floors read; the shell itself sets them.
#include "shell/shell_services.h"

quav_window* main_window = nullptr;
quav_audio_device* audio_device = nullptr;
double game_clock = 0.0;
int32_t frame_width = 0;
int32_t frame_height = 0;
rider_description local_rider = {nullptr, nullptr, nullptr, nullptr, nullptr, "1", nullptr};
net_client_record net_client = {-1, 0, 160, 0, nullptr, {}, {}, nullptr};
int32_t newest_state_tick[160] = {};
int32_t practice_mode = 0;
