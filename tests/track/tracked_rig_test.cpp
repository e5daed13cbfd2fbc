// The tracked rig: its bodies and motors, the blade tilt, material sliding downhill, the blade's modes and the
// tile painting with transition tiles.
#include <gtest/gtest.h>
#include <ode/ode.h>

#include <cmath>

#include "bike/bike_doors.h"
#include "physics/physics_world.h"
#include "terrain/terrain.h"
#include "track/blade_sculpt.h"
#include "track/tile_paint.h"
#include "track/tracked_rig.h"
#include "track_test_fixture.h"

namespace {

double height_sum(const terrain_record* t) {
  double sum = 0.0;
  for (int64_t i = 0; i < int64_t(t->grid_side) * t->grid_side; ++i) sum += t->heights[i];
  return sum;
}

class TrackedRig : public ::testing::Test {
 protected:
  tracked_rig* rig = nullptr;
  static void SetUpTestSuite() { dInitODE2(0); }
  void SetUp() override {
    physics_world = dWorldCreate();
    rig = tracked_rig_create();
    ASSERT_NE(rig, nullptr);
  }
  void TearDown() override {
    tracked_rig_destroy(rig);
    dWorldDestroy(physics_world);
    physics_world = nullptr;
    current_terrain = nullptr;
  }
  static void expect_position(dBodyID body, double x, double y, double z) {
    const dReal* p = dBodyGetPosition(body);
    EXPECT_NEAR(p[0], x, 1e-9);
    EXPECT_NEAR(p[1], y, 1e-9);
    EXPECT_NEAR(p[2], z, 1e-9);
  }
};

TEST_F(TrackedRig, BodiesHingesAndMotorsStandWhereTheRigIsBuilt) {
  expect_position(rig->chassis, 0, 2, 0);
  expect_position(rig->wheels[0], -5, 1, -5);
  expect_position(rig->wheels[1], 5, 1, -5);
  expect_position(rig->wheels[2], -5, 1, -5.0 / 3.0);
  expect_position(rig->wheels[7], 5, 1, 5);
  dMass mass;
  dBodyGetMass(rig->chassis, &mass);
  EXPECT_NEAR(mass.mass, 7.8125, 1e-12);
  dBodyGetMass(rig->wheels[3], &mass);
  EXPECT_NEAR(mass.mass, 1.25, 1e-12);
  dVector3 anchor, axis;
  dJointGetHingeAnchor(rig->hinges[5], anchor);
  dJointGetHingeAxis(rig->hinges[5], axis);
  EXPECT_NEAR(anchor[0], 5, 1e-9);
  EXPECT_NEAR(anchor[2], 5.0 / 3.0, 1e-9);
  EXPECT_NEAR(axis[0], 1, 1e-9);
  EXPECT_EQ(dJointGetBody(rig->hinges[5], 1), rig->wheels[5]);

  tracked_rig_set_turn_offset(rig, 2);
  tracked_rig_set_wheel_speeds(rig, 10);
  EXPECT_EQ(dJointGetHingeParam(rig->hinges[4], dParamVel), 8);
  EXPECT_EQ(dJointGetHingeParam(rig->hinges[5], dParamVel), 12);
  EXPECT_EQ(dJointGetHingeParam(rig->hinges[5], dParamFMax), 10000);
  EXPECT_EQ(tracked_rig_chassis(rig), rig->chassis);

  tracked_rig_translate(rig, 10, 1, -3);
  expect_position(rig->wheels[7], 15, 2, 2);
  dBodySetAngularVel(rig->chassis, 1, 2, 3);
  tracked_rig_set_mode(rig, BLADE_SMOOTH);
  tracked_rig_reset(rig);
  expect_position(rig->chassis, 0, 2, 0);
  expect_position(rig->wheels[7], 5, 1, 5);
  EXPECT_EQ(dBodyGetAngularVel(rig->chassis)[2], 0);
  EXPECT_EQ(rig->turn_offset, 0.0f);
  EXPECT_EQ(rig->blade_tilt, 0.5f);
  EXPECT_EQ(rig->target_tilt, 0.5f);
  EXPECT_EQ(rig->mode, BLADE_DIG_AND_PUSH);
}

TEST_F(TrackedRig, BladeTiltFollowsTheTargetAsTheRigMoves) {
  const struct {
    float speed, tilt, target, rate, want;
  } cases[] = {
      {112, 0.2f, 0.5f, 0, 0.23125f},   // g = 112 / 128 * 0.5 / 7: half of it a tick
      {112, 0.49f, 0.5f, 0, 0.5f},      // never past the target
      {0, 0.7f, 0.5f, 0, 0.5f},         // above the target it drops to it
      {0, 0.2f, 0.5f, 64, 0.7f},        // the rate moves it half a unit a second
      {0, 0.9f, 1.0f, 256, 1.0f},       // within -1..1
      {112, 0.0f, -0.5f, 0, -0.03125f}, // a downward target turns the comparison
  };
  for (const auto& c : cases) {
    dBodySetLinearVel(rig->chassis, 0, 0, -c.speed);
    rig->blade_tilt = c.tilt;
    tracked_rig_set_target_tilt(rig, c.target);
    tracked_rig_set_tilt_rate(rig, c.rate);
    tracked_rig_update_throttle(rig);
    EXPECT_NEAR(rig->blade_tilt, c.want, 1e-6f) << c.speed << " " << c.tilt << " " << c.target << " " << c.rate;
  }
}

TEST_F(TrackedRig, MaterialSlidesDownhillUntilTheSlopeHoldsIt) {
  memory_terrain ground(3, 1.0f);  // flat, 17 x 17 vertices
  terrain_record* t = ground.t;
  auto h = [&](int x, int z) { return t->heights[z * t->grid_side + x]; };
  sculpt_box box = {};
  terrain_push_material(t, 2, 2, 1, 1, 0.3f, 0, &box);
  EXPECT_FLOAT_EQ(h(2, 2), 0.3f);
  terrain_push_material(t, 5, 9, 1, -1, 2.0f, 0, &box);  // too steep: half a cell a vertex, along +x
  EXPECT_FLOAT_EQ(h(5, 9), 0.5f);
  EXPECT_FLOAT_EQ(h(6, 9), 0.5f);
  EXPECT_FLOAT_EQ(h(7, 9), 0.5f);
  EXPECT_FLOAT_EQ(h(8, 9), 0.5f);
  EXPECT_FLOAT_EQ(h(9, 9), 0.0f);
  terrain_push_material(t, 12, 12, -1, 1, 0.25f, 1, &box);  // skipping the start: the lower neighbour takes it
  EXPECT_FLOAT_EQ(h(12, 12), 0.0f);
  EXPECT_FLOAT_EQ(h(11, 12) + h(12, 13), 0.25f);
  terrain_push_material(t, 16, 16, 1, 1, 3.0f, 1, &box);  // at the corner the slide stays in the grid
  EXPECT_FLOAT_EQ(h(16, 16), 3.0f);
  EXPECT_NEAR(height_sum(t), 0.3 + 2.0 + 0.25 + 3.0, 1e-5);
  EXPECT_EQ(box.any, 1);
  EXPECT_EQ(box.x0, 2);
  EXPECT_EQ(box.x1, 16);
  EXPECT_EQ(t->max_height, 3.0f);
  EXPECT_EQ(t->heights_changed, 1);

  t->frozen = 1;
  terrain_push_material(t, 2, 2, 1, 1, 1.0f, 0, nullptr);
  EXPECT_FLOAT_EQ(h(2, 2), 0.3f);
}

TEST_F(TrackedRig, BladeDigsPushesFillsAndSmooths) {
  memory_terrain ground(5, 1.0f, [](float x, float z) { return x == 32 && z == 16 ? 4.0f : 0.0f; });
  terrain_record* t = ground.t;
  current_terrain = t;
  tracked_rig_translate(rig, 32, 0, 32);  // blade across x = 26..38 near z = 25.5
  const double flat_sum = height_sum(t);

  rig->blade_tilt = -0.3f;  // pointing down: the blade's edge 2 below the ground
  tracked_rig_set_mode(rig, BLADE_DIG);
  int32_t counter = t->modification_counter;
  ASSERT_EQ(blade_sculpt(t, rig), 1);
  EXPECT_EQ(t->modification_counter, counter + 1);
  EXPECT_EQ(t->heights_changed, 1);
  EXPECT_LT(t->min_height, -1.5f);
  EXPECT_LT(t->heights[25 * t->grid_side + 32], -1.5f);  // under the blade
  EXPECT_EQ(t->heights[25 * t->grid_side + 45], 0.0f);   // beyond its end
  const double dug = flat_sum - height_sum(t);
  EXPECT_GT(dug, 10.0);

  // Digging and pushing moves the same ground aside: what leaves the cut lies beside it.
  memory_terrain pushed_ground(5, 1.0f, [](float x, float z) { return x == 32 && z == 16 ? 4.0f : 0.0f; });
  tracked_rig_set_mode(rig, BLADE_DIG_AND_PUSH);
  ASSERT_EQ(blade_sculpt(pushed_ground.t, rig), 1);
  EXPECT_NEAR(height_sum(pushed_ground.t), flat_sum, 1e-3);
  EXPECT_GT(pushed_ground.t->max_height, 0.4f);

  // Filling: a blade above the ground puts material under itself.
  memory_terrain fill_ground(5, 1.0f);
  rig->blade_tilt = 0.3f;
  tracked_rig_set_mode(rig, BLADE_FILL);
  ASSERT_EQ(blade_sculpt(fill_ground.t, rig), 1);
  EXPECT_GT(height_sum(fill_ground.t), 10.0);
  const float filled = fill_ground.t->heights[25 * fill_ground.t->grid_side + 32];
  EXPECT_GE(filled, 0.5f);  // half a cell held at least, never above the blade
  EXPECT_LE(filled, 2.1f);
  EXPECT_EQ(fill_ground.t->heights[25 * fill_ground.t->grid_side + 50], 0.0f);

  // Smoothing takes the mean of the 21 x 21 vertices around: the bump at (32, 16) is within reach.
  memory_terrain bump(5, 1.0f, [](float x, float z) { return x == 32 && z == 16 ? 441.0f : 0.0f; });
  tracked_rig_set_mode(rig, BLADE_SMOOTH);
  rig->blade_tilt = 0.0f;
  ASSERT_EQ(blade_sculpt(bump.t, rig), 1);
  // The vertex under the blade's centre had the bump in its window; later vertices see earlier results.
  EXPECT_GT(bump.t->heights[25 * bump.t->grid_side + 26], 0.0f);

  fill_ground.t->frozen = 1;
  tracked_rig_set_mode(rig, BLADE_FILL);
  EXPECT_EQ(blade_sculpt(fill_ground.t, rig), 0);
}

TEST_F(TrackedRig, SculptingStepPutsTheWheelsOnTheGround) {
  memory_terrain ground(5, 1.0f);
  current_terrain = ground.t;
  contact_group = dJointGroupCreate(0);
  bike_doors_install();  // the wheels meet the ground through the bike's sphere contact
  tracked_rig_translate(rig, 32, -0.25f, 32);  // wheels a quarter into flat ground
  rig->blade_tilt = 0.5f;                        // the blade well above it
  int32_t counter = ground.t->modification_counter;
  terrain_sculpt_by_body(rig);
  dWorldStep(physics_world, 1.0 / 128.0);
  dJointGroupEmpty(contact_group);
  for (dBodyID wheel : rig->wheels) EXPECT_GT(dBodyGetLinearVel(wheel)[1], 0.0) << "pushed up";
  EXPECT_EQ(ground.t->modification_counter, counter);  // nothing dug
  dJointGroupDestroy(contact_group);
  contact_group = nullptr;
}

// Two grounds A (tile 0) and B (tile 1) and every transition tile from B to A (tiles 2..15 for masks 1..14).
struct painted_ground {
  memory_terrain ground{3, 1.0f};
  painted_ground() {
    terrain_record* t = ground.t;
    t->tile_count = 16;
    t->tile_codes[0] = 0;
    t->tile_codes[1] = (1 << 16) | (1 << 8);
    for (int mask = 1; mask <= 14; ++mask) t->tile_codes[mask + 1] = (1 << 16) | mask;
    std::memset(t->tile_map, 1, size_t(8) * 8);
  }
  int tile(int x, int z) const { return ground.t->tile_map[z * 8 + x]; }
};

TEST(TilePaint, NeighboursTakeTheTransitionTowardThePaintedTile) {
  painted_ground g;
  tile_set(g.ground.t, 4, 4, 0);
  EXPECT_EQ(g.tile(4, 4), 0);
  // Each neighbour's corners that touch (4, 4) show ground A: the B-to-A tile of that mask.
  const struct {
    int x, z, mask;
  } neighbours[] = {{3, 3, 1}, {4, 3, 3}, {5, 3, 2}, {3, 4, 5}, {5, 4, 10}, {3, 5, 4}, {4, 5, 12}, {5, 5, 8}};
  for (const auto& n : neighbours) EXPECT_EQ(g.tile(n.x, n.z), n.mask + 1) << n.x << "," << n.z;
  EXPECT_EQ(g.tile(2, 2), 1);

  // Painting next to it widens the patch; (5, 4) shows A on its other side too.
  tile_set(g.ground.t, 6, 4, 0);
  EXPECT_EQ(g.tile(5, 4), 0);  // corners 8|4|2|1 all A: tile 0 itself is the first match
  // At the map's edge the neighbours outside are read clamped and never stored.
  tile_set(g.ground.t, 0, 0, 0);
  EXPECT_EQ(g.tile(0, 0), 0);
  EXPECT_EQ(g.tile(1, 1), 9);   // mask 8
  // A tile number the track does not have paints nothing.
  tile_set(g.ground.t, 7, 7, 40);
  EXPECT_EQ(g.tile(7, 7), 1);
}

}  // namespace
