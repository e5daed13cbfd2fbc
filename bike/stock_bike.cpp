// Lookup of stock bikes by name, and the setup menus' display conversions.
#include "bike/stock_bike.h"

#include <cstring>

namespace {
float clamp_setting(float s) { return s < 0 ? 0.0f : s >= 1 ? 1.0f : s; }
// lo may exceed hi, as with the fork oil level, and the result then falls as the setting rises.
float lerp(float lo, float hi, float s) { return lo + clamp_setting(s) * (hi - lo); }
}  // namespace

const stock_bike* stock_bike_find(const char* name) {
  // The null name of the last entry ends the search, so the table must keep that entry.
  for (const stock_bike* b = stock_bike_table; b->name; ++b)
    if (std::strcmp(b->name, name) == 0) return b;
  return nullptr;
}

float stock_bike_fork_spring_kg_mm(const stock_bike* bike, float s) {
  // Pounds-force per foot become kilograms-force per millimetre, halved because the range covers
  // both legs: 1000 gives about 0.744 for one leg.
  return static_cast<float>(lerp(bike->fork_spring_min, bike->fork_spring_max, s) * 0.0007440819724087572);
}
float stock_bike_fork_preload_mm(const stock_bike* bike, float s) {
  // A foot is 304.8 mm, so 0.1 ft shows as 30.48.
  return static_cast<float>(lerp(bike->fork_preload_min, bike->fork_preload_max, s) * 304.8);
}
float stock_bike_fork_oil_level_mm(const stock_bike* bike, float s) {
  return static_cast<float>(lerp(bike->fork_oil_min, bike->fork_oil_max, s) * 304.8);
}
float stock_bike_shock_spring_kg_mm(const stock_bike* bike, float s) {
  // Twice the fork's factor, since the shock's spring is not split between legs: 1000 gives about
  // 1.488.
  return static_cast<float>(lerp(bike->shock_spring_min, bike->shock_spring_max, s) * 0.0014881639448175144);
}
float stock_bike_shock_preload_mm(const stock_bike* bike, float s) {
  return static_cast<float>(lerp(bike->shock_preload_min, bike->shock_preload_max, s) * 304.8);
}

float stock_bike_countershaft_teeth(const stock_bike* bike) { return bike->countershaft_teeth; }
float stock_bike_rear_sprocket_teeth(const stock_bike* bike) { return bike->rear_sprocket_teeth; }
