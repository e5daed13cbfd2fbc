// Dirt spray and wheel ruts: particles where the tile sprays, the ring of rut points, ruts behind the bike.
#include <cmath>
#include <vector>

#include "base/math_constants.h"
#include "bike/dirt_spray.h"
#include "bike/wheel_ruts.h"
#include "scene/scene_services.h"
#include "terrain/terrain_height.h"
#include "ride_harness.h"

namespace {

struct spawned {
  vec3 position, velocity;
  int kind;
};
std::vector<spawned> particles;
bool record_particle(const float p[3], const float v[3], const roost_type* type) {
  particles.push_back({{p[0], p[1], p[2]}, {v[0], v[1], v[2]}, type->kind});
  return true;
}

vec3 position_of(dBodyID body) {
  const dReal* p = dBodyGetPosition(body);
  return {float(p[0]), float(p[1]), float(p[2])};
}

}  // namespace

class DirtTest : public ride_test {
 protected:
  bool (*saved_spawn)(const float*, const float*, const roost_type*) = nullptr;
  void SetUp() override {
    ride_test::SetUp();
    saved_spawn = particle_spawn;
    particle_spawn = record_particle;
    particles.clear();
    ride(256);
  }
  void TearDown() override {
    particle_spawn = saved_spawn;
    roost_frequency = 0;
    erode_amount = 0;
    ride_test::TearDown();
  }
  roost_type& spray(int k) {
    roost_type& r = terrain->roost[0][k];
    r = roost_type_default(0);
    return r;
  }
  void set_erosion(float depth, float lower, float upper, float displacement, float radius, float slope, float off,
                   float on) {
    const float e[ERODE_VALUE_COUNT] = {depth, lower, upper, displacement, radius, slope, off, on};
    for (int i = 0; i < ERODE_VALUE_COUNT; ++i) terrain->erode[0][i] = e[i];
  }
  float height(float x, float z) { return terrain_height_at(terrain.get(), x, z); }
};

TEST_F(DirtTest, ASpinningRearWheelThrowsTheTileSprayFromItsTread) {
  roost_type& r = spray(0);
  r.kind = 1;
  r.count = 1;
  r.slip_threshold = 1;
  r.slow_angle = 1, r.fast_angle = 0.2f, r.slow_speed = 5, r.fast_speed = 50;
  r.vscale = 1;
  roost_frequency = 100;  // one a wheel a tick
  ride_input in;
  in.throttle = 1;
  ride(64, in);
  ASSERT_FALSE(particles.empty());
  const float reach = bike->rear_wheel.wheel_radius + bike->rear_wheel.tube_radius + 0.5f;
  for (const spawned& p : particles) {
    const float to_front = vec3_length(p.position - position_of(bike->front_wheel_body));
    const float to_rear = vec3_length(p.position - position_of(bike->rear_wheel_body));
    EXPECT_LT(std::fmin(to_front, to_rear), reach + 8.0f);  // thrown this tick, the wheel has moved on since
    EXPECT_TRUE(vec3_finite(p.velocity));
  }
  // No spray type on the tile: nothing.
  r.kind = 0;
  particles.clear();
  ride(16, in);
  EXPECT_TRUE(particles.empty());
  roost_frequency = 0;
  particles.clear();
  r.kind = 1;
  ride(16, in);
  EXPECT_TRUE(particles.empty());
}

TEST_F(DirtTest, ASplashThrowsToBothSidesInTurnWithoutSlip) {
  roost_type& r = spray(0);
  r.kind = 2;
  r.count = 2;
  r.vscale = 1;
  r.randomize = 0;
  r.slip_threshold = 1000;  // splashes ignore it
  roost_frequency = 200;
  // Rolling along: the splash goes left and right of the path.
  for (int32_t i = 0; i < BIKE_BODY_COUNT; ++i) dBodySetLinearVel(bike_body(bike.get(), i), 0, 0, -10);
  bike->front_wheel.contact.depth = 0.1f;
  bike->front_wheel.contact.normal[0] = 0, bike->front_wheel.contact.normal[1] = 1,
  bike->front_wheel.contact.normal[2] = 0;
  bike->rear_wheel.contact.depth = 0;
  wheel_roost_emit(&bike->front_wheel, 1, 2, 0.392699093f);
  ASSERT_EQ(particles.size(), 2u);
  EXPECT_LT(particles[0].velocity.x * particles[1].velocity.x, 0.0f);  // one to each side
  EXPECT_GT(particles[0].velocity.y, 0.0f);
  EXPECT_GT(particles[1].velocity.y, 0.0f);
  // Standing still there is no path to throw along: the particles stay at the contact, still finite.
  particles.clear();
  for (int32_t i = 0; i < BIKE_BODY_COUNT; ++i) dBodySetLinearVel(bike_body(bike.get(), i), 0, 0, 0);
  wheel_roost_emit(&bike->front_wheel, 1, 2, 0.392699093f);
  ASSERT_EQ(particles.size(), 2u);
  for (const spawned& p : particles) EXPECT_EQ(vec3_length(p.velocity), 0.0f);
}

TEST_F(DirtTest, AReplayedWheelOffTheGroundThrowsNothing) {
  roost_type& r = spray(0);
  r.kind = 2;
  r.count = 3;
  bike_translate(bike.get(), 0, 5, 0);
  bike->rear_wheel.contact.depth = 0.2f;  // stale from an earlier tick
  wheel_roost_emit(&bike->rear_wheel, 0, 3, 2 * PI_F);
  EXPECT_EQ(bike->rear_wheel.contact.depth, 0.0f);
  EXPECT_TRUE(particles.empty());
}

TEST_F(DirtTest, ARutPointDigsAndPilesAsThePushSays) {
  // Push 50 (the upper bound): the pile lands the full displacement of 2 ft against the push, on the next grid
  // vertex; a radius of 1.5 touches one vertex each.
  set_erosion(1, 5, 50, 2, 1.5f, 1, 2, 10);
  erode_amount = 100;
  const float a = float(100 * 0.00048828125f) * 1;
  bike_record* b = bike.get();
  b->erosion_read = b->erosion_write = 0;
  b->erosion_ring[0] = {100, 100, 50, 0};
  b->erosion_write = 1;
  bike_erosion_step(b);
  EXPECT_EQ(b->erosion_read, 1);
  EXPECT_FLOAT_EQ(height(100, 100), -a);
  EXPECT_FLOAT_EQ(height(98, 100), a);

  // Uphill by more than displacement x slope: used up without digging.
  terrain->heights[50 * terrain->grid_side + 49] = 5;  // vertex (98, 100)
  b->erosion_ring[1] = {100, 100, 50, 0};
  b->erosion_write = 2;
  bike_erosion_step(b);
  EXPECT_EQ(b->erosion_read, 2);
  EXPECT_FLOAT_EQ(height(100, 100), -a);

  // Still within 10 ft of the frame: kept; far away, four a tick, oldest first.
  const vec3 frame = position_of(b->frame_body);
  b->erosion_ring[2] = {frame.x + 3, frame.z, 50, 0};
  b->erosion_write = 3;
  bike_erosion_step(b);
  EXPECT_EQ(b->erosion_read, 2);
  b->erosion_read = b->erosion_write = 0;
  for (int i = 0; i < 6; ++i) b->erosion_ring[i] = {200, 200 + 4.0f * i, 50, 0};
  b->erosion_write = 6;
  bike_erosion_step(b);
  EXPECT_EQ(bike_erosion_pending(b), 2);
  EXPECT_LT(height(200, 212), 0.0f);
  EXPECT_EQ(height(200, 216), 0.0f);
}

TEST_F(DirtTest, TheRingHolds1023PointsAndSlowWheelsMakeNone) {
  set_erosion(1, 5, 50, 2, 1.5f, 1, 2, 10);
  bike_record* b = bike.get();
  wheel_record* w = &b->rear_wheel;
  b->erosion_read = b->erosion_write = 0;
  w->contact.depth = 0.1f;
  w->contact.feedback.f1[0] = 200;
  w->contact.feedback.f1[2] = 0;
  dBodySetLinearVel(w->body, 1, 0, 0);  // below the off speed of 2: a push of 0
  wheel_erosion_mark(b, w);
  EXPECT_EQ(bike_erosion_pending(b), 0);
  dBodySetLinearVel(w->body, 20, 0, 0);
  for (int i = 0; i < 2000; ++i) wheel_erosion_mark(b, w);
  EXPECT_EQ(bike_erosion_pending(b), EROSION_RING_CAPACITY);
  // Bounds that meet give the step they tend to, never a division by zero.
  set_erosion(1, 5, 5, 2, 1.5f, 1, 6, 6);
  b->erosion_read = b->erosion_write = 0;
  wheel_erosion_mark(b, w);
  EXPECT_EQ(bike_erosion_pending(b), 1);
  EXPECT_FLOAT_EQ(b->erosion_ring[0].push_x, 200.0f);
}

TEST_F(DirtTest, RidingOverDirtCutsARutBehindTheBike) {
  set_erosion(2, 5, 400, 1, 1.5f, 10, 2, 10);
  const vec3 from = position_of(bike->frame_body);
  ride_input in;
  in.throttle = 0.6f;
  ride(96, in);  // without ruts switched on, nothing is recorded
  EXPECT_EQ(bike_erosion_pending(bike.get()), 0);
  erode_amount = 200;
  ride(320, in);
  const vec3 end = position_of(bike->frame_body);
  ASSERT_GT(vec3_length(end - from), 40.0f);
  // Along the path behind the bike the ground is lower, with piles beside; under the bike it is untouched.
  float lowest = 0, highest = 0;
  for (int k = 0; k <= 100; ++k) {
    const vec3 p = from + (end - from) * (k / 100.0f);
    // Rut points wait until the frame is 10 ft on; the dig reaches 1.5 ft, and a dug vertex shows in the heights
    // up to a cell (2 ft) nearer.
    if (vec3_length(p - end) < 6.0f) {
      EXPECT_EQ(height(p.x, p.z), 0.0f);
      continue;
    }
    if (vec3_length(p - end) < 12.0f) continue;
    for (float side = -1.5f; side <= 1.5f; side += 0.5f) {
      const float h = height(p.x + side, p.z);
      lowest = std::fmin(lowest, h);
      highest = std::fmax(highest, h);
    }
  }
  EXPECT_LT(lowest, -0.01f);
  EXPECT_GT(highest, 0.0f);
}
