// The platform library's options, read from QUAV_OPTIONS as "[name:value]" entries.
#pragma once
#include <cstdint>

int quav_option_bool(const char* name, int default_value);             // "yes]"/"on]" 1, "no]"/"off]" 0
int32_t quav_option_int(const char* name, int32_t default_value);      // a decimal integer after the colon

// Forgets the options text so that the next query reads QUAV_OPTIONS again (tests change it).
void quav_options_reload();
