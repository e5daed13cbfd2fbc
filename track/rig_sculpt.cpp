// One sculpting step of the tracked rig: its wheels meet the terrain as spheres, then the blade works the ground.
#include <ode/ode.h>

#include "bike/bike_services.h"
#include "terrain/terrain.h"
#include "track/blade_sculpt.h"
#include "track/tracked_rig.h"

namespace {

constexpr float WHEEL_CONTACT_RADIUS = 1.0f;
constexpr float GRIP_ALONG_AXLE = 1.0f;
constexpr float GRIP_ACROSS_AXLE = 0.25f;

}  // namespace

void terrain_sculpt_by_body(tracked_rig* rig) {
  terrain_record* t = current_terrain;
  if (!t) return;
  for (int32_t i = 0; i < RIG_WHEELS; ++i) {
    const dReal* p = dBodyGetPosition(rig->wheels[i]);
    dVector3 axle;
    dJointGetHingeAxis(rig->hinges[i], axle);
    sphere_terrain_contact_aniso(t, vec3{float(p[0]), float(p[1]), float(p[2])}, WHEEL_CONTACT_RADIUS,
                                 GRIP_ACROSS_AXLE, GRIP_ALONG_AXLE, vec3{float(axle[0]), float(axle[1]), float(axle[2])},
                                 rig->wheels[i]);
  }
  blade_sculpt(t, rig);
}
