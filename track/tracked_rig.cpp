// The tracked rig's bodies, hinges and wheel motors, and the blade tilt that follows the rig's speed.
#include "track/tracked_rig.h"

#include <ode/ode.h>

#include <cmath>
#include <cstdlib>

#include "physics/physics_world.h"
#include "race/race_services.h"

namespace {

// Builds the rig from ODE bodies and hinges in physics_world and drives it through the hinge
// motors. The setters only store values: a turn offset reaches the motors at the next
// tracked_rig_set_wheel_speeds, and a target tilt or tilt rate reaches the blade at the next
// tracked_rig_update_throttle. Creation and reset share wheel_start, so both put the wheels in the
// same places.
constexpr float CHASSIS_SIDES[3] = {10.0f, 5.0f, 10.0f};
constexpr float CHASSIS_MASS = 7.8125f;
constexpr float CHASSIS_HEIGHT = 2.0f;
constexpr float WHEEL_MASS = 1.25f;
constexpr float WHEEL_RADIUS = 1.5f;
constexpr float WHEEL_MOTOR_FORCE = 10000.0f;

// The pairs are spread evenly from z -5 to 5. Wheel 5 is in pair 2 on the right: x is 5 and z is
// (2/3 - 0.5) * 10, about 1.67.
void wheel_start(int32_t i, dReal out[3]) {
  int32_t pair = i / 2;
  out[0] = i % 2 == 0 ? -5.0 : 5.0;
  out[1] = 1.0;
  out[2] = (double(pair) / 3.0 - 0.5) * 10.0;
}

// ODE's hinge motor acts only with a maximum force above zero, so the force is set along with the
// speed.
void set_motor(dJointID hinge, float velocity) {
  dJointSetHingeParam(hinge, dParamVel, velocity);
  dJointSetHingeParam(hinge, dParamFMax, WHEEL_MOTOR_FORCE);
}

void place(dBodyID body, const dReal p[3]) {
  dMatrix3 identity;
  dRSetIdentity(identity);
  dBodySetPosition(body, p[0], p[1], p[2]);
  dBodySetRotation(body, identity);
  dBodySetAngularVel(body, 0, 0, 0);
}

}  // namespace

tracked_rig* tracked_rig_create() {
  // The zeroed memory gives a turn offset of 0, so the motors start at rest; the tilts are also 0
  // until tracked_rig_reset makes them 0.5.
  tracked_rig* rig = static_cast<tracked_rig*>(std::calloc(1, sizeof(tracked_rig)));
  if (!rig) return nullptr;
  dWorldID world = physics_world;
  rig->chassis = dBodyCreate(world);
  dMass mass;
  dMassSetBoxTotal(&mass, CHASSIS_MASS, CHASSIS_SIDES[0], CHASSIS_SIDES[1], CHASSIS_SIDES[2]);
  dBodySetMass(rig->chassis, &mass);
  dBodySetPosition(rig->chassis, 0, CHASSIS_HEIGHT, 0);
  for (int32_t i = 0; i < RIG_WHEELS; ++i) {
    dReal p[3];
    wheel_start(i, p);
    rig->wheels[i] = dBodyCreate(world);
    dMassSetSphereTotal(&mass, WHEEL_MASS, WHEEL_RADIUS);
    dBodySetMass(rig->wheels[i], &mass);
    dBodySetPosition(rig->wheels[i], p[0], p[1], p[2]);
    rig->hinges[i] = dJointCreateHinge(world, nullptr);
    // The hinge must be attached before its anchor and axis are set, because ODE stores both
    // relative to the attached bodies.
    dJointAttach(rig->hinges[i], rig->chassis, rig->wheels[i]);
    dJointSetHingeAnchor(rig->hinges[i], p[0], p[1], p[2]);
    dJointSetHingeAxis(rig->hinges[i], 1, 0, 0);
    set_motor(rig->hinges[i], i % 2 == 0 ? -rig->turn_offset : rig->turn_offset);
  }
  return rig;
}

void tracked_rig_destroy(tracked_rig* rig) {
  if (!rig) return;
  for (int32_t i = 0; i < RIG_WHEELS; ++i) {
    // Destroying an ODE body does not destroy its joints, so each hinge is destroyed separately.
    dJointDestroy(rig->hinges[i]);
    dBodyDestroy(rig->wheels[i]);
  }
  dBodyDestroy(rig->chassis);
  std::free(rig);
}

void tracked_rig_reset(tracked_rig* rig) {
  const dReal centre[3] = {0, CHASSIS_HEIGHT, 0};
  place(rig->chassis, centre);
  for (int32_t i = 0; i < RIG_WHEELS; ++i) {
    dReal p[3];
    wheel_start(i, p);
    place(rig->wheels[i], p);
  }
  rig->turn_offset = 0.0f;
  rig->blade_tilt = 0.5f;
  rig->target_tilt = 0.5f;
  rig->tilt_rate = 0.0f;
  rig->mode = BLADE_DIG_AND_PUSH;
}

// All nine bodies move by the same amount, which keeps the hinge anchors aligned and leaves
// rotation and velocity alone.
void tracked_rig_translate(tracked_rig* rig, float dx, float dy, float dz) {
  dBodyID bodies[RIG_WHEELS + 1];
  for (int32_t i = 0; i < RIG_WHEELS; ++i) bodies[i] = rig->wheels[i];
  bodies[RIG_WHEELS] = rig->chassis;
  for (dBodyID body : bodies) {
    const dReal* p = dBodyGetPosition(body);
    dBodySetPosition(body, p[0] + dx, p[1] + dy, p[2] + dz);
  }
}

// With a base of 10 and a turn offset of 2, the left wheels get 8 and the right wheels 12.
void tracked_rig_set_wheel_speeds(tracked_rig* rig, float base) {
  for (int32_t i = 0; i < RIG_WHEELS; ++i)
    set_motor(rig->hinges[i], i % 2 == 0 ? base - rig->turn_offset : base + rig->turn_offset);
}

// The tilt step grows with the distance covered in the tick. With a target of 0.5, a tilt of 0 and
// 0.7 units covered, g is 0.05 and the tilt becomes 0.025. At a standstill g is 0, so a tilt below
// a positive target stays.
void tracked_rig_update_throttle(tracked_rig* rig) {
  const dReal* v = dBodyGetLinearVel(rig->chassis);
  float speed = float(std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]));
  float g = speed * TICK_SECONDS * rig->target_tilt / 7.0f;
  float o = rig->blade_tilt + g / 2.0f;
  // The sign of g follows the target, so the limit stops the step from passing it; a tilt of 0.8
  // with a target of 0.5 drops to 0.5 at once.
  float m = g >= 0.0f ? std::fmin(rig->target_tilt, o) : std::fmax(rig->target_tilt, o);
  if (rig->tilt_rate != 0.0f) {
    float t = m + TICK_SECONDS * rig->tilt_rate;
    rig->blade_tilt = t < -1.0f ? -1.0f : t > 1.0f ? 1.0f : t;
  } else {
    rig->blade_tilt = m;
  }
}

void tracked_rig_set_turn_offset(tracked_rig* rig, float offset) { rig->turn_offset = offset; }
void tracked_rig_set_target_tilt(tracked_rig* rig, float tilt) { rig->target_tilt = tilt; }
void tracked_rig_set_tilt_rate(tracked_rig* rig, float rate) { rig->tilt_rate = rate; }
void tracked_rig_set_mode(tracked_rig* rig, int32_t mode) { rig->mode = mode; }
dxBody* tracked_rig_chassis(const tracked_rig* rig) { return rig->chassis; }
