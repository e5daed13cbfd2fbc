// The message ring seen by tests: the lines shown since a point, and how many of its lines hold a text.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "base/message_line.h"

// Collects the message lines shown since it was made.
struct message_watch {
  int32_t start = console_ring.next_line;
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    for (int32_t i = start; i != console_ring.next_line; i = (i + 1) % CONSOLE_RING_LINES)
      out.push_back(console_ring.lines[i]);
    return out;
  }
  // The lines shown since, each without its closing newline.
  std::vector<std::string> texts() const {
    std::vector<std::string> out = lines();
    for (std::string& line : out)
      if (!line.empty() && line.back() == '\n') line.pop_back();
    return out;
  }
  // Whether text was shown (as the ring keeps it: cut to its line length).
  bool saw(const std::string& text) const {
    for (const std::string& line : lines())
      for (std::string kept : {text, text + "\n"})
        if (line == kept.substr(0, CONSOLE_LINE_BYTES - 1)) return true;
    return false;
  }
};

// Lines of the message ring that contain text.
inline int messages_containing(const char* text) {
  int n = 0;
  for (const auto& line : console_ring.lines)
    if (line[0] && std::strstr(line, text)) ++n;
  return n;
}
