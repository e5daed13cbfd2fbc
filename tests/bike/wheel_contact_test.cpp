// Wheel against terrain: the friction curve, the contact's spring and damper, tiles, the joint, rolling resistance.
#include <cmath>
#include <functional>

#include "bike/wheel_contact.h"
#include "bike_fixture.h"

namespace {

struct friction_case {
  float slip;
  float coefficient;
};

class FrictionCurveTest : public ::testing::TestWithParam<friction_case> {};

TEST_P(FrictionCurveTest, LinearInTheSquareOfTheSlip) {
  terrain_ptr t = make_terrain();
  t->friction_coefficient[1][0] = 1.0f, t->friction_slip[1][0] = 2;
  t->friction_coefficient[1][1] = 0.5f, t->friction_slip[1][1] = 4;
  const friction_case& c = GetParam();
  EXPECT_NEAR(tile_friction(t.get(), 1, c.slip * c.slip), c.coefficient, 1e-5) << c.slip;
}

INSTANTIATE_TEST_SUITE_P(slips, FrictionCurveTest,
                         ::testing::Values(friction_case{0, 1.0f}, friction_case{1, 1.0f}, friction_case{2, 1.0f},
                                           friction_case{3, 1.0f - 0.5f * 5 / 12}, friction_case{4, 0.5f},
                                           friction_case{5, 0.5f}));

TEST(WheelContactCurves, DefaultFrictionAndFullCurve) {
  terrain_ptr t = make_terrain();
  for (float s : {0.0f, 0.5f, 3.0f, 100.0f}) EXPECT_EQ(tile_friction(t.get(), 0, s * s), 1.0f);
  // Eight points and no end marker: beyond the last point its coefficient holds.
  for (int k = 0; k < 8; ++k) t->friction_coefficient[2][k] = 1.0f - 0.1f * k, t->friction_slip[2][k] = float(k + 1);
  EXPECT_FLOAT_EQ(tile_friction(t.get(), 2, 81), 0.3f);
  EXPECT_FLOAT_EQ(tile_friction(t.get(), 2, 64), 0.3f);
}

struct softness_case {
  float depth;  // in tube radii
  float spring, damper;
};

class SoftnessTest : public ::testing::TestWithParam<softness_case> {};

TEST_P(SoftnessTest, StiffensWithTheLoad) {
  const float tube = 1.0f / 3;
  const softness_case& c = GetParam();
  contact_softness s = wheel_contact_softness(c.depth * tube, tube);
  EXPECT_NEAR(s.spring, c.spring, 0.01);
  EXPECT_NEAR(s.damper, c.damper, 0.001);
}

INSTANTIATE_TEST_SUITE_P(loads, SoftnessTest,
                         ::testing::Values(softness_case{0.000001f, 1000, 200}, softness_case{0.5f, 4000, 487.5f},
                                           softness_case{1, 25000, 2500}, softness_case{3, 25000, 2500}));

TEST(WheelContactCurves, RollingResistanceBySpeedAndLoad) {
  terrain_ptr t = make_terrain();
  t->roll_resist[3][0][0] = 5, t->roll_resist[3][0][1] = 15, t->roll_resist_speed[3][0] = 1;
  EXPECT_FLOAT_EQ(tile_roll_resist(t.get(), 3, 0.5f, 0.5f), 10);
  EXPECT_FLOAT_EQ(tile_roll_resist(t.get(), 3, 2, 0.5f), 10);
  EXPECT_FLOAT_EQ(tile_roll_resist(t.get(), 3, 2, 0), 5);
  t->roll_resist[3][1][0] = 9, t->roll_resist[3][1][1] = 19, t->roll_resist_speed[3][1] = 3;
  EXPECT_FLOAT_EQ(tile_roll_resist(t.get(), 3, 2, 1), 17);  // halfway in speed between 15 and 19
}

TEST(WheelContactCurves, TileUnderAPoint) {
  terrain_ptr t = make_terrain();
  const int64_t n = 128;
  t->tile_map[0] = 1;
  t->tile_map[5 * n + 3] = 2;  // row 5 (z 10..12), column 3 (x 6..8)
  t->tile_map[n * n - 1] = 3;
  struct {
    float x, z;
    int32_t tile;
  } cases[] = {{-40, -3, 1}, {0.5f, 0.5f, 1}, {7, 11, 2}, {6, 10, 2}, {5.99f, 11, 0}, {1e9f, 1e9f, 3}, {255.9f, 255.9f, 3},
               {NAN, 11, 0}};
  for (const auto& c : cases) EXPECT_EQ(terrain_tile_at(t.get(), c.x, c.z), c.tile) << c.x << " " << c.z;
}

class WheelContactTest : public bike_test {
 protected:
  terrain_ptr ground = make_terrain();
  bike_ptr bike;
  wheel_record* wheel = nullptr;

  void SetUp() override {
    bike_test::SetUp();
    bike = make_bike();
    wheel = &bike->front_wheel;
  }
  // Puts the wheel centre at (x, y, z) with its axle along x.
  void place(float x, float y, float z) { dBodySetPosition(wheel->body, x, y, z); }
  int contact_joints() const {
    int n = 0;
    for (int i = 0; i < dBodyGetNumJoints(wheel->body); ++i)
      if (dJointGetType(dBodyGetJoint(wheel->body, i)) == dJointTypeContact) ++n;
    return n;
  }
  dJointID contact_joint() const {
    for (int i = 0; i < dBodyGetNumJoints(wheel->body); ++i)
      if (dJointGetType(dBodyGetJoint(wheel->body, i)) == dJointTypeContact) return dBodyGetJoint(wheel->body, i);
    return nullptr;
  }
};

TEST_F(WheelContactTest, RestingWheelGetsOneSoftContact) {
  const float r = wheel->tube_radius, big = wheel->wheel_radius;
  place(100.3f, big + r / 2, 60.7f);  // pressed in by half the tube
  ASSERT_EQ(wheel_contact(ground.get(), wheel, 0.75f), 1);
  const contact_record& c = wheel->contact;
  EXPECT_NEAR(c.depth, r / 2, 1e-5);
  EXPECT_NEAR(c.point[0], 100.3f, 1e-4);
  EXPECT_NEAR(c.point[1], -r / 2, 1e-5);
  EXPECT_NEAR(c.point[2], 60.7f, 1e-4);
  EXPECT_FLOAT_EQ(c.normal[1], 1.0f);
  EXPECT_EQ(c.velocity[0], 0.0f);
  EXPECT_EQ(contact_joints(), 1);
  dJointID j = contact_joint();
  EXPECT_EQ(dJointGetBody(j, 0), wheel->body);
  EXPECT_EQ(dJointGetBody(j, 1), nullptr);
  EXPECT_EQ(dJointGetFeedback(j), &wheel->contact.feedback);

  // Lifted clear: no contact, no joint, the depth cleared and the rest kept.
  dJointGroupEmpty(contact_group);
  place(100.3f, big + r + 0.01f, 60.7f);
  EXPECT_EQ(wheel_contact(ground.get(), wheel, 1), 0);
  EXPECT_EQ(c.depth, 0.0f);
  EXPECT_NEAR(c.point[0], 100.3f, 1e-4);
  EXPECT_EQ(contact_joints(), 0);
}

TEST_F(WheelContactTest, TheJointCarriesTheWheelWithTheTileGrip) {
  // The wheel alone, the rest of the bike held still; a mass that cannot spin, so a push makes it slide.
  ground->friction_coefficient[0][0] = 0.8f;
  for (int32_t i = 0; i < BIKE_BODY_COUNT; ++i)
    if (bike_body(bike.get(), i) != wheel->body) dBodyDisable(bike_body(bike.get(), i));
  dJointAttach(bike->front_axle, nullptr, nullptr);
  dMass m;
  dMassSetSphereTotal(&m, body_mass(wheel->body), 100);
  dBodySetMass(wheel->body, &m);
  place(100, wheel->wheel_radius + wheel->tube_radius - 0.01f, 100);
  for (int tick = 0; tick < 384; ++tick) {
    wheel_contact(ground.get(), wheel, 1);
    world_step();
  }
  // At rest a soft contact pushes with spring rate times depth, and that carries the weight.
  const double weight = m.mass * 32;
  EXPECT_NEAR(wheel->contact.feedback.f1[1], weight, weight * 0.005);
  contact_softness s = wheel_contact_softness(wheel->contact.depth, wheel->tube_radius);
  EXPECT_NEAR(s.spring * wheel->contact.depth, weight, weight * 0.02);

  // Pushed along the ground diagonally by more than the grip holds, it slides against 0.8 of its load, along
  // its slip (friction directions lined up with the slip, not with the world axes).
  for (int tick = 0; tick < 32; ++tick) {
    dBodyAddForce(wheel->body, weight * 1.5, 0, weight * 1.5);
    wheel_contact(ground.get(), wheel, 0.5f);
    world_step();
  }
  const dReal* f = wheel->contact.feedback.f1;
  const double along = std::sqrt(f[0] * f[0] + f[2] * f[2]);
  EXPECT_NEAR(along, 0.4 * f[1], 0.01 * weight);
  EXPECT_NEAR(f[0], f[2], 0.01 * weight);
  EXPECT_LT(f[0], 0);
}

TEST_F(WheelContactTest, RollingResistanceOpposesTheMotionAlongTheGround) {
  ground->roll_resist[0][0][0] = 5, ground->roll_resist[0][0][1] = 15;
  place(80, wheel->wheel_radius + wheel->tube_radius / 2, 80);
  struct {
    float speed, force;
  } cases[] = {{0.5f, 5}, {2, 10}};
  for (const auto& c : cases) {
    dBodySetForce(wheel->body, 0, 0, 0);
    dBodySetLinearVel(wheel->body, c.speed, 3, 0);  // the part along the normal does not count
    wheel_contact(ground.get(), wheel, 1);
    const dReal* f = dBodyGetForce(wheel->body);
    EXPECT_NEAR(f[0], -c.force, 1e-4) << c.speed;
    EXPECT_NEAR(f[1], 0, 1e-6);
    EXPECT_NEAR(f[2], 0, 1e-6);
    dJointGroupEmpty(contact_group);
  }
  dBodySetForce(wheel->body, 0, 0, 0);
}

TEST_F(WheelContactTest, ProbeTakesTheFirstFromTheMiddleAndAddsNothing) {
  // A steep rise under the front of the tyre reaches deeper than the flat ground under its middle.
  terrain_ptr ridged = make_terrain([](int, int z) { return z == 102 ? 3.0f : 0.0f; });
  place(100.5f, wheel->wheel_radius + wheel->tube_radius - 0.05f, 100.5f);
  contact_result deepest = wheel_terrain_contact_point(ridged.get(), wheel);
  contact_result probe = wheel_terrain_probe(ridged.get(), wheel);
  ASSERT_GT(deepest.depth, 0);
  ASSERT_GT(probe.depth, 0);
  EXPECT_GT(deepest.depth, probe.depth);
  EXPECT_NEAR(probe.depth, 0.05f, 1e-4);
  EXPECT_EQ(contact_joints(), 0);
  EXPECT_EQ(wheel->contact.depth, 0.0f);
}

TEST_F(WheelContactTest, RunawayPositionsGiveNoContact) {
  for (float bad : {NAN, INFINITY, -INFINITY, 3e38f}) {
    place(bad, 0, 10);
    EXPECT_EQ(wheel_contact(ground.get(), wheel, 1), 0) << bad;
    place(10, bad, 10);
    EXPECT_EQ(wheel_contact(ground.get(), wheel, 1), 0) << bad;
  }
  EXPECT_EQ(contact_joints(), 0);
  // Beyond the terrain the border continues: a wheel outside the grid still stands on it.
  place(-30, wheel->wheel_radius, 300);
  EXPECT_EQ(wheel_contact(ground.get(), wheel, 1), 1);
}

}  // namespace

namespace {

struct raw_torus {
  vec3 w, a;
  float r_wheel, r_tube;
};

contact_result raw_contact(const void* c, const vec3 tri[3]) {
  const raw_torus* t = static_cast<const raw_torus*>(c);
  return torus_triangle_contact(t->w, t->a, t->r_wheel, t->r_tube, tri);
}

contact_result raw_probe(const void* c, const vec3 tri[3]) {
  const raw_torus* t = static_cast<const raw_torus*>(c);
  return torus_triangle_probe(t->w, t->a, t->r_wheel, t->r_tube, tri);
}

TEST_F(WheelContactTest, LeavingOutUnreachableTrianglesChangesNoContact) {
  // Smooth bumps, rough ground, flat ground and faces steeper than the tyre is wide (also with wheels sunk below
  // them by more than their radius), wheels in every attitude from deep in the ground to clear of it (on the flat,
  // mostly just touching, where the deepest contact so far spares the most full tests), near the origin and far out
  // where single precision is coarse: the contact found is the one the full test of every triangle under the
  // footprint finds.
  struct ground_case {
    const char* name;
    std::function<float(int, int)> height;
    float low, span;  // wheel centre heights low .. low + span, in wheel radii over the tyre's rest height
  };
  const ground_case grounds[] = {
      {"bumps", [](int x, int z) { return 0.4f * std::sin(x * 1.7f) * std::cos(z * 0.9f); }, -1.5f, 2.5f},
      {"rough",
       [](int x, int z) {
         const uint32_t h = (uint32_t(x) * 73856093u) ^ (uint32_t(z) * 19349663u);
         return 0.3f * float(h % 1000) / 1000.0f;
       },
       -1.0f, 1.5f},
      {"flat", nullptr, -0.2f, 0.2f},
      {"steep", [](int x, int z) { return 0.9f * float((7 * x + 3 * z) % 5); }, 0.0f, 3.0f},
      {"sunk steep", [](int x, int z) { return 0.9f * float((7 * x + 3 * z) % 5); }, -3.5f, 3.0f},
      // Gentle folds between neighbouring faces, tyres pressed in a little: the neighbours of the deepest face come
      // close to the ring without beating it.
      {"creases", [](int x, int z) { return 0.03f * float((x + 2 * z) % 3) + 0.01f * float((x * z) % 2); }, -0.15f,
       0.15f},
  };
  uint32_t seed = 12345;
  auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return float(seed >> 8) / float(1 << 24);
  };
  for (const ground_case& g : grounds) {
    terrain_ptr ground_of_case = make_terrain(g.height);
    const height_grid grid{ground_of_case->heights, ground_of_case->grid_side, ground_of_case->cell_size};
    const float rest = wheel->wheel_radius + wheel->tube_radius;
    int touching = 0;
    for (int i = 0; i < 2000; ++i) {
      const float origin = i % 3 == 2 ? 3000.0f : i % 3 ? 890.0f : 40.0f;
      const float x = origin + 20 * next(), z = origin + 20 * next();
      const float y = rest * (1 + g.low + g.span * next());
      dMatrix3 r;
      if (g.height)
        dRFromAxisAndAngle(r, next() - 0.5f, next() - 0.5f, next() - 0.5f, 6.3 * next());
      else  // upright or leaning, heading anywhere
        dRFromEulerAngles(r, 0.8 * (next() - 0.5f), 6.3 * next(), 0);
      dBodySetRotation(wheel->body, r);
      place(x, y, z);
      dVector3 axle;
      dBodyVectorToWorld(wheel->body, 1, 0, 0, axle);
      const raw_torus raw{{x, y, z}, {float(axle[0]), float(axle[1]), float(axle[2])}, wheel->wheel_radius,
                          wheel->tube_radius};
      const float extent = raw.r_wheel + raw.r_tube;
      for (bool probe : {false, true}) {
        contact_result full = terrain_footprint_contact(grid, x, z, extent, probe ? CONTACT_SCAN_CENTRE_OUT : CONTACT_SCAN_DEEPEST,
                                                        probe ? raw_probe : raw_contact, &raw);
        contact_result fast = probe ? wheel_terrain_probe(ground_of_case.get(), wheel)
                                    : wheel_terrain_contact_point(ground_of_case.get(), wheel);
        ASSERT_EQ(full.depth > 0, fast.depth > 0) << g.name << " " << i;
        if (!(full.depth > 0)) continue;
        touching += !probe;
        EXPECT_EQ(full.depth, fast.depth) << g.name << " " << i;
        for (auto part : {&vec3::x, &vec3::y, &vec3::z}) {
          EXPECT_EQ(full.point.*part, fast.point.*part) << g.name << " " << i;
          EXPECT_EQ(full.normal.*part, fast.normal.*part) << g.name << " " << i;
        }
      }
    }
    EXPECT_GT(touching, 500) << g.name;
  }
}

}  // namespace
