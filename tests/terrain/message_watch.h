// Collects the message lines shown since it was made.
#pragma once
#include <string>
#include <vector>

#include "base/message_line.h"

struct message_watch {
  int32_t start = console_ring.next_line;
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    for (int32_t i = start; i != console_ring.next_line; i = (i + 1) % CONSOLE_RING_LINES)
      out.push_back(console_ring.lines[i]);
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
