// Small conversions between the physics library's vectors and vec3: points, axes and velocities of bodies.
#pragma once
#include <ode/ode.h>

#include "base/vec3.h"

inline vec3 v3(const dReal* p) { return {float(p[0]), float(p[1]), float(p[2])}; }
inline vec3 v3(const float* p) { return {p[0], p[1], p[2]}; }
inline void store(float* out, vec3 v) {
  out[0] = v.x;
  out[1] = v.y;
  out[2] = v.z;
}
// A point given in the body's frame, in world coordinates.
inline vec3 body_point(dBodyID body, vec3 local) {
  dVector3 out;
  dBodyGetRelPointPos(body, local.x, local.y, local.z, out);
  return v3(out);
}
// A direction given in the body's frame, in world coordinates.
inline vec3 body_axis(dBodyID body, vec3 local) {
  dVector3 out;
  dBodyVectorToWorld(body, local.x, local.y, local.z, out);
  return v3(out);
}
// The velocity of the body's material at a world point.
inline vec3 point_velocity(dBodyID body, vec3 world) {
  dVector3 out;
  dBodyGetPointVel(body, world.x, world.y, world.z, out);
  return v3(out);
}
