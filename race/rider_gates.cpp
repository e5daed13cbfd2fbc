// Gate crossings: the tested steps around a rider's passed count, the passed step's tick, the finish.
#include "race/rider_gates.h"

#include <ode/ode.h>

#include <cmath>
#include <cstring>

#include "autopilot/autopilot_services.h"
#include "bike/bike_bodies.h"
#include "bike/bike_record.h"
#include "bike/rider_state_frame.h"
#include "race/race_state.h"
#include "race/race_timing.h"
#include "terrain/terrain.h"
#include "track/timing_gates.h"

namespace {

// The front wheel centre p is within the gate's radius of its centre (x and z) and on the side it points to.
bool through_gate(const double p[3], int32_t gate) {
  if (gate < 0 || gate >= timing_gate_count) return false;
  const timing_gate& g = timing_gate_table[gate];
  const float dx = float(p[0]) - g.position[0], dz = float(p[2]) - g.position[2];
  return dx * dx + dz * dz <= g.radius * g.radius && dx * g.direction[0] + dz * g.direction[2] >= 0;
}

// How far a bike's front wheel can lie from its frame body: frame to fork top, the fork leg slid by at most its
// travel, fork bottom to axle; a foot for the frame position's steps and the gate test's single precision. -1 when
// that is no finite length. The last geometry asked about is remembered: a field rides few bikes, most the same.
double fork_reach(const stock_bike& s) {
  struct geometry {
    float frame[3], fork_upper[3], fork_lower[3], front_wheel[3], travel;
  };
  thread_local geometry last = {};
  thread_local double last_reach = 0;
  thread_local bool known = false;
  geometry g;
  for (int i = 0; i < 3; ++i) {
    g.frame[i] = s.frame_pos[i];
    g.fork_upper[i] = s.fork_upper_pos[i];
    g.fork_lower[i] = s.fork_lower_pos[i];
    g.front_wheel[i] = s.front_wheel_pos[i];
  }
  g.travel = s.fork_travel;
  if (known && std::memcmp(&g, &last, sizeof g) == 0) return last_reach;  // the same bits give the same reach
  auto length = [](const float* a, const float* c) {
    const double x = double(a[0]) - c[0], y = double(a[1]) - c[1], z = double(a[2]) - c[2];
    return std::sqrt(x * x + y * y + z * z);
  };
  double reach = length(s.fork_upper_pos, s.frame_pos) + length(s.fork_lower_pos, s.fork_upper_pos) +
                 std::fabs(double(s.fork_travel)) + length(s.front_wheel_pos, s.fork_lower_pos) + 1.0;
  if (!std::isfinite(reach)) reach = -1;
  last = g, last_reach = reach, known = true;
  return reach;
}

// The front wheel of the rider's state frame, worked out only when a gate it might be through asks for it: the
// frame's wheel hangs from its frame position by the fork's chain, so it lies within reach of the frame body's own
// position, and a gate farther off than that (out of its radius or behind it) is missed whatever the frame holds.
struct gate_wheel {
  bike_record* bike;
  double reach;      // how far the frame's wheel can lie from the frame body (horizontally); -1: no bound, always ask
  double centre[3];  // the frame body's position
  bool known = false;
  double wheel[3];

  explicit gate_wheel(bike_record* b) : bike(b), reach(-1) {
    const dReal* p = dBodyGetPosition(b->frame_body);
    for (int i = 0; i < 3; ++i) centre[i] = p[i];
    // A frame of a whole bike, its position inside the terrain's square, holds the chain; anything else gives the
    // wheel's own position, which has no bound here.
    const float size = current_terrain ? current_terrain->terrain_size : 0.0f;
    if (!(size > 0.0f) || !(p[0] >= 0 && p[0] <= size && p[2] >= 0 && p[2] <= size)) return;
    if (!b->frame_body || !b->front_wheel_body || !b->rear_wheel_body || !b->fork_upper_body || !b->fork_lower_body ||
        !b->swingarm_body || !b->rider_body)
      return;
    if (!b->front_axle || !b->rear_axle || !b->steering_hinge || !b->fork_slider || !b->swingarm_hinge ||
        !b->rider_joint)
      return;
    reach = fork_reach(b->stock);
  }

  bool through(int32_t gate) {
    if (gate < 0 || gate >= timing_gate_count) return false;
    if (reach >= 0) {
      const timing_gate& g = timing_gate_table[gate];
      const double dx = centre[0] - g.position[0], dz = centre[2] - g.position[2];
      const double r = std::fabs(double(g.radius)) + reach;
      if (dx * dx + dz * dz > r * r) return false;
      // Behind the gate by more than the reach (only a negative along can be, the bound being at most 0).
      const double along = dx * g.direction[0] + dz * g.direction[2];
      if (along < 0) {
        const double dir =
            std::sqrt(double(g.direction[0]) * g.direction[0] + double(g.direction[2]) * g.direction[2]);
        if (along < -reach * dir) return false;
      }
    }
    if (!known) {
      rider_state_front_wheel_now(bike, wheel);
      known = true;
    }
    return through_gate(wheel, gate);
  }
};

}  // namespace

void rider_gates_and_learning(bike_record* bike) {
  if (!race_has_gates() || bike->finished) return;
  line_learning_tick(bike);
  if (bike->touchdown_state == 1) bike->touchdown_state = 2;

  // The wheel as the rider's state frame carries it: a replay of the race, posed from the same frames, then passes
  // every gate at the same tick (the bike's own wheel lies a fraction of the frame's steps off it).
  gate_wheel wheel(bike);
  const int32_t n = bike->gates_passed;
  static constexpr int32_t offsets[] = {-3, -2, 0, 1, 2};  // the step just passed (-1) is never tested again
  int32_t p = -1, offset = 0;
  for (int32_t i : offsets) {
    const int32_t k = n + i;
    if (k < 0) continue;
    const bool recorded = rider_gate_time(bike, k) >= 0;
    if (i < 0 && recorded) continue;  // a step behind with its tick is passed over, through its gate or not
    if (!wheel.through(step_gate(k))) {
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
