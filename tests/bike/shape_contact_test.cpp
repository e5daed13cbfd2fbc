// Sphere and shape contacts: sphere pairs in their three modes, shapes against shapes, wheels and the terrain.
#include <cmath>
#include <cstdlib>

#include "physics/collision_shape.h"
#include "bike/shape_contact.h"
#include "bike_fixture.h"

namespace {

const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

class ShapeContactTest : public bike_test {
 protected:
  dBodyID a = nullptr, b = nullptr;
  void SetUp() override {
    bike_test::SetUp();
    a = dBodyCreate(physics_world);
    b = dBodyCreate(physics_world);
  }
  void TearDown() override {
    dJointGroupEmpty(contact_group);
    dBodyDestroy(a);
    dBodyDestroy(b);
    bike_test::TearDown();
  }
  static int contact_joints(dBodyID body) {
    int n = 0;
    for (int i = 0; body && i < dBodyGetNumJoints(body); ++i)
      if (dJointGetType(dBodyGetJoint(body, i)) == dJointTypeContact) ++n;
    return n;
  }
  static double force_length(dBodyID body) {
    const dReal* f = dBodyGetForce(body);
    return std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
  }
  // A private copy of a shape file written for the test.
  collision_shape* shape(const char* name, const char* text) {
    put(name, text);
    return shape_instance((std::string("@") + name).c_str());
  }
};

TEST_F(ShapeContactTest, SpherePairOverlapPointAndNormal) {
  shape_sphere sa = {{1, 2, 3}, 1, 0.3f, 4000, 100};
  shape_sphere sb = {{1, 2, 4.5f}, 1, 0.8f, 9000, 50};
  dBodySetLinearVel(a, 0, 5, 0);
  contact_record r = {};
  r.feedback.f1[0] = 7;
  EXPECT_EQ(sphere_sphere_contact(&sa, a, &sb, b, CONTACT_REPORT_ONLY, &r), 1);
  EXPECT_FLOAT_EQ(r.depth, 0.5f);
  EXPECT_FLOAT_EQ(r.point[2], 3.75f);  // the middle of the overlap
  EXPECT_FLOAT_EQ(r.normal[2], 1.0f);  // from A toward B
  EXPECT_FLOAT_EQ(r.velocity[1], 5.0f);
  EXPECT_EQ(r.feedback.f1[0], 0);
  EXPECT_EQ(contact_joints(a) + contact_joints(b), 0);  // report only: no joint, no force
  EXPECT_EQ(force_length(a) + force_length(b), 0);

  shape_sphere touching = {{1, 2, 5}, 1, 1, 1, 1};
  EXPECT_EQ(sphere_sphere_contact(&sa, a, &touching, b, CONTACT_JOINT, &r), 0);
  EXPECT_EQ(sphere_sphere_contact(&sa, nullptr, &sb, nullptr, CONTACT_JOINT, nullptr), 1);  // both static
  EXPECT_EQ(contact_joints(a) + contact_joints(b), 0);
}

TEST_F(ShapeContactTest, JointModeAttachesTheSecondSphereFirst) {
  shape_sphere sa = {{0, 0, 0}, 1, 0.3f, 4000, 100};
  shape_sphere sb = {{0, 1.5f, 0}, 1, 0.8f, 9000, 50};
  EXPECT_EQ(sphere_sphere_contact(&sa, a, &sb, b, CONTACT_JOINT, nullptr), 1);
  ASSERT_EQ(contact_joints(a), 1);
  dJointID j = dBodyGetJoint(a, 0);
  EXPECT_EQ(dJointGetBody(j, 0), b);
  EXPECT_EQ(dJointGetBody(j, 1), a);

  // The joint pushes B up off A: B resting on a static A settles where the weaker spring carries its weight.
  dJointGroupEmpty(contact_group);
  dMass m;
  dMassSetSphereTotal(&m, 0.5, 1);
  dBodySetMass(b, &m);
  dBodySetPosition(b, 0, 1.95, 0);
  for (int tick = 0; tick < 512; ++tick) {
    const dReal* p = dBodyGetPosition(b);
    sb.centre[0] = float(p[0]), sb.centre[1] = float(p[1]), sb.centre[2] = float(p[2]);
    sphere_sphere_contact(&sa, nullptr, &sb, b, CONTACT_JOINT, nullptr);
    world_step();
  }
  const double depth = 2 - dBodyGetPosition(b)[1];
  EXPECT_NEAR(depth * 4000, 0.5 * 32, 0.1);
}

TEST_F(ShapeContactTest, PenaltyForcesAreOppositeAndClamped) {
  shape_sphere sa = {{0, 0, 0}, 1, 0.3f, 4000, 100};
  shape_sphere sb = {{0, 1.9f, 0}, 1, 0.8f, 9000, 50};
  dBodySetLinearVel(a, 0, 2, 0);  // A closing on B at 2 ft/s
  EXPECT_EQ(sphere_sphere_contact(&sa, a, &sb, b, CONTACT_PENALTY, nullptr), 1);
  // The smaller spring and damper: 0.1 x 4000 + 2 x 50.
  EXPECT_NEAR(dBodyGetForce(b)[1], 500, 0.01);
  EXPECT_NEAR(dBodyGetForce(a)[1], -500, 0.01);
  EXPECT_EQ(contact_joints(a), 0);

  dBodySetForce(a, 0, 0, 0);
  dBodySetForce(b, 0, 0, 0);
  shape_sphere deep = {{0, 0.5f, 0}, 1, 1, 9000, 50};
  sphere_sphere_contact(&sa, a, &deep, b, CONTACT_PENALTY, nullptr);
  EXPECT_NEAR(force_length(a), 1000, 1e-6);
  EXPECT_NEAR(force_length(b), 1000, 1e-6);

  // A disabled body gets no force.
  dBodySetForce(a, 0, 0, 0);
  dBodySetForce(b, 0, 0, 0);
  dBodyDisable(b);
  sphere_sphere_contact(&sa, a, &deep, b, CONTACT_PENALTY, nullptr);
  EXPECT_EQ(force_length(b), 0);
  EXPECT_NEAR(force_length(a), 1000, 1e-6);
  dBodyEnable(b);
  dBodySetForce(a, 0, 0, 0);
}

TEST_F(ShapeContactTest, CoincidentCentresPushStraightUp) {
  shape_sphere sa = {{4, 4, 4}, 1, 1, 1000, 10};
  contact_record r = {};
  EXPECT_EQ(sphere_sphere_contact(&sa, a, &sa, b, CONTACT_PENALTY, &r), 1);
  EXPECT_EQ(r.normal[1], 1.0f);
  EXPECT_FLOAT_EQ(r.depth, 2.0f);
  EXPECT_TRUE(std::isfinite(dBodyGetForce(b)[1]));
  dBodySetForce(a, 0, 0, 0);
  dBodySetForce(b, 0, 0, 0);
}

TEST_F(ShapeContactTest, ShapesMoveToTheWorldOnlyWhenTheirBoundsMeet) {
  collision_shape* sa = shape("pair_a.shp", "2  0 0 1 0.5 1 1000 10   0 0 -1 0.5 1 1000 10");
  collision_shape* sb = shape("pair_b.shp", "1  0 0 0 0.6 1 1000 10");
  ASSERT_NE(sa, nullptr);
  ASSERT_NE(sb, nullptr);
  const float far_a[3] = {0, 0, 0}, far_b[3] = {0, 0, 2.61f};  // bounds 1.5 + 0.6 < 2.61
  EXPECT_EQ(shape_shape_contact(sa, a, far_a, identity, sb, b, far_b, identity, CONTACT_REPORT_ONLY), 0);
  EXPECT_EQ(sa->spheres[0].centre[2], 1.0f);  // still the local centres
  EXPECT_EQ(sb->spheres[0].centre[2], 0.0f);

  // A turned a quarter about y puts its spheres on the x axis; B touches the one at x = 11.
  const float turn[9] = {0, 0, 1, 0, 1, 0, -1, 0, 0};  // rows: z -> x, x -> -z
  const float at_a[3] = {10, 0, 0}, at_b[3] = {11, 0, 0.5f};
  EXPECT_EQ(shape_shape_contact(sa, a, at_a, turn, sb, b, at_b, identity, CONTACT_REPORT_ONLY), 1);
  EXPECT_FLOAT_EQ(sa->spheres[0].centre[0], 11);
  EXPECT_FLOAT_EQ(sa->spheres[1].centre[0], 9);
  EXPECT_FLOAT_EQ(sb->spheres[0].centre[2], 0.5f);
  EXPECT_FLOAT_EQ(sa->source->spheres[0].centre[2], 1.0f);  // the cached local centres stay

  // A cached shape (no source to read local centres from) touches nothing and is left as it is.
  collision_shape* cached = shape_load("@pair_b.shp");
  EXPECT_EQ(shape_shape_contact(sa, a, at_a, turn, cached, b, at_b, identity, CONTACT_REPORT_ONLY), 0);
  EXPECT_EQ(cached->spheres[0].centre[2], 0.0f);
  std::free(sa);
  std::free(sb);
}

TEST_F(ShapeContactTest, ShapePairsGiveTheForcesOfEverySpherePair) {
  // Two chains of spheres crossing in every attitude, near the origin and far out, under turns that keep lengths and
  // under one that stretches: the pair test gives the forces and torques of every sphere pair tested in turn.
  collision_shape* sa = shape("chain_a.shp",
                              "6  0 0 -1.5 0.3 1 1000 10   0 0 -0.9 0.25 1 1000 10   0 0.2 -0.3 0.35 1 1000 10"
                              "   0 0 0.3 0.3 1 1000 10   0 -0.1 0.9 0.2 1 1000 10   0 0 1.5 0.3 1 1000 10");
  collision_shape* sb = shape("chain_b.shp",
                              "5  -1 0 0 0.3 1 1000 10   -0.5 0 0 0.3 1 1000 10   0 0 0 0.4 1 1000 10"
                              "   0.5 0.1 0 0.3 1 1000 10   1 0 0 0.2 1 1000 10");
  ASSERT_NE(sa, nullptr);
  ASSERT_NE(sb, nullptr);
  uint32_t seed = 777;
  auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return float(seed >> 8) / float(1 << 24);
  };
  auto turn = [&](float r[9], bool stretch) {
    dMatrix3 m;
    dRFromAxisAndAngle(m, next() - 0.5f, next() - 0.5f, next() - 0.5f, 6.3 * next());
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) r[3 * i + j] = float(m[4 * i + j]) * (stretch && j == 2 ? 1.6f : 1.0f);
  };
  int touching = 0;
  for (int trial = 0; trial < 3000; ++trial) {
    const float origin = trial % 2 ? 1500.0f : 3.0f;
    float ra[9], rb[9];
    turn(ra, trial % 5 == 4);
    turn(rb, false);
    const float pa[3] = {origin, origin / 4, origin};
    const float pb[3] = {origin + 3.6f * (next() - 0.5f), origin / 4 + 3.6f * (next() - 0.5f),
                         origin + 3.6f * (next() - 0.5f)};
    dBodySetForce(a, 0, 0, 0), dBodySetForce(b, 0, 0, 0), dBodySetTorque(a, 0, 0, 0), dBodySetTorque(b, 0, 0, 0);
    const int got = shape_shape_contact(sa, a, pa, ra, sb, b, pb, rb, CONTACT_PENALTY);
    dVector3 forces[4];
    for (int k = 0; k < 3; ++k)
      forces[0][k] = dBodyGetForce(a)[k], forces[1][k] = dBodyGetForce(b)[k], forces[2][k] = dBodyGetTorque(a)[k],
      forces[3][k] = dBodyGetTorque(b)[k];
    dBodySetForce(a, 0, 0, 0), dBodySetForce(b, 0, 0, 0), dBodySetTorque(a, 0, 0, 0), dBodySetTorque(b, 0, 0, 0);
    int want = 0;
    const float reach = sa->bounding_radius + sb->bounding_radius;
    const float dx = pa[0] - pb[0], dy = pa[1] - pb[1], dz = pa[2] - pb[2];
    if (dx * dx + dy * dy + dz * dz < reach * reach)
      for (int32_t i = 0; i < sa->sphere_count; ++i)
        for (int32_t j = 0; j < sb->sphere_count; ++j)
          want |= sphere_sphere_contact(&sa->spheres[i], a, &sb->spheres[j], b, CONTACT_PENALTY, nullptr);
    ASSERT_EQ(got, want) << trial;
    touching += got;
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(forces[0][k], dBodyGetForce(a)[k]) << trial;
      EXPECT_EQ(forces[1][k], dBodyGetForce(b)[k]) << trial;
      EXPECT_EQ(forces[2][k], dBodyGetTorque(a)[k]) << trial;
      EXPECT_EQ(forces[3][k], dBodyGetTorque(b)[k]) << trial;
    }
  }
  EXPECT_GT(touching, 300);
  EXPECT_LT(touching, 2700);
  dBodySetForce(a, 0, 0, 0), dBodySetForce(b, 0, 0, 0), dBodySetTorque(a, 0, 0, 0), dBodySetTorque(b, 0, 0, 0);
  std::free(sa);
  std::free(sb);
}

TEST_F(ShapeContactTest, ShapeAgainstAWheel) {
  bike_ptr bike = make_bike();
  wheel_record* wheel = &bike->front_wheel;
  dBodySetPosition(wheel->body, 50, 5, 50);
  collision_shape* s = shape("pad.shp", "2  0 0 0 0.5 0.4 9000 90   0 0 0.3 0.5 2 9000 90");
  ASSERT_NE(s, nullptr);
  // Touching the top of the tyre: the ring point nearest is (50, 5 + R, 50).
  const float above[3] = {50, 5 + wheel->wheel_radius + wheel->tube_radius + 0.4f, 50};
  wheel->contact.depth = 0;
  EXPECT_EQ(shape_wheel_contact(s, bike->swingarm_body, above, identity, wheel, CONTACT_REPORT_ONLY), 1);
  EXPECT_NEAR(wheel->contact.depth, 0.1f, 1e-5);  // the deeper of the two (the one right above the ring)
  EXPECT_NEAR(wheel->contact.normal[1], 1.0f, 1e-5);  // from the wheel toward the shape
  EXPECT_NEAR(wheel->contact.point[1], 5 + wheel->wheel_radius + wheel->tube_radius - 0.05f, 1e-4);

  // A wheel that found ground keeps its ground contact.
  wheel->contact.depth = 0.2f;
  wheel->contact.normal[1] = -1;
  EXPECT_EQ(shape_wheel_contact(s, bike->swingarm_body, above, identity, wheel, CONTACT_REPORT_ONLY), 1);
  EXPECT_EQ(wheel->contact.depth, 0.2f);
  EXPECT_EQ(wheel->contact.normal[1], -1);

  // Out of reach: nothing, and the spheres are not moved.
  const float beyond[3] = {50, 5 + 3.5f, 50};
  EXPECT_EQ(shape_wheel_contact(s, bike->swingarm_body, beyond, identity, wheel, CONTACT_JOINT), 0);
  EXPECT_FLOAT_EQ(s->spheres[0].centre[1], above[1]);
  EXPECT_EQ(contact_joints(wheel->body), 0);
  std::free(s);
}

TEST_F(ShapeContactTest, AWheelMeetsAShapeAsAStiffSphereOfItsTube) {
  // Penalty mode shows the smaller of the two springs; joint mode makes one joint for the touching sphere.
  bike_ptr bike = make_bike();
  wheel_record* wheel = &bike->rear_wheel;
  dBodySetPosition(wheel->body, 20, 5, 20);
  collision_shape* s = shape("soft.shp", "1  0 0 0 0.5 2 100 1");
  const float at[3] = {20, 5 + wheel->wheel_radius + wheel->tube_radius + 0.4f, 20};  // 0.1 deep
  dBodySetForce(wheel->body, 0, 0, 0);
  EXPECT_EQ(shape_wheel_contact(s, nullptr, at, identity, wheel, CONTACT_PENALTY), 1);
  EXPECT_NEAR(dBodyGetForce(wheel->body)[1], -0.1 * 100, 1e-3);  // the shape's spring, the smaller
  dBodySetForce(wheel->body, 0, 0, 0);
  EXPECT_EQ(shape_wheel_contact(s, nullptr, at, identity, wheel, CONTACT_JOINT), 1);
  EXPECT_EQ(contact_joints(wheel->body), 1);
  std::free(s);
}

TEST_F(ShapeContactTest, ShapeAgainstTheTerrain) {
  terrain_ptr ground = make_terrain();
  collision_shape* s = shape("feet.shp", "3  -1 0 0 0.5 0.7 1 1   1 0 0 0.5 0.7 1 1   0 3 0 0.5 0.7 1 1");
  const float at[3] = {60, 0.3f, 60};
  EXPECT_EQ(shape_terrain_contact(s, a, at, identity, ground.get()), 1);
  EXPECT_EQ(contact_joints(a), 2);  // the two low spheres; the high one is clear
  dJointID j = dBodyGetJoint(a, 0);
  EXPECT_EQ(dJointGetBody(j, 0), a);
  EXPECT_EQ(dJointGetBody(j, 1), nullptr);
  dJointGroupEmpty(contact_group);
  EXPECT_EQ(shape_terrain_contact(s, nullptr, at, identity, ground.get()), 1);  // reported without a body
  EXPECT_EQ(contact_joints(a), 0);
  const float high[3] = {60, 0.6f, 60};
  EXPECT_EQ(shape_terrain_contact(s, a, high, identity, ground.get()), 0);

  contact_result probe = sphere_terrain_probe(ground.get(), {30.2f, 0.3f, 40.7f}, 0.5f);
  EXPECT_NEAR(probe.depth, 0.2f, 1e-6);
  EXPECT_NEAR(probe.point.y, -0.2f, 1e-6);
  EXPECT_EQ(probe.normal.y, 1.0f);
  EXPECT_EQ(sphere_terrain_probe(ground.get(), {NAN, 0.3f, 40}, 0.5f).depth, 0);
  EXPECT_EQ(sphere_terrain_probe(nullptr, {30, 0.3f, 40}, 0.5f).depth, 0);
  std::free(s);
}

TEST_F(ShapeContactTest, BladeFrictionDiffersAlongAndAcross) {
  // A sphere body pushed along x over the ground with friction 0.1 along x and 1 across it slides along x.
  terrain_ptr ground = make_terrain();
  dMass m;
  dMassSetSphereTotal(&m, 1, 100);  // it does not roll
  dBodySetMass(a, &m);
  for (int tick = 0; tick < 256; ++tick) {
    const dReal* p = dBodyGetPosition(a);
    if (tick == 0) dBodySetPosition(a, 80, 0.45, 80);
    dBodyAddForce(a, 10, 0, 10);
    bike_sphere_terrain_contact_aniso(ground.get(), {float(p[0]), float(p[1]), float(p[2])}, 0.5f, 1, 0.1f, {1, 0, 0}, a);
    world_step();
  }
  const dReal* v = dBodyGetLinearVel(a);
  EXPECT_GT(v[0], 1);                // 10 against 0.1 x 32
  EXPECT_NEAR(v[2], 0, 0.05);        // 10 held by 1 x 32
  EXPECT_EQ(sphere_terrain_contact(ground.get(), {80, 5, 80}, 0.5f, 1, a), 0);
  EXPECT_EQ(sphere_terrain_contact(ground.get(), {80, 0.2f, 80}, 0.5f, 1, nullptr), 1);
}

}  // namespace

namespace {

struct raw_sphere {
  vec3 centre;
  float radius;
};

contact_result raw_sphere_test(const void* c, const vec3 tri[3]) {
  const raw_sphere* s = static_cast<const raw_sphere*>(c);
  return sphere_triangle_contact(s->centre, s->radius, tri);
}

TEST(SphereTerrain, LeavingOutUnreachableTrianglesChangesNoContact) {
  terrain_ptr bumps = make_terrain([](int x, int z) { return 0.6f * std::sin(x * 2.1f) * std::cos(z * 1.3f); });
  const height_grid grid{bumps->heights, bumps->grid_side, bumps->cell_size};
  uint32_t seed = 777;
  auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return float(seed >> 8) / float(1 << 24);
  };
  int touching = 0;
  for (int i = 0; i < 3000; ++i) {
    const raw_sphere s{{30 + 10 * next(), -1.5f + 3 * next(), 30 + 10 * next()}, 0.1f + next()};
    contact_result full =
        terrain_footprint_contact(grid, s.centre.x, s.centre.z, s.radius, CONTACT_SCAN_DEEPEST, raw_sphere_test, &s);
    contact_result fast = sphere_terrain_probe(bumps.get(), s.centre, s.radius);
    ASSERT_EQ(full.depth > 0, fast.depth > 0) << i;
    if (!(full.depth > 0)) continue;
    ++touching;
    EXPECT_EQ(full.depth, fast.depth) << i;
    EXPECT_EQ(full.point.y, fast.point.y) << i;
    EXPECT_EQ(full.normal.x, fast.normal.x) << i;
  }
  EXPECT_GT(touching, 1000);
}

}  // namespace
