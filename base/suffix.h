// Deriving one file name from another by swapping its ending.
#pragma once

// A new xmalloc'd string: text without old_suffix, then new_suffix; null when text does not end in old_suffix (case matters).
char* replace_suffix(const char* text, const char* old_suffix, const char* new_suffix);
