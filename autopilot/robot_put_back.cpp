// Putting a robot that stands stuck back on its own line.
#include "autopilot/robot_put_back.h"

#include <ode/ode.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "autopilot/autopilot_drive.h"
#include "autopilot/line_store.h"
#include "base/array.h"
#include "bike/bike_crash.h"
#include "bike/bike_record.h"
#include "platform/quav_log.h"
#include "race/race_services.h"
#include "terrain/terrain.h"
#include "terrain/terrain_height.h"
#include "track/timing_gates.h"

namespace {

float horizontal_distance(const line_point& a, const line_point& b) { return std::hypot(a.x - b.x, a.z - b.z); }

// True when no other rider's frame lies within PUT_BACK_CLEARANCE of the point (horizontally).
bool clear_of_riders(const bike_record* b, const line_point& p) {
  for (const bike_record* other : rider_slots) {
    if (!other || other == b) continue;
    const dReal* q = dBodyGetPosition(other->frame_body);
    if (std::hypot(float(q[0]) - p.x, float(q[2]) - p.z) < PUT_BACK_CLEARANCE) return false;
  }
  return true;
}

// True when the point lies past the plane of the rider's next timing gate and outside its reach: put there, the
// rider could never pass that gate.
bool past_next_gate(const bike_record* b, const line_point& p) {
  const int32_t g = gate_sequence_gate(b->gates_passed);
  if (!timing_gate_table || g < 0 || g >= timing_gate_count) return false;
  const timing_gate& gate = timing_gate_table[g];
  const float dx = p.x - gate.position[0], dz = p.z - gate.position[2];
  return dx * gate.direction[0] + dz * gate.direction[2] > 0 && dx * dx + dz * dz >= gate.radius * gate.radius;
}

// The heading (0 faces -z) along the line at point k: toward the next point, or from the one before at the end;
// the frame's own heading where the line stands still.
float line_heading(bike_record* b, int32_t k) {
  const int32_t n = b->own_line.count;
  const line_point& from = own_point(b, k + 1 < n ? k : k - 1);
  const line_point& to = own_point(b, k + 1 < n ? k + 1 : k);
  float dx = to.x - from.x, dz = to.z - from.z;
  if (!(dx * dx + dz * dz > 1e-6f)) {
    const vec3 f = frame_forward(b);
    dx = f.x, dz = f.z;
  }
  const float h = std::atan2(-dx, -dz);
  return std::isfinite(h) ? h : 0.0f;
}

// True when a bike can stand and ride off at the point facing heading: the ground under its wheels climbs gently
// (it may fall away more), slopes little to the sides, and has no crest under the frame for it to rest on.
bool level_ground(const line_point& p, float heading) {
  const terrain_record* t = current_terrain;
  if (!t || !t->heights) return true;
  const float fx = -std::sin(heading), fz = -std::cos(heading);  // forward
  auto h = [t, &p](float dx, float dz) { return terrain_height_at(t, p.x + dx, p.z + dz); };
  const float centre = h(0, 0), front = h(2.5f * fx, 2.5f * fz), rear = h(-2.5f * fx, -2.5f * fz);
  const float left = h(-1.5f * fz, 1.5f * fx), right = h(1.5f * fz, -1.5f * fx);
  return front - rear <= 1.0f && rear - front <= 2.5f && std::fabs(left - right) <= 0.6f &&
         centre - (front + rear) / 2 <= 0.25f;
}

// The line point the robot is put back at: the first that suits of those ahead of the nearest point (up to
// PUT_BACK_AHEAD along the line, never past the next gate), the nearest itself, then those behind it (up to
// PUT_BACK_BEHIND); first ahead on level ground clear of riders, on the ground of the line (not in a jump's flight)
// and out of the stretch it stood stuck in (the same trap would hold it again), then on level ground clear of
// riders, then anywhere clear of riders, else one of them in turn.
// A robot put back again before it passed another gate skips as many suitable points as it has been put back in a
// row, so it is never put back for ever onto a spot where it cannot ride on.
int32_t put_back_index(bike_record* b) {
  const int32_t n = b->own_line.count;
  const vec3 at = frame_position(b);
  const int32_t last = std::min(b->target_index, n - 1);
  int32_t nearest = last;
  float best = 1e30f;
  for (int32_t i = std::max(0, last - 30); i <= last; ++i) {
    const line_point& p = own_point(b, i);
    const float d = std::hypot(p.x - at.x, p.z - at.z);
    if (d < best) best = d, nearest = i;
  }
  int32_t order[64];
  int32_t count = 0;
  float along = 0;
  for (int32_t i = nearest + 1; i < n && count < 32; ++i) {
    along += horizontal_distance(own_point(b, i), own_point(b, i - 1));
    if (along > PUT_BACK_AHEAD || past_next_gate(b, own_point(b, i))) break;
    order[count++] = i;
  }
  const int32_t ahead = count;
  order[count++] = nearest;
  along = 0;
  for (int32_t i = nearest - 1; i >= 0 && count < 64; --i) {
    along += horizontal_distance(own_point(b, i), own_point(b, i + 1));
    if (along > PUT_BACK_BEHIND) break;
    order[count++] = i;
  }
  int32_t skip = b->put_back_streak;
  for (int32_t pass = 0; pass < 3; ++pass)
    for (int32_t c = 0; c < count; ++c) {
      const line_point& p = own_point(b, order[c]);
      const bool away = c < ahead && p.speed >= 0 && std::hypot(p.x - at.x, p.z - at.z) > STILL_RADIUS;
      if (clear_of_riders(b, p) && (pass > 0 || away) && (pass > 1 || level_ground(p, line_heading(b, order[c]))) &&
          skip-- <= 0)
        return order[c];
    }
  return order[b->put_back_streak % count];
}

}  // namespace

bool robot_put_back(bike_record* b) {
  const int32_t n = b->own_line.count;
  if (n <= 0) return false;
  b->put_back_streak = b->gates_passed == b->put_back_gates ? b->put_back_streak + 1 : 0;
  b->put_back_gates = b->gates_passed;
  const int32_t k = put_back_index(b);
  const line_point& p = own_point(b, k);
  const float heading = line_heading(b, k);
  const float ground = current_terrain ? terrain_height_at(current_terrain, p.x, p.z) : p.y;
  if (verbose_level >= 1) quav_log("auto pilot: put back on its line at point %d\n", k);
  bike_put_back(b, p.x, ground, p.z, heading);
  b->target_index = std::min(k + 1, n - 1);
  b->last_advance_tick = sim_tick;
  b->recovery_state = 0;
  b->previous_throttle = 0;
  b->speed_limited_tick = -1000000;
  b->gear = 0;
  b->throttle = b->clutch = b->front_brake = b->rear_brake = b->steer = b->sit_dab = 0;
  std::memset(b->lines_in_use, 0, sizeof b->lines_in_use);  // this run tests none of its lines
  b->still_samples = 0;
  return true;
}

bool robot_standing_watch(bike_record* b) {
  constexpr int32_t RING = STILL_SECONDS + 1;
  if (b->finished || b->own_line.count <= 0 || sim_tick <= race_start_tick + TICKS_PER_SECOND) {
    b->still_samples = 0;
    return false;
  }
  if ((sim_tick - race_start_tick) % TICKS_PER_SECOND != 0) return false;
  const vec3 at = frame_position(b);
  float* newest = b->still_track[b->still_samples % RING];
  newest[0] = at.x, newest[1] = at.z;
  if (++b->still_samples < RING) return false;
  b->still_samples = RING + b->still_samples % RING;  // stays above RING - 1 with the same slot order
  for (const float* p : b->still_track)
    if (std::hypot(p[0] - at.x, p[1] - at.z) > STILL_RADIUS) return false;
  return robot_put_back(b);
}
