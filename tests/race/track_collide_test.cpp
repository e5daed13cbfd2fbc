// A rider against the track: its frame's neighbourhood in the statue grid, each statue it touches stamped once.
#include <gtest/gtest.h>
#include <ode/ode.h>

#include <memory>

#include "bike/bike_bodies.h"
#include "bike/bike_record.h"
#include "physics/physics_world.h"
#include "race/race_services.h"
#include "race/track_collide.h"
#include "track/statue_grid.h"
#include "track/statues.h"
#include "track/track_test_fixture.h"

namespace {

class TrackCollide : public track_test {
 protected:
  memory_terrain ground{7, 4.0f};  // flat, 1024 feet a side
  bike_record* bike = nullptr;
  void SetUp() override {
    track_test::SetUp();
    dInitODE2(0);
    physics_world = dWorldCreate();
    dWorldSetGravity(physics_world, 0, -32, 0);
    contact_group = dJointGroupCreate(0);
    current_terrain = ground.t;
    statues_create();
    statue_grid_create();
    bike = bike_create("crf450(2013)", 0, "7", nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(bike, nullptr);
    bike_translate(bike, 512, 0, 512);
  }
  void TearDown() override {
    if (bike) bike_free(bike);
    dJointGroupDestroy(contact_group);
    dWorldDestroy(physics_world);
    contact_group = nullptr;
    physics_world = nullptr;
    dCloseODE();
    track_collide_forget();
    sim_tick = 0;
    track_test::TearDown();
  }
};

TEST_F(TrackCollide, StatuesTouchedByTheRiderAreStampedWithTheTick) {
  // A post in front of the front tyre, listed in the two grid cells it straddles; one more far off.
  const dReal* front = dBodyGetPosition(bike->front_wheel_body);
  float reach = bike->front_wheel.wheel_radius + bike->front_wheel.tube_radius;
  write("test/post.shp", shape_text({{0, float(front[1]), 0, 0.4f}}));
  int32_t post = statue_add(float(front[0]), 0, float(front[2]) - reach, 0, nullptr, nullptr, "@test/post.shp");
  int32_t far = statue_add(100, 0, 100, 0, nullptr, nullptr, "@test/post.shp");
  statue_grid_rebuild();
  sim_tick = 77;
  track_collide_rider(bike);
  EXPECT_EQ(array_get<statue>(&statue_table, post).contact_tick, 77);
  EXPECT_EQ(array_get<statue>(&statue_table, far).contact_tick, 0);
  dJointGroupEmpty(contact_group);

  // Moved away from the rider, the post is no longer touched.
  array_get<statue>(&statue_table, post).x -= 20.0f;
  statue_grid_rebuild();
  sim_tick = 78;
  track_collide_rider(bike);
  EXPECT_EQ(array_get<statue>(&statue_table, post).contact_tick, 77);
  dJointGroupEmpty(contact_group);
}

}  // namespace
