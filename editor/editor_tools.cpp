// The tool steps' storage and their defaults, which do nothing until the tools point the steps at themselves.
#include "editor/editor_tools.h"

#include "base/array.h"

namespace {

void nothing() {}
void nothing_at(float, float) {}
void nothing_radius(float) {}
void nothing_flag(int32_t) {}
void nothing_transform(const decal*, float) {}

// Linear interpolation between points i and i + 1: heights 2 and 6 at t = 0.25 give 3. The last
// point starts no segment, so its index gives 0, as does a null gradient. t is not clamped, and
// values outside 0..1 extend the line.
float straight_segment(const gradient* g, int32_t i, float t) {
  if (!g || i < 0 || i + 1 >= g->points.count) return 0.0f;
  const profile_point& a = array_get<profile_point>(&g->points, i);
  const profile_point& b = array_get<profile_point>(&g->points, i + 1);
  return a.height + (b.height - a.height) * t;
}
float no_slope(const gradient*, int32_t) { return 0.0f; }

}  // namespace

// Starts as nulls, unlike the steps below; editor_tick tests an entry before calling it.
void (*editor_tool_tick[EDITOR_TOOL_COUNT])() = {};
// Entries follow editor_tool_id. With 32, a tool acts when stroke_ticks is 0, 32, 64; with 0 the
// counter is left alone.
const int32_t editor_tool_pace[EDITOR_TOOL_COUNT] = {32, 32, 32, 32, 16, 32, 32, 32, 32, 0, 0, 0, 0, 0, 32, 0};

void (*gradient_new)() = nothing;
void (*gradient_copy)() = nothing;
void (*gradient_set_from_terrain)() = nothing;
void (*gradient_set_segment_type)() = nothing;
void (*gradient_flatten)() = nothing;
void (*gradient_pick)(float, float) = nothing_at;
void (*gradient_point_pick)(float, float) = nothing_at;
float (*gradient_segment_eval)(const gradient*, int32_t, float) = straight_segment;
float (*gradient_point_slope)(const gradient*, int32_t) = no_slope;

void (*statue_pick)(float, float) = nothing_at;
void (*statue_delete)() = nothing;
void (*statue_duplicate)() = nothing;
void (*statue_interpolate)() = nothing;

void (*decal_pick)(float, float) = nothing_at;
void (*decal_erase)(float) = nothing_radius;
void (*decal_stamp)(int32_t) = nothing_flag;
void (*decal_select_area)(float) = nothing_radius;
void (*decal_transform_selection)(const decal*, float) = nothing_transform;

// Mirrors the initialisers above by hand: a step added there must be added here too, or a
// replacement set by one test stays for the next.
void editor_tools_reset() {
  for (auto& tick : editor_tool_tick) tick = nothing;
  gradient_new = gradient_copy = gradient_set_from_terrain = gradient_set_segment_type = gradient_flatten = nothing;
  gradient_pick = gradient_point_pick = nothing_at;
  gradient_segment_eval = straight_segment;
  gradient_point_slope = no_slope;
  statue_pick = nothing_at;
  statue_delete = statue_duplicate = statue_interpolate = nothing;
  decal_pick = nothing_at;
  decal_erase = decal_select_area = nothing_radius;
  decal_stamp = nothing_flag;
  decal_transform_selection = nothing_transform;
}
