// The one-step joints of the rider model: soft contacts given as a spring and a damper, and world-axis angular motors.
#pragma once
#include <ode/ode.h>

// A contact joint in the tick's contact group between first (pushed along normal) and second (null: the static
// world), stiff as spring K and damper D: soft CFM = 1 / (K / 128 + D) and soft ERP = (K / 128) x CFM, both rounded
// to single precision, friction 0. Nothing is made when the stiffness or the geometry is not finite, or when
// there is no contact group.
void bike_soft_contact(dBodyID first, dBodyID second, float spring, float damper, const float position[3],
                       const float normal[3], float depth);

// An angular motor in the tick's contact group between body and the static world about a world axis, driving
// toward velocity (radians per second) with at most max_torque. Skipped when a value is not finite.
void bike_angular_motor(dBodyID body, const float axis[3], float velocity, float max_torque);
