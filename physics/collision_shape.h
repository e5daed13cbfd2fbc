// Collision shapes: ".shp" sphere sets read once per name, cached for the run, and private copies of them.
#pragma once
#include <cstdint>

// One sphere, seven floats in file order.
struct shape_sphere {
  float centre[3];  // in the carrying body's or object's coordinates (a private copy: world, after each test)
  float radius;
  float friction;   // contact friction coefficient
  float spring;     // contact spring constant of this sphere
  float damper;     // contact damping constant of this sphere
};

// One allocation holding the header, the spheres and then the name.
struct collision_shape {
  const char* name;           // the file name the shape was read under, stored behind the spheres
  int32_t sphere_count;       // >= 0
  shape_sphere* spheres;      // sphere_count records right after the header
  collision_shape* source;    // a private copy: the cached shape holding the local centres; null in a cached shape
  float bounding_radius;      // largest |centre| + radius over the spheres, at least 0
};

struct stream;

// A shape read from an open stream and stored under name: not cached, freed by the caller with one std::free. Null
// for an unreadable count or short sphere data; a negative count, or one the stream ends before, is also reported
// with "Error reading '<name>'".
collision_shape* shape_read_stream(stream* s, const char* name);
// The cached shape read from the file name, or null (missing file, unreadable count, short sphere data).
collision_shape* shape_load(const char* name);
// A private copy of the shape name, freed by the caller with one std::free; null when shape_load gives null.
collision_shape* shape_instance(const char* name);
// The name and bounding radius of a shape (not null).
const char* shape_name(const collision_shape* shape);
float shape_radius(const collision_shape* shape);
