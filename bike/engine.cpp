// Engine, clutch, gearbox and brakes: torque from the curves, the drive coupling to the rear wheel, shifting, braking.
#include "bike/engine.h"

#include <cmath>

#include "base/math_constants.h"
#include "bike/bike_record.h"
#include "bike/bike_setup.h"
#include "race/race_services.h"

namespace {

constexpr double RPM_PER_RAD_S = 60 / (2 * PI);
constexpr float TWO_PI_F = 2 * PI_F;

float clampf(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }

bool touches(const wheel_record& w) { return w.contact.depth > 0; }

// A contact point sliding faster than 2 feet per second.
bool slides(const wheel_record& w) {
  const float* v = w.contact.velocity;
  return v[0] * v[0] + v[1] * v[1] + v[2] * v[2] > 4;
}

// Overall ratio: engine turns per rear wheel turn in the selected gear.
float overall_ratio(const bike_record* b) {
  return b->stock.gear_ratio[b->gear] * b->stock.primary_ratio * b->final_drive;
}

float wrap_once(float a) {
  if (a > PI_F) return a - TWO_PI_F;
  if (a < -PI_F) return a + TWO_PI_F;
  return a;
}

// Into -pi..pi by whole turns; a runaway value that no subtraction could change ends at 0.
float wrap(float a) {
  if (!std::isfinite(a)) return 0;
  if (std::fabs(a) > 64 * PI_F) a = std::fmod(a, TWO_PI_F);
  while (a > PI_F) a -= TWO_PI_F;
  while (a < -PI_F) a += TWO_PI_F;
  return a;
}

float curve_at(const float* curve, int i, int j, float f) { return curve[i] + (curve[j] - curve[i]) * f; }

}  // namespace

float bike_engine_rpm(const bike_record* b) { return static_cast<float>(b->engine_speed * RPM_PER_RAD_S); }

float bike_engine_torque(const bike_record* b) {
  float r = bike_engine_rpm(b);
  float x = clampf(static_cast<float>(r * 0.002), 0, 49);  // the product in double, then rounded
  if (std::isnan(x)) x = 0;
  int i = static_cast<int>(std::floor(x));
  float f = x - static_cast<float>(i);
  int j = i + 1 > 49 ? 49 : i + 1;
  float closed = curve_at(b->stock.torque_closed, i, j, f);
  float open = curve_at(b->stock.torque_open, i, j, f);
  float t = closed + (open - closed) * b->throttle;
  if ((b->assist_flags & ASSIST_WHEELIE_CUT) && !touches(b->front_wheel) && touches(b->rear_wheel) && t > 0) {
    dVector3 w;
    const dReal* aw = dBodyGetAngularVel(b->frame_body);
    dBodyVectorFromWorld(b->frame_body, aw[0], aw[1], aw[2], w);
    if (w[0] > -0.03125) t = 0;  // the nose is still rising
  }
  return t;
}

void bike_auto_shift(bike_record* b) {
  if (!(b->assist_flags & ASSIST_AUTO_SHIFT)) return;
  if (sim_tick % 32 != 0) return;  // (first: the hinge angle below is dear)
  if (!(dJointGetHingeAngle(b->swingarm_hinge) < -0.01)) return;  // the rear suspension must carry weight
  if (touches(b->rear_wheel) && slides(b->rear_wheel)) return;
  const stock_bike& s = b->stock;
  double wheel_rpm = dJointGetHingeAngleRate(b->rear_axle) * s.gear_ratio[b->gear] * s.primary_ratio *
                     b->final_drive * RPM_PER_RAD_S;
  int32_t g;
  if (wheel_rpm < s.downshift_rpm)
    g = b->gear - 1;
  else if (wheel_rpm > s.upshift_rpm)
    g = b->gear + 1;
  else
    return;
  g = g < 0 ? 0 : g > 5 ? 5 : g;
  while (g > 0 && s.gear_ratio[g] <= 0) --g;
  b->gear = g;
}

void bike_drivetrain_step(bike_record* b) {
  const stock_bike& s = b->stock;
  const float n = overall_ratio(b);
  const float te = bike_engine_torque(b);
  const float theta = static_cast<float>(dJointGetHingeAngle(b->rear_axle));
  const float d = wrap_once(b->drive_angle - theta);

  const float r = bike_engine_rpm(b);
  const float a = b->auto_clutch_rpms;
  float ce = b->clutch;
  if (r <= a + 2000) ce = std::fmin(b->clutch, clampf((r - a) / 2000, 0, 1));  // no stalling: slips at low rpm

  const float w = static_cast<float>(dJointGetHingeAngleRate(b->rear_axle));
  const float damping = clampf((b->engine_speed - n * w) * s.drive_damping, -500, 500);
  float tc = damping + s.drive_stiffness * d;
  if (tc < 0) ce = b->clutch;  // engine braking passes whatever the engine speed
  tc = clampf(tc, -1000000, 1000000);

  const float windup = ce * (PI_F / 4);
  if (d > windup) b->drive_angle = theta + windup;
  if (d < -windup) b->drive_angle = theta - windup;

  const float t = ce * ce * tc;
  dBodyAddRelTorque(b->rear_wheel_body, -t, 0, 0);
  dBodyAddRelTorque(b->frame_body, t, 0, 0);

  const float alpha = (te - t / n) / b->engine_inertia;
  b->engine_speed += TICK_SECONDS * alpha;
  b->drive_angle = wrap(b->drive_angle + TICK_SECONDS * b->engine_speed / n);
}

void bike_brakes(bike_record* b) {
  float front = b->brake_torque * b->front_brake;
  if ((b->assist_flags & ASSIST_FRONT_ANTILOCK) && touches(b->front_wheel) && slides(b->front_wheel)) front = 0;
  if ((b->assist_flags & ASSIST_WHEELIE_BRAKE) && touches(b->front_wheel) && !touches(b->rear_wheel)) front = 0;
  dJointSetHingeParam(b->front_axle, dParamVel, 0);
  dJointSetHingeParam(b->front_axle, dParamFMax, front);

  float rear = b->rear_brake_torque * b->rear_brake;
  if ((b->assist_flags & ASSIST_REAR_ANTILOCK) && touches(b->rear_wheel) && slides(b->rear_wheel)) rear = 0;
  dJointSetHingeParam(b->rear_axle, dParamVel, 0);
  dJointSetHingeParam(b->rear_axle, dParamFMax, rear);
}
