// Wheel ruts: the ring of rut points of a bike, and digging them into the terrain behind it.
#include "bike/wheel_ruts.h"

#include <cmath>

#include "bike/bike_record.h"
#include "bike/ramp.h"
#include "bike/wheel_contact.h"
#include "platform/quav_check.h"
#include "terrain/terrain.h"
#include "terrain/terrain_deform.h"
#include "terrain/terrain_height.h"

// Scales all digging. While it is 0, points are still marked and used up, but both deform amounts
// are 0.
float erode_amount = 0.0f;

namespace {

int next_index(int i) { return (i + 1) % EROSION_RING_POINTS; }

const float* erode_values(const terrain_record* t, float x, float z) { return t->erode[terrain_tile_at(t, x, z)]; }

}  // namespace

// Adding the ring size keeps the remainder from going negative after the write index wraps: write
// at 2 and read 3 slots before the end gives 5.
int bike_erosion_pending(const bike_record* b) {
  QUAV_CHECK(b->erosion_read >= 0 && b->erosion_read < EROSION_RING_POINTS);
  QUAV_CHECK(b->erosion_write >= 0 && b->erosion_write < EROSION_RING_POINTS);
  return (b->erosion_write - b->erosion_read + EROSION_RING_POINTS) % EROSION_RING_POINTS;
}

void wheel_erosion_mark(bike_record* b, wheel_record* w) {
  const terrain_record* t = current_terrain;
  if (!t || !t->tile_map) return;
  QUAV_CHECK(w == &b->front_wheel || w == &b->rear_wheel);
  QUAV_CHECK(bike_erosion_pending(b) >= 0);
  const contact_record& c = w->contact;
  // One slot stays free, so equal indices can only mean empty. When the ring is full the new point
  // is dropped and the older ones are kept.
  if (!(c.depth > 0) || next_index(b->erosion_write) == b->erosion_read) return;
  const float* e = erode_values(t, c.point[0], c.point[2]);
  const dReal* v = dBodyGetLinearVel(w->body);
  const float speed = float(std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]));
  const float u = ramp01(speed, e[ERODE_OFF_SPEED], e[ERODE_ON_SPEED]);
  erosion_point& p = b->erosion_ring[b->erosion_write];
  p.x = c.point[0];
  p.z = c.point[2];
  p.push_x = float(u * c.feedback.f1[0]);
  p.push_z = float(u * c.feedback.f1[2]);
  const float push2 = p.push_x * p.push_x + p.push_z * p.push_z;
  // The point is already in its slot, but it counts only once the write index moves; a weak push
  // is overwritten by the next mark. Comparing squares, 1/1024 demands a push above 1/32 even
  // where the tile's lower limit is 0.
  if (push2 > e[ERODE_LOWER] * e[ERODE_LOWER] && push2 > 1.0f / 1024.0f)
    b->erosion_write = next_index(b->erosion_write);
}

void bike_erosion_step(bike_record* b) {
  QUAV_CHECK(bike_erosion_pending(b) >= 0);  // both ring indices in range
  terrain_record* t = current_terrain;
  if (!t || !t->tile_map) return;
  wheel_erosion_mark(b, &b->front_wheel);
  wheel_erosion_mark(b, &b->rear_wheel);
  const dReal* frame = dBodyGetPosition(b->frame_body);
  // A call adds at most two points and takes up to four, so a backlog can shrink. Points leave
  // oldest first, and one that is too near holds back those after it.
  for (int n = 0; n < 4 && b->erosion_read != b->erosion_write; ++n) {
    const erosion_point p = b->erosion_ring[b->erosion_read];
    const float dx = p.x - float(frame[0]), dz = p.z - float(frame[2]);
    if (dx * dx + dz * dz < 100.0f) break;  // still under or near the bike
    const float* e = erode_values(t, p.x, p.z);
    // Advanced before the slope test, so a point refused there is spent and not retried.
    b->erosion_read = next_index(b->erosion_read);

    const float push = std::sqrt(p.push_x * p.push_x + p.push_z * p.push_z);
    const float m = ramp01(push, e[ERODE_LOWER], e[ERODE_UPPER]) * e[ERODE_DISPLACEMENT];
    float px = p.x, pz = p.z;  // the pile point: material moves against the ground's push on the wheel
    if (push > 0) {
      px = p.x - p.push_x / push * m;
      pz = p.z - p.push_z / push * m;
    }
    // Both heights are read before either deform changes the ground.
    const float h0 = terrain_height_at(t, p.x, p.z), h1 = terrain_height_at(t, px, pz);
    if (h1 - h0 <= m * e[ERODE_MAX_SLOPE]) {
      // The constant is 1/2048. The same amount is dug at the contact and raised at the pile
      // point.
      const float a = float(erode_amount * 0.00048828125f) * e[ERODE_DEPTH];
      terrain_deform(t, p.x, p.z, e[ERODE_RADIUS], -a);
      terrain_deform(t, px, pz, e[ERODE_RADIUS], a);
    }
  }
}
