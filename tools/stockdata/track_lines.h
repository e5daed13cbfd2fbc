// The stock robot lines of "rabbithill": one smooth line per section through the timing gates for each skill,
// written as the game's "ct03" lines files.
#pragma once
#include <vector>

#include "tools/stockdata/stock_output.h"
#include "tools/stockdata/track_layout.h"

// A timing gate in race order (the first lap, then the normal lap twice): where it stands and whether robots
// change lines there.
struct line_gate {
  float x, z;
  bool switch_point;
};

// Writes "lines_novice", "lines_amateur" and "lines_expert" of the track. sections_first and sections_normal are
// the switch points of the first-lap and normal-lap lists (the header's section count is their sum); gates holds
// the race order above. 0 (with a message) when a switch point cannot be placed on the path.
int write_track_lines(stock_output* out, const track::layout& l, const std::vector<line_gate>& gates,
                      int sections_first, int sections_normal);
