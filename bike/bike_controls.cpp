// Control inputs of a bike: the nine channel setters, gear selection and the readers of the controls.
#include "bike/bike_controls.h"

#include "bike/bike_record.h"
#include "bike/bike_setup.h"

namespace {

bool rider_down(const bike_record* b) { return b->fall_timer > 0; }

// The gear index clamped to 0..5 and stepped down past the gears the bike does not have.
int32_t usable_gear(const bike_record* b, int32_t g) {
  g = g < 0 ? 0 : g > 5 ? 5 : g;
  while (g > 0 && b->stock.gear_ratio[g] <= 0) --g;
  return g;
}

}  // namespace

void bike_set_throttle(bike_record* b, float v) { b->throttle = rider_down(b) ? 0 : setup_clamp(v, 0, 1); }
void bike_set_clutch(bike_record* b, float v) { b->clutch = setup_clamp(v, 0, 1); }
void bike_set_front_brake(bike_record* b, float v) { b->front_brake = setup_clamp(v, 0, 1); }
void bike_set_rear_brake(bike_record* b, float v) { b->rear_brake = setup_clamp(v, 0, 1); }
void bike_set_steer(bike_record* b, float v) { b->steer = setup_clamp(v, -1, 1); }
void bike_set_sit_dab(bike_record* b, float v) { b->sit_dab = rider_down(b) ? 0 : setup_clamp(v, 0, 1); }
void bike_set_back_up(bike_record* b, float v) { b->back_up = rider_down(b) ? 0 : setup_clamp(v, 0, 1); }
void bike_set_lean(bike_record* b, float v) { b->lean = rider_down(b) ? 0 : setup_clamp(v, -1, 1); }

void bike_shift_gear(bike_record* b, int32_t step) {
  if (rider_down(b) || step == b->last_shift || step < -1 || step > 1) return;
  b->last_shift = step;
  b->gear = usable_gear(b, b->gear + step);
}

void set_gear(bike_record* b, int32_t index) { b->gear = usable_gear(b, index); }

float bike_throttle(const bike_record* b) { return b->throttle; }
float bike_clutch(const bike_record* b) { return b->clutch; }
int32_t bike_gear(const bike_record* b) { return b->gear; }

float bike_speed_mph(const bike_record* b) {
  const dReal* v = dBodyGetLinearVel(b->frame_body);
  const dReal* r = dBodyGetRotation(b->frame_body);  // rows of 4; the body z axis is column 2
  double forward = v[0] * r[2] + v[1] * r[6] + v[2] * r[10];
  return static_cast<float>(-forward * 15.0 / 22.0);
}
