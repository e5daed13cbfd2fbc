// Log text with its time-stamp prefixes "[h:mm:ss.hh] " replaced, so tests can compare whole lines.
#pragma once
#include <cctype>
#include <string>

// Length of a prefix "[%d:%02d:%02d.%02d] " starting at text[at], or 0 when none starts there.
inline size_t log_prefix_length(const std::string& text, size_t at) {
  size_t i = at;
  auto digits = [&](size_t least, size_t most) {
    size_t n = 0;
    while (i < text.size() && n < most && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++n;
    return n >= least;
  };
  auto literal = [&](char c) { return i < text.size() && text[i++] == c; };
  if (literal('[') && digits(1, 10) && literal(':') && digits(2, 2) && literal(':') && digits(2, 2) &&
      literal('.') && digits(2, 2) && literal(']') && literal(' '))
    return i - at;
  return 0;
}

// The text with every prefix replaced by marker.
inline std::string replace_log_prefixes(const std::string& text, const std::string& marker) {
  std::string out;
  for (size_t at = 0; at < text.size();) {
    if (size_t n = log_prefix_length(text, at)) {
      out += marker;
      at += n;
    } else {
      out += text[at++];
    }
  }
  return out;
}
