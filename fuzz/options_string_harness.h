// One fuzz input as the platform options string (QUAV_OPTIONS), queried for the options the game reads.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/quav_options.h"

// The options the platform and the game ask for, with the defaults they pass.
inline const char* const fuzz_option_names[] = {
    "dsnd", "waveout", "sound-rate", "sound-channels", "sound-mixahead", "messagebox", "dinput", "dinputsticksonly",
    "", "x", "sound",
};

// The input up to its first zero byte is the options text (the program's own are restored afterwards). A flag reads as 0, 1 or its default; a number never
// reads past its entry. Always returns 0.
inline int fuzz_options_string(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  text = text.substr(0, text.find('\0'));
  const char* before = std::getenv("QUAV_OPTIONS");
  std::string kept = before ? before : "";
  setenv("QUAV_OPTIONS", text.c_str(), 1);
  quav_options_reload();
  for (const char* name : fuzz_option_names) {
    int flag = quav_option_bool(name, 7);
    if (flag != 0 && flag != 1 && flag != 7) std::abort();
    int32_t number = quav_option_int(name, -12345);
    std::string key = std::string("[") + name + ":";
    size_t at = text.find(key);
    if (at == std::string::npos && (number != -12345 || flag != 7)) std::abort();  // no entry: the defaults
  }
  if (before) setenv("QUAV_OPTIONS", kept.c_str(), 1); else unsetenv("QUAV_OPTIONS");
  quav_options_reload();  // the options of the program as they were
  return 0;
}
