// Rider contacts: arcade grip, crashes on the ground and against objects, touching down, riders meeting.
#include <cmath>
#include <cstdlib>
#include <random>

#include "base/math_constants.h"
#include "bike/bike_setup.h"
#include "bike/rider_contacts.h"
#include "bike/shape_contact.h"
#include "physics/collision_shape.h"
#include "ride_harness.h"

namespace {

// Frees every part shape whose bit is not in keep, so only the chosen parts collide (wheels stay tori).
void keep_shapes(bike_record* b, int32_t keep) {
  // Pairs the address of a shape field with its part bit, so the loop can clear the pointer inside
  // the bike itself and not just a copy of it.
  struct part {
    collision_shape** shape;
    int32_t bit;
  };
  const part parts[7] = {{&b->frame_shape, PART_FRAME},
                         {&b->front_wheel_shape, PART_FRONT_WHEEL},
                         {&b->rear_wheel_shape, PART_REAR_WHEEL},
                         {&b->fork_upper_shape, PART_FORK_UPPER},
                         {&b->fork_lower_shape, PART_FORK_LOWER},
                         {&b->swingarm_shape, PART_SWINGARM},
                         {&b->rider_shape, PART_RIDER}};
  for (const part& p : parts)
    if (!(keep & p.bit)) {
      // A part freed by an earlier call holds null here, which free accepts, so a second call with
      // a narrower mask works, as when a bike keeps only its frame and later nothing.
      std::free(*p.shape);
      *p.shape = nullptr;
    }
}

// Counts only joints of contact type, since the hinges and sliders that hold the bike together are
// attached to the same bodies. The count tells a contact answered with joints from one answered
// with forces or merely reported.
int contact_joints(dBodyID body) {
  int n = 0;
  for (int i = 0; i < dBodyGetNumJoints(body); ++i) n += dJointGetType(dBodyGetJoint(body, i)) == dJointTypeContact;
  return n;
}

vec3 position_of(dBodyID body) {
  const dReal* p = dBodyGetPosition(body);
  return {float(p[0]), float(p[1]), float(p[2])};
}

// Moves the whole bike so that its body lands on target.
void move_body_to(bike_record* b, dBodyID body, vec3 target) {
  // The whole bike is shifted by the gap between body and target, so the parts keep their places
  // relative to each other and the joints are not strained.
  vec3 at = position_of(body);
  bike_translate(b, target.x - at.x, target.y - at.y, target.z - at.z);
}

// Sets the frame's velocity along world -z whatever the bike's heading; the other bodies keep the
// velocities they had.
void frame_speed_to(bike_record* b, float speed) { dBodySetLinearVel(b->frame_body, 0, 0, -speed); }

}  // namespace

class RiderContactsTest : public ride_test {
 protected:
  // Half the checks here depend on a known clock: at tick 500 a last contact tick of -1 cannot be
  // mistaken for the current tick.
  void SetUp() override {
    ride_test::SetUp();
    ride(128);
    dJointGroupEmpty(contact_group);  // no soft seat joints of the last physics step
    sim_tick = 500;
  }
  // Contact joints are removed while the bodies they connect still exist; the base class then
  // destroys the bikes.
  void TearDown() override {
    dJointGroupEmpty(contact_group);
    ride_test::TearDown();
  }
};

// The expected grips fit 1 - 0.375 * min(|lean| / (pi/4), 1): a lean of pi/8 gives 1 - 0.1875 =
// 0.8125, and -1.2 is past the limit, so it gives the same 0.625 as pi/4. Without arcade physics
// the lean has no effect.
TEST_F(RiderContactsTest, ArcadeGripFallsWithTheLean) {
  bike_record* b = bike.get();
  struct Case {
    bool arcade;
    float lean, grip;
  };
  const Case cases[] = {{false, 0.7f, 1},
                        {true, 0, 1},
                        {true, float(PI / 8), 0.8125f},
                        {true, float(PI / 4), 0.625f},
                        {true, -1.2f, 0.625f}};
  for (const Case& c : cases) {
    // Back to the build pose first, because rotations add up and each case needs its lean measured
    // from upright.
    bike_reset(b);
    bike_rotate(b, 0, 0, 1, c.lean);
    bike_set_arcade(b, c.arcade);
    EXPECT_NEAR(bike_grip_factor(b), c.grip, 1e-5f) << c.arcade << " " << c.lean;
  }
  bike_set_arcade(b, 0);
}

TEST_F(RiderContactsTest, AnUpsideDownRiderOnTheGroundCrashesAbove5) {
  struct Case {
    float speed, knockdown;
    bool upside_down;
    int32_t fall_timer;
  };
  knockout_table[15] = 100;
  // Each of the last three rows changes one condition or shows the crash itself: speed 6 upside
  // down gives 512 plus the table's 100, 612 ticks, while a negative knock-down or an upright
  // rider prevents it at the same speed.
  const Case cases[] = {{4, 0, true, 0}, {6, 0, true, 512 + 100}, {6, -3, true, 0}, {6, 0, false, 0}};
  for (const Case& c : cases) {
    // A new bike for each case, since a crash and the freed shapes would carry over. place_bike
    // puts the new bike in slot 0 before the assignment releases the old one, so the slot never
    // points at a destroyed bike.
    bike = place_bike(0, 512, 700);
    bike_record* b = bike.get();
    keep_shapes(b, PART_RIDER);
    b->crash_count = 20;  // entry 15 of the knock-out table
    b->knockdown = c.knockdown;
    const vec3 frame = position_of(b->frame_body);
    // Only the rider is moved, low enough over the flat ground at height 0 to touch it in both
    // poses.
    dBodySetPosition(b->rider_body, frame.x, 0.5f, frame.z + 1);
    // Quaternions are stored w first, so this is cos 90 = 0 and sin 90 = 1 on z, while upright is
    // the identity.
    const dQuaternion flipped = {0, 0, 0, 1};  // half a turn about z
    const dQuaternion upright = {1, 0, 0, 0};
    dBodySetQuaternion(b->rider_body, c.upside_down ? flipped : upright);
    dBodySetLinearVel(b->rider_body, c.speed, 0, 0);
    EXPECT_NE(bike_terrain_contacts(b), 0);
    EXPECT_EQ(b->fall_timer, c.fall_timer) << c.speed << " " << c.knockdown;
    EXPECT_EQ(b->crash_count, c.fall_timer ? 21 : 20);
    EXPECT_EQ(b->touchdown_state, 1);
    dJointGroupEmpty(contact_group);
  }
  // The table is shared beyond this test, so the entry is put back to 0 to keep later crashes from
  // getting the extra 100 ticks.
  knockout_table[15] = 0;
}

TEST_F(RiderContactsTest, OnlyTheFrameOnTheGroundIsNoTouchdown) {
  struct Case {
    int32_t part;
    int32_t touchdown;
  };
  for (const Case& c : {Case{PART_FRAME, 0}, Case{PART_FORK_LOWER, 1}}) {
    // place_bike ends with touchdown_state at 0, so a 1 after the contact call below can only come
    // from that call.
    bike = place_bike(0, 512, 700);
    bike_record* b = bike.get();
    keep_shapes(b, c.part);
    const vec3 frame = position_of(b->frame_body);
    bike_translate(b, 0, -frame.y + 0.4f, 0);  // the parts sink into the ground
    EXPECT_NE(bike_terrain_contacts(b), 0);
    EXPECT_EQ(b->touchdown_state, c.touchdown) << c.part;
    dJointGroupEmpty(contact_group);
  }
}

TEST_F(RiderContactsTest, ShapesClearOfBumpyGroundArePassedOverOnlyWhenNothingTouches) {
  // Bumps of up to 2 ft every few cells; the frame's shape at random poses near them. Whatever the bike's contact
  // code passes over must be what the full sphere test finds untouched.
  const int64_t w = terrain->grid_side;
  for (int64_t z = 0; z < w; ++z)
    for (int64_t x = 0; x < w; ++x)
      terrain->heights[z * w + x] = 1.0f + std::sin(float(x) * 0.9f) * std::cos(float(z) * 0.7f);
  bike_record* b = bike.get();
  keep_shapes(b, PART_FRAME);
  // keep_shapes cannot take the wheels out of the ground test, so they are lifted far above the
  // bumps; otherwise they could report a contact that the frame's shape does not have.
  for (int32_t i : {BODY_FRONT_WHEEL, BODY_REAR_WHEEL}) dBodySetPosition(bike_body(b, i), 100, 200, 100);
  std::mt19937 gen(3);
  std::uniform_real_distribution<float> u(-1, 1);
  int touching = 0, clear = 0;
  for (int k = 0; k < 400; ++k) {
    const float x = 500 + 20 * u(gen), z = 500 + 20 * u(gen);
    // The height is between 0 and 3 ft above the ground under the frame's centre, which gives a
    // mix of touching and clear poses.
    const float y = terrain_height_at(current_terrain, x, z) + 1.5f + 1.5f * u(gen);
    dMatrix3 r;
    dRFromEulerAngles(r, u(gen), 3 * u(gen), u(gen));
    dBodySetPosition(b->frame_body, x, y, z);
    dBodySetRotation(b->frame_body, r);
    const float at[3] = {x, y, z};
    // A dMatrix3 has rows of four values with the last one as padding, so elements 3 and 7 are
    // skipped to pack a plain 3 x 3 matrix.
    const float rot[9] = {float(r[0]), float(r[1]), float(r[2]), float(r[4]), float(r[5]),
                          float(r[6]), float(r[8]), float(r[9]), float(r[10])};
    const int full = shape_terrain_contact(b->frame_shape, nullptr, at, rot, current_terrain);
    EXPECT_EQ(bike_terrain_contacts(b) != 0, full != 0) << k;
    (full ? touching : clear)++;
    dJointGroupEmpty(contact_group);
  }
  // Both outcomes must occur often, or the comparison could pass without ever trying one side of
  // it.
  EXPECT_GT(touching, 50);
  EXPECT_GT(clear, 50);
}

TEST_F(RiderContactsTest, HittingAnObjectCrashesAbove20AndOnlyOnce) {
  put("post.shp", "1  0 0 0 1 0.5 5000 100\n");
  collision_shape* post = shape_instance("@post.shp");
  ASSERT_NE(post, nullptr);
  const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  struct Case {
    float speed;
    int32_t crash_count;
  };
  bike_record* b = bike.get();
  keep_shapes(b, PART_RIDER);
  // All three cases use the same bike, so the order matters: 15 leaves the count at 0, the first
  // 25 raises it to 1, and the second 25 finds the rider already down.
  for (const Case& c : {Case{15, 0}, Case{25, 1}, Case{25, 1}}) {
    const vec3 r = position_of(b->rider_body);
    const float at[3] = {r.x + 1.5f, r.y, r.z};
    dBodySetLinearVel(b->rider_body, c.speed, 0, 0);
    EXPECT_NE(bike_object_collision(b, post, nullptr, at, identity) & PART_RIDER, 0);
    EXPECT_EQ(b->crash_count, c.crash_count) << c.speed;  // once down, the next tick's touch does not count
    dJointGroupEmpty(contact_group);
  }
  std::free(post);
}

TEST_F(RiderContactsTest, RidersMeetingHeadOnAreKnockedByTheirSpeed) {
  // Turned by half a circle and 0.25 rad more, this bike faces the first one almost head on.
  bike_ptr other = place_bike(1, 300, 300, float(PI) + 0.25f);
  bike_record* a = bike.get();
  bike_record* b = other.get();
  keep_shapes(a, PART_FRONT_WHEEL);
  keep_shapes(b, PART_FRONT_WHEEL);
  move_body_to(b, b->front_wheel_body, position_of(a->front_wheel_body));
  struct Case {
    float speed_a, speed_b, knock_a, knock_b;
  };
  // Each rider's knock follows from his own speed: 12 gives 16 * 12 = 192, while 8 gives nothing,
  // even when the other rider is knocked.
  for (const Case& c : {Case{12, 12, 192, 192}, Case{12, 8, 192, 0}}) {
    a->knockdown = b->knockdown = 0;
    // The clock stands still between cases, so the stamps are cleared to make each meeting the
    // first of its tick.
    a->last_rider_contact_tick = b->last_rider_contact_tick = -1;
    // Any non-zero value would do; it makes the clearing by the collision visible.
    a->lines_in_use[2] = b->lines_in_use[0] = 7;
    frame_speed_to(a, c.speed_a);
    frame_speed_to(b, c.speed_b);
    EXPECT_NE(bike_bike_collision(a, b, 0) & PART_FRONT_WHEEL, 0);
    EXPECT_EQ(a->knockdown, c.knock_a);
    EXPECT_EQ(b->knockdown, c.knock_b);
    EXPECT_EQ(a->last_rider_contact_tick, sim_tick);
    EXPECT_EQ(b->last_rider_contact_tick, sim_tick);
    EXPECT_EQ(a->lines_in_use[2] + b->lines_in_use[0], 0);
    dJointGroupEmpty(contact_group);
  }
  // The second bike is a local that is destroyed before TearDown runs, so its slot must not keep
  // pointing at it.
  rider_slots[1] = nullptr;
}

TEST_F(RiderContactsTest, AFrontEndStrikingARiderFromTheSide) {
  bike_ptr other = place_bike(1, 300, 300);
  bike_record* a = bike.get();
  bike_record* b = other.get();
  keep_shapes(a, PART_FORK_LOWER);
  keep_shapes(b, PART_SWINGARM);
  const vec3 fork = position_of(a->fork_lower_body);
  move_body_to(b, b->swingarm_body, {fork.x, fork.y - 0.3f, fork.z});
  struct Case {
    float knock_b_before, knock_b_after;
  };
  // The knock-down below 0 that this lowers is never set by anything: it stays as it was.
  for (const Case& c : {Case{-100, -640}, Case{30, 30}}) {
    a->knockdown = 0;
    b->knockdown = c.knock_b_before;
    a->last_rider_contact_tick = b->last_rider_contact_tick = -1;
    frame_speed_to(a, 15);
    frame_speed_to(b, 6);
    // The result holds part bits of the second bike: the first one has only its lower fork shape,
    // yet the swingarm bit is expected.
    EXPECT_NE(bike_bike_collision(a, b, 0) & PART_SWINGARM, 0);
    EXPECT_EQ(a->knockdown, 256.0f);
    EXPECT_EQ(b->knockdown, c.knock_b_after);
    dJointGroupEmpty(contact_group);
  }
  rider_slots[1] = nullptr;
}

TEST_F(RiderContactsTest, TheSecondRiderContactOfATickUsesForces) {
  bike_ptr second = place_bike(1, 300, 300), third = place_bike(2, 200, 200);
  bike_record* a = bike.get();
  keep_shapes(a, PART_FORK_LOWER);
  const vec3 fork = position_of(a->fork_lower_body);
  for (bike_record* b : {second.get(), third.get()}) {
    keep_shapes(b, PART_SWINGARM);
    move_body_to(b, b->swingarm_body, {fork.x, fork.y - 0.3f, fork.z});
    // Clears the accumulated force so that what is read later was added by the collision.
    dBodySetForce(b->swingarm_body, 0, 0, 0);
  }
  a->last_rider_contact_tick = second->last_rider_contact_tick = third->last_rider_contact_tick = -1;
  EXPECT_NE(bike_bike_collision(a, second.get(), 0), 0);
  EXPECT_GT(contact_joints(second->swingarm_body), 0);
  // The third bike's own stamp is still -1; it is the first bike's stamp, set by the previous
  // call, that turns this contact from joints to forces.
  EXPECT_NE(bike_bike_collision(a, third.get(), 0), 0);
  EXPECT_EQ(contact_joints(third->swingarm_body), 0);
  const dReal* f = dBodyGetForce(third->swingarm_body);
  EXPECT_GT(f[0] * f[0] + f[1] * f[1] + f[2] * f[2], 0.0);
  dJointGroupEmpty(contact_group);
  rider_slots[1] = rider_slots[2] = nullptr;
}

TEST_F(RiderContactsTest, SparingTheSteeringReportsWithoutReacting) {
  bike_ptr other = place_bike(1, 300, 300);
  bike_record* a = bike.get();
  bike_record* b = other.get();
  // a's frame against b's fork lower: reported, but no joint and no force on b's steering.
  keep_shapes(a, PART_FRAME);
  keep_shapes(b, PART_FORK_LOWER);
  const vec3 frame = position_of(a->frame_body);
  move_body_to(b, b->fork_lower_body, {frame.x, frame.y + 0.3f, frame.z});
  dBodySetForce(b->fork_lower_body, 0, 0, 0);
  EXPECT_NE(bike_bike_collision(a, b, 1) & PART_FORK_LOWER, 0);
  EXPECT_EQ(contact_joints(b->fork_lower_body), 0);
  EXPECT_EQ(contact_joints(a->frame_body), 0);
  dJointGroupEmpty(contact_group);
  rider_slots[1] = nullptr;
  other.reset();

  // a's fork lower against b's frame reacts all the same.
  other = place_bike(1, 300, 300);
  b = other.get();
  keep_shapes(a, 0);
  // The first bike's lower fork shape has already been freed, so a fresh bike has to be the
  // striker.
  bike_ptr striker = place_bike(2, 200, 200);
  keep_shapes(striker.get(), PART_FORK_LOWER);
  keep_shapes(b, PART_FRAME);
  const vec3 fork = position_of(striker->fork_lower_body);
  move_body_to(b, b->frame_body, {fork.x, fork.y - 0.3f, fork.z + 1});
  striker->last_rider_contact_tick = b->last_rider_contact_tick = -1;
  // The same sparing argument of 1 is passed, but here the steering part belongs to the first bike
  // of the call, so joints are made.
  EXPECT_NE(bike_bike_collision(striker.get(), b, 1) & PART_FRAME, 0);
  EXPECT_GT(contact_joints(b->frame_body), 0);
  dJointGroupEmpty(contact_group);
  rider_slots[1] = rider_slots[2] = nullptr;
}
