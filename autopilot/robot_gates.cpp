// The robot riders' view of the gate record and the lap order.
#include "autopilot/robot_gates.h"

#include "bike/bike_record.h"
#include "track/timing_gates.h"

namespace {
// Reads gate_sequence without checks, so the caller keeps from + count within the lap order.
int32_t switch_points_in(int32_t from, int32_t count) {
  int32_t n = 0;
  for (int32_t i = 0; i < count; ++i) n += gate_sequence[from + i] < AI_SWITCH_OFFSET;
  return n;
}
}  // namespace

// Whole laps are multiplied instead of walked. With 10 first-lap and 8 normal-lap steps, n = 29
// leaves 19: two full laps and the first 3 steps of another.
int32_t robot_switch_points(int32_t n) {
  if (n <= 0 || !gate_sequence || timing_gate_count <= 0 || first_lap_steps + normal_lap_steps <= 0) return 0;
  if (n < first_lap_steps) return switch_points_in(0, n);
  int32_t count = switch_points_in(0, first_lap_steps);
  if (normal_lap_steps <= 0) return count;
  const int32_t rest = n - first_lap_steps;
  count += rest / normal_lap_steps * switch_points_in(first_lap_steps, normal_lap_steps);
  return count + switch_points_in(first_lap_steps, rest % normal_lap_steps);
}

int32_t robot_gate_tick(const bike_record* b, int32_t k) {
  // Steps the rider has not reached lie past the count.
  if (k < 0 || k >= b->gate_ticks.count) return -1;
  return static_cast<const int32_t*>(b->gate_ticks.data)[k];
}
