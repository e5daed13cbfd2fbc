// The world stepped on a worker pool gives the same world as stepped on one thread, to the last bit.
#include <gtest/gtest.h>
#include <ode/ode.h>

#include <cstring>
#include <vector>

#include "physics/physics_threads.h"
#include "platform/quav_workers.h"
#include "support/test_physics_world.h"

namespace {

// Thirty pendulums swinging against their stops, each an island of its own, and a hanging chain of ten bodies that
// is one island; every body's position and orientation after 200 steps.
std::vector<dReal> swing(quav_workers* pool, int32_t threads, int32_t limit) {
  test_physics_world();  // the library started
  dWorldID world = dWorldCreate();
  dWorldSetGravity(world, 0, -32, 0);
  physics_threads* t = pool ? physics_threads_start(pool, threads) : nullptr;
  if (pool) {
    EXPECT_NE(t, nullptr);
    physics_threads_limit(t, limit);
    physics_threads_attach(world, t);
  }
  std::vector<dBodyID> bodies;
  dMass m;
  dMassSetBox(&m, 1, 0.5, 0.5, 2);
  for (int i = 0; i < 30; ++i) {
    dBodyID b = dBodyCreate(world);
    dBodySetMass(b, &m);
    dBodySetPosition(b, 3.0 * i, 10, 1);
    dBodySetAngularVel(b, 0.3 * i, 0.1, 2.0 - 0.1 * i);
    dJointID h = dJointCreateHinge(world, nullptr);
    dJointAttach(h, b, nullptr);
    dJointSetHingeAnchor(h, 3.0 * i, 10, 0);
    dJointSetHingeAxis(h, 1, 0, 0.1 * (i % 3));
    dJointSetHingeParam(h, dParamLoStop, -0.4);
    dJointSetHingeParam(h, dParamHiStop, 0.5);
    bodies.push_back(b);
  }
  dBodyID last = nullptr;
  for (int i = 0; i < 10; ++i) {
    dBodyID b = dBodyCreate(world);
    dBodySetMass(b, &m);
    dBodySetPosition(b, -5 + 0.3 * i, 20 - 2.0 * i, 0);
    dJointID j = dJointCreateBall(world, nullptr);
    dJointAttach(j, b, last);
    dJointSetBallAnchor(j, -5 + 0.3 * i, 21 - 2.0 * i, 0);
    bodies.push_back(last = b);
  }
  for (int step = 0; step < 200; ++step) dWorldStep(world, 1.0 / 128);
  std::vector<dReal> state;
  for (dBodyID b : bodies) {
    const dReal* p = dBodyGetPosition(b);
    const dReal* q = dBodyGetQuaternion(b);
    state.insert(state.end(), p, p + 3);
    state.insert(state.end(), q, q + 4);
  }
  physics_threads_attach(world, nullptr);
  physics_threads_stop(t);
  dWorldDestroy(world);
  return state;
}

TEST(PhysicsThreads, WorldOnThePoolStepsAsOnOneThread) {
  const std::vector<dReal> alone = swing(nullptr, 0, 0);
  ASSERT_EQ(alone.size(), 40u * 7u);
  EXPECT_NE(alone[1], 10.0);  // the pendulums did swing
  struct run {
    int32_t workers, threads, limit;  // limit 1: the calling thread alone, through the library's threaded calls
  };
  for (const run r : {run{3, 4, 4}, run{8, 9, 9}, run{8, 9, 2}, run{8, 9, 1}, run{2, 3, 3}}) {
    quav_workers* pool = quav_workers_start(r.workers);
    ASSERT_NE(pool, nullptr);
    for (int again = 0; again < 3; ++again) {
      const std::vector<dReal> shared = swing(pool, r.threads, r.limit);
      ASSERT_EQ(shared.size(), alone.size());
      EXPECT_EQ(std::memcmp(shared.data(), alone.data(), alone.size() * sizeof(dReal)), 0)
          << r.workers << " workers, " << r.limit << " threads, run " << again;
    }
    quav_workers_stop(pool);
  }
}

// Work set to run before the islands runs once, in the next step alone, while every body still stands where the
// step found it; a step with none set calls nothing.
TEST(PhysicsThreads, WorkBeforeTheIslandsSeesTheBodiesUnmoved) {
  test_physics_world();
  quav_workers* pool = quav_workers_start(3);
  ASSERT_NE(pool, nullptr);
  physics_threads* t = physics_threads_start(pool, 4);
  ASSERT_NE(t, nullptr);
  dWorldID world = dWorldCreate();
  dWorldSetGravity(world, 0, -32, 0);
  physics_threads_attach(world, t);
  struct watch {
    std::vector<dBodyID> bodies;
    std::vector<dReal> heights;  // where the bodies stood before the step
    int32_t calls = 0, moved = 0;
  } w;
  for (int i = 0; i < 12; ++i) {  // twelve islands
    dBodyID b = dBodyCreate(world);
    dBodySetPosition(b, 3.0 * i, 10, 0);
    w.bodies.push_back(b);
  }
  auto seen = [](void* context) {
    watch* v = static_cast<watch*>(context);
    ++v->calls;
    for (size_t i = 0; i < v->bodies.size(); ++i) v->moved += dBodyGetPosition(v->bodies[i])[1] != v->heights[i];
  };
  for (int step = 0; step < 4; ++step) {
    w.heights.clear();
    for (dBodyID b : w.bodies) w.heights.push_back(dBodyGetPosition(b)[1]);
    if (step != 2) physics_threads_before_islands(t, seen, &w);
    dWorldStep(world, 1.0 / 128);
    EXPECT_EQ(w.calls, step < 2 ? step + 1 : step) << "step " << step;
  }
  EXPECT_EQ(w.moved, 0);
  EXPECT_LT(dBodyGetPosition(w.bodies[0])[1], 10.0);  // the bodies did fall
  physics_threads_attach(world, nullptr);
  physics_threads_stop(t);
  dWorldDestroy(world);
  quav_workers_stop(pool);
}

}  // namespace
