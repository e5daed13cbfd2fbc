// A rider's contacts each tick: wheels and parts against the terrain, against track objects and against other riders.
#pragma once
#include <ode/ode.h>

#include <cstdint>

struct bike_record;
struct collision_shape;

// Part bits of the contact results.
constexpr int32_t PART_FRAME = 1;
constexpr int32_t PART_FRONT_WHEEL = 2;
constexpr int32_t PART_REAR_WHEEL = 4;
constexpr int32_t PART_FORK_UPPER = 8;
constexpr int32_t PART_FORK_LOWER = 16;
constexpr int32_t PART_SWINGARM = 32;
constexpr int32_t PART_RIDER = 64;
constexpr int32_t PART_FRONT_END = PART_FRONT_WHEEL | PART_FORK_LOWER;

// Crash speeds and knock-down values of contacts.
constexpr float TERRAIN_CRASH_SPEED = 5.0f;  // rider shape upside down on the ground
constexpr float OBJECT_CRASH_SPEED = 20.0f;  // rider shape against a statue or another object
constexpr float ARCADE_GRIP_LOSS = 0.375f;   // grip lost at a lean of pi/4 and more in arcade physics

// A rider's contacts of one tick with the terrain: nonzero when anything touched.
int bike_terrain_contacts(bike_record* bike);
// Every part against one static object's shape at its position and frame (row-major 3x3, columns the object's
// axes; body null): the bits of the bike parts that touched.
int32_t bike_object_collision(bike_record* bike, collision_shape* shape, dBodyID body, const float position[3],
                              const float rotation[9]);

// The grip factor of this tick's wheel contacts: 1, or in arcade physics 1 - 0.375 x min(1, 4 |lean| / pi).
float bike_grip_factor(bike_record* bike);
// Every part of the bike against one shape of another object (position and row-major rotation), in the contact
// mode (-1 report only, 0 joints, other penalty forces); spare_steering makes the steering group report only.
int32_t bike_part_collisions(bike_record* bike, collision_shape* shape, dBodyID body, const float position[3],
                             const float rotation[9], int32_t mode, int32_t spare_steering);
// bike1's parts against bike2's: the part bits of bike2 that touched; sets knock-down values, contact ticks and
// clears both riders' lines_in_use when they touched. online is 1 in a race on a server (bike1 is then the local
// rider and the steering group of bike2 only reports), 0 offline.
int32_t bike_bike_collision(bike_record* bike1, bike_record* bike2, int32_t online);

// A sphere about the frame body's position that holds every part the bike can touch with (for skipping pairs of
// riders that are too far apart to touch); radius in the return value.
float bike_reach(bike_record* bike, float centre[3]);
