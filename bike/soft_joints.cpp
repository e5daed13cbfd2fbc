// Soft contacts and angular motors that live for one world step in the contact group.
#include "bike/soft_joints.h"

#include <cmath>

#include "bike/joint_queue.h"
#include "physics/physics_world.h"
#include "race/race_services.h"

namespace {

bool finite3(const float v[3]) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

}  // namespace

// Only first is checked for null, since a null second stands for the static world.
void bike_soft_contact(dBodyID first, dBodyID second, float spring, float damper, const float position[3],
                       const float normal[3], float depth) {
  if (!physics_world || !contact_group || !first) return;
  // The implicit spring-damper form: spring 25000 and damper 2500 give 1 / (195.3 + 2500), a CFM
  // of about 0.000371, and an ERP of about 0.0725.
  float cfm = float(1.0 / (double(TICK_SECONDS) * double(spring) + double(damper)));
  float erp = float(double(TICK_SECONDS) * double(spring) * double(cfm));
  // Testing after the division also catches a spring and damper that sum to zero, whose CFM is
  // infinite. A single non-finite value given to the solver could spread to the bodies it joins.
  if (!std::isfinite(cfm) || !std::isfinite(erp) || !std::isfinite(depth) || !finite3(position) || !finite3(normal))
    return;
  dContact c = {};
  c.surface.mode = dContactSoftERP | dContactSoftCFM;
  c.surface.mu = 0;
  c.surface.soft_erp = erp;
  c.surface.soft_cfm = cfm;
  for (int i = 0; i < 3; ++i) {
    c.geom.pos[i] = position[i];
    c.geom.normal[i] = normal[i];
  }
  c.geom.depth = depth;
  bike_contact_joint(c, first, second, nullptr);
}

void bike_angular_motor(dBodyID body, const float axis[3], float velocity, float max_torque) {
  if (!physics_world || !contact_group || !body) return;
  if (!finite3(axis) || !std::isfinite(velocity) || !std::isfinite(max_torque)) return;
  if (axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2] <= 0.0f) return;  // no direction to turn about
  bike_motor_joint(body, axis, velocity, max_torque);
}
