// Swapping the ending of a file name.
#include "base/suffix.h"

#include <cstring>

#include "base/xmalloc.h"

// Matches the tail of text byte for byte, then joins what precedes it to new_suffix in a block the
// caller frees.
char* replace_suffix(const char* text, const char* old_suffix, const char* new_suffix) {
  size_t text_len = std::strlen(text), old_len = std::strlen(old_suffix), new_len = std::strlen(new_suffix);
  // The length test comes first, so the compare never starts before text.
  if (text_len < old_len || std::memcmp(text + text_len - old_len, old_suffix, old_len) != 0) return nullptr;
  size_t k = text_len - old_len;
  char* out = static_cast<char*>(xmalloc(k + new_len + 1));
  std::memcpy(out, text, k);
  std::memcpy(out + k, new_suffix, new_len + 1);
  return out;
}
