// What the floors below the bike call of it: the collision-shape reader and a rider's contacts with the world.
#pragma once
#include <cstdint>

#include "base/vec3.h"

struct bike_record;
struct collision_shape;
struct terrain_record;
struct dxBody;  // dBodyID

// The shape reader (bike/collision_shape.h). A private copy of the cached shape of that file, freed with one
// std::free; null when the file cannot be read.
collision_shape* shape_instance(const char* name);
const char* shape_name(const collision_shape* shape);  // the file name the shape was read under
float shape_radius(const collision_shape* shape);      // radius about the shape's origin holding every sphere

// A rider's contacts of one tick: with the terrain (nonzero when anything touched), and with one static object's
// shape at its position and frame (row-major 3x3, columns the object's axes; body null), giving the bits of the
// bike parts that touched.
int bike_terrain_contacts(bike_record* bike);
int32_t bike_object_collision(bike_record* bike, collision_shape* shape, dxBody* body, const float position[3],
                              const float rotation[9]);
dxBody* bike_frame_body(bike_record* bike);

// One sphere against the terrain with friction mu across direction and mu2 along it (bike/shape_contact.h); with a
// body, the contact becomes a joint in contact_group. 1 on a contact.
int sphere_terrain_contact_aniso(const terrain_record* terrain, vec3 centre, float radius, float mu, float mu2,
                                 vec3 direction, dxBody* body);

// Fixes the state frames' height origin from the terrain just loaded (bike/rider_state_frame.h).
void rider_state_fix_height_origin(const terrain_record* t);
