// Sphere-set contacts: a shape against the terrain, against another shape and against a wheel's tube.
#pragma once
#include <ode/ode.h>

#include <cstdint>

#include "bike/contact_geometry.h"

struct collision_shape;
struct contact_record;
struct shape_sphere;
struct terrain_record;
struct wheel_record;

// Contact modes of the sphere pair test.
constexpr int32_t CONTACT_REPORT_ONLY = -1;  // no joint, no force
constexpr int32_t CONTACT_JOINT = 0;         // a soft contact joint in contact_group
constexpr int32_t CONTACT_PENALTY = 1;       // (any other value) opposite forces applied directly

// The wheel in a shape-against-wheel test stands as a sphere of its tube with these surface values.
constexpr float WHEEL_SPHERE_FRICTION = 1;
constexpr float WHEEL_SPHERE_SPRING = 25000;
constexpr float WHEEL_SPHERE_DAMPER = 2500;
// Terrain contacts of spheres use these, whatever the sphere's own values.
constexpr float TERRAIN_SPHERE_SPRING = 2500;
constexpr float TERRAIN_SPHERE_DAMPER = 250;

// The deepest contact of a sphere with the terrain (depth <= 0: none), normal upward and unit.
contact_result sphere_terrain_probe(const terrain_record* terrain, vec3 centre, float radius);
// 1 when the spheres overlap. Null bodies are the static world; a record (optional) gets the contact.
int sphere_sphere_contact(const shape_sphere* a, dBodyID body_a, const shape_sphere* b, dBodyID body_b, int32_t mode,
                          contact_record* record);
// Poses are a position and a row-major 3 x 3 rotation. Shapes must be private copies (shape_instance): their
// spheres are rewritten with world centres from the cached shape's local ones; a cached shape touches nothing.
int shape_shape_contact(collision_shape* a, dBodyID body_a, const float position_a[3], const float rotation_a[9],
                        collision_shape* b, dBodyID body_b, const float position_b[3], const float rotation_b[9],
                        int32_t mode);
// 1 when any sphere overlaps the wheel's tube; the deepest such contact becomes the wheel's contact when the
// wheel found no ground this tick.
int shape_wheel_contact(collision_shape* shape, dBodyID body, const float position[3], const float rotation[9],
                        wheel_record* wheel, int32_t mode);
// 1 when any sphere touches the terrain; with a body, each touching sphere gets a contact joint.
int shape_terrain_contact(collision_shape* shape, dBodyID body, const float position[3], const float rotation[9],
                          const terrain_record* terrain);
// One sphere against the terrain with friction mu across direction and mu2 along it; 1 on a contact.
int bike_sphere_terrain_contact_aniso(const terrain_record* terrain, vec3 centre, float radius, float mu, float mu2,
                                      vec3 direction, dBodyID body);
int sphere_terrain_contact(const terrain_record* terrain, vec3 centre, float radius, float mu, dBodyID body);
