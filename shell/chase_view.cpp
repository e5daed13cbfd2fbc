// A view from behind and above the viewed rider, the first-person view's stand-in until the cameras arrive.
#include "shell/chase_view.h"

#include <ode/ode.h>

#include <cmath>

#include "bike/bike_identity.h"
#include "scene/scene_frame.h"
#include "shell/shell_services.h"
#include "scene/scene_services.h"

void chase_view_draw(dxBody* body, int32_t slot) {
  if (!body) return;
  const dReal* p = dBodyGetPosition(body);
  const dReal* r = dBodyGetRotation(body);
  // The bike faces its body's -z; the camera looks along that heading from behind.
  float fx = float(-r[2]), fz = float(-r[10]);
  float n = std::sqrt(fx * fx + fz * fz);
  if (n < 1e-6f) fx = 0, fz = -1, n = 1;
  fx /= n, fz /= n;
  float target[3] = {float(p[0]) + fx * 4, float(p[1]) + 1.5f, float(p[2]) + fz * 4};
  float eye[3] = {float(p[0]) - fx * 10, float(p[1]) + 4.5f, float(p[2]) - fz * 10};
  float b[3] = {eye[0] - target[0], eye[1] - target[1], eye[2] - target[2]};
  float lb = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
  for (float& v : b) v /= lb;
  float right[3] = {b[2], 0, -b[0]};
  float lr = std::sqrt(right[0] * right[0] + right[2] * right[2]);
  right[0] /= lr, right[2] /= lr;
  float up[3] = {b[1] * right[2] - b[2] * right[1], b[2] * right[0] - b[0] * right[2], b[0] * right[1] - b[1] * right[0]};
  float rotation[9] = {right[0], up[0], b[0], right[1], up[1], b[1], right[2], up[2], b[2]};
  scene_draw(eye, rotation, field_of_view, -1);  // seen from outside: no rider is hidden
  (void)slot;
}

void chase_view_draw_bike(bike_record* bike) {
  if (bike) chase_view_draw(bike_rider_body(bike), -1);
}
