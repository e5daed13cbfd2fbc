// Information strings: the bracketed settings that travel with a PNG picture in its text chunks and ".info" side file.
#pragma once
#include <cstddef>

// An information string is a heap text (released with free) or null. Settings are bracketed words anywhere in it:
// "[mip_max_alpha]", "[mip_custom]", "[compress]", "[numberbackground:" and "[numberforeground:" with "%f,%f,%f".

// The most bytes an information string keeps; text beyond it is dropped.
constexpr size_t INFO_STRING_MAX = 1 << 20;

// A text being built: the heap text (null while empty) and its length.
struct info_builder {
  char* text;       // zero-terminated when not null; owned until handed out
  size_t length;    // bytes before the terminator, <= INFO_STRING_MAX
  size_t capacity;  // bytes text has room for, the terminator included; 0 while text is null
};

// Appends n bytes of text (cut at INFO_STRING_MAX in all).
void info_append(info_builder* info, const char* text, size_t n);

// Appends the whole content of the data file name + ".info" when it opens ("@" names, archives and ".gz" apply).
void info_append_side_file(info_builder* info, const char* name);

// 1 when info (may be null) holds key.
int info_has(const char* info, const char* key);
