// Gate crossings: the tested steps around a rider's passed count, the passed step's tick, the finish.
#include "race/rider_gates.h"

#include <ode/ode.h>

#include "autopilot/autopilot_services.h"
#include "bike/bike_record.h"
#include "bike/rider_state_frame.h"
#include "race/race_state.h"
#include "race/race_timing.h"
#include "track/timing_gates.h"

namespace {

// The front wheel centre p is within the gate's radius of its centre (x and z) and on the side it points to.
bool through_gate(const double p[3], int32_t gate) {
  if (gate < 0 || gate >= timing_gate_count) return false;
  const timing_gate& g = timing_gate_table[gate];
  const float dx = float(p[0]) - g.position[0], dz = float(p[2]) - g.position[2];
  return dx * dx + dz * dz <= g.radius * g.radius && dx * g.direction[0] + dz * g.direction[2] >= 0;
}

}  // namespace

void rider_gates_and_learning(bike_record* bike) {
  if (!race_has_gates() || bike->finished) return;
  line_learning_tick(bike);
  if (bike->touchdown_state == 1) bike->touchdown_state = 2;

  // The wheel as the rider's state frame carries it: a replay of the race, posed from the same frames, then passes
  // every gate at the same tick (the bike's own wheel lies a fraction of the frame's steps off it).
  double wheel[3];
  rider_state_front_wheel_now(bike, wheel);
  const int32_t n = bike->gates_passed;
  static constexpr int32_t offsets[] = {-3, -2, 0, 1, 2};  // the step just passed (-1) is never tested again
  int32_t p = -1, offset = 0;
  for (int32_t i : offsets) {
    const int32_t k = n + i;
    if (k < 0) continue;
    const bool recorded = rider_gate_time(bike, k) >= 0;
    if (!through_gate(wheel, step_gate(k))) {
      if (step_ends_lap(k) && !recorded) return;  // nothing beyond a lap line not yet passed
      continue;
    }
    // A step behind is taken only while it has no tick itself: a rider still inside the radius of a gate it
    // passed would otherwise pass it again and again and record its lap anew.
    if (i >= 0 || !recorded) {
      p = k, offset = i;
      break;
    }
  }
  if (p < 0) return;

  if (bike->touchdown_state != 0) bike->path_spoiled |= 1 << (count_switch_points(n) & 1);
  bike->gates_passed = p;
  rider_set_gate_time(bike, p, sim_tick);
  if (step_is_switch_point(p)) line_learning_at_switch(bike, p, offset);
  bike->gates_passed = p + 1;
  if (step_ends_lap(p) && !bike->finished) {
    const int64_t last = final_lap != 0 ? lap_end_step(final_lap) : 0;
    const bool leader_done = race_result_count > 0 && race_results[0].gates_passed > last;
    if (leader_done || rider_laps_completed(bike) >= final_lap) {
      bike->finished = 1;
      if (bike->personality != 0) robot_finished(bike);
    }
  }
  race_update_results();
  bike->touchdown_state = 0;
}
