// The check every number read from a track's text files passes: "nan", "inf" and values too large for a float
// (which the C library's sscanf and an overflowing exponent give) are refused like a value that does not read.
#pragma once
#include <cmath>
#include <initializer_list>

inline bool all_finite(std::initializer_list<float> values) {
  for (float v : values)
    if (!std::isfinite(v)) return false;
  return true;
}
