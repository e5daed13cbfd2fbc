// Capturing a control binding from the next key, button or moved axis (the controls menu starts a capture).
#include "shell/binding_capture.h"

#include <cmath>

#include "base/array.h"
#include "base/intern.h"
#include "platform/quav_axis.h"
#include "platform/quav_control.h"
#include "platform/quav_log.h"
#include "shell/settings_records.h"
#include "shell/shell_services.h"

control_binding* binding_capture = nullptr;
growable_array capture_axes = {};
growable_array capture_axis_names = {};

void binding_capture_end() {
  for (int32_t i = 0; i < capture_axes.count; ++i) quav_axis_close(array_get<quav_axis*>(&capture_axes, i));
  array_free(&capture_axes);
  array_free(&capture_axis_names);
  binding_capture = nullptr;
  if (verbose_level >= 1) quav_log("Done watching pots\n");
}

int binding_capture_event(quav_window* window, int32_t code, int32_t pressed, int32_t esc_code) {
  if (!binding_capture || !pressed) return 0;
  if (code == esc_code) {
    binding_capture_end();
    return 1;
  }
  const char* name = quav_control_name(window, code);
  if (!name) return 1;
  control_binding* b = binding_capture;
  b->key_name = name;
  b->key_code = code;
  // Resolved as start-up resolves a key name: a controller's button only sends events once one of its buttons is
  // looked up, so without this the captured button would do nothing until the next start.
  int32_t resolved = 0;
  if (quav_control_lookup(window, &resolved, name)) b->key_code = resolved;
  b->axis_name = nullptr;
  quav_axis_close(b->axis);
  b->axis = nullptr;
  binding_capture_end();
  return 1;
}

void binding_capture_check_axes() {
  if (!binding_capture) return;
  int32_t best = -1;
  float best_v = 0;
  for (int32_t i = 0; i < capture_axes.count; ++i) {
    float v = float(quav_axis_read(array_get<quav_axis*>(&capture_axes, i))) / 32768.0f;
    if (best < 0 || std::fabs(v) > std::fabs(best_v)) best = i, best_v = v;
  }
  if (best < 0 || !(std::fabs(best_v) > 0.5f)) return;
  control_binding* b = binding_capture;
  b->key_name = nullptr;
  b->key_code = 0;
  // The name outlives the window's device list: the configuration is written after the window is gone.
  b->axis_name =
      best < capture_axis_names.count ? intern_string(array_get<const char*>(&capture_axis_names, best)) : nullptr;
  quav_axis_close(b->axis);
  b->axis = array_get<quav_axis*>(&capture_axes, best);
  array_get<quav_axis*>(&capture_axes, best) = nullptr;  // kept open for the binding
  b->axis_min = best_v > 0 ? 0.0625f : -0.0625f;
  b->axis_max = best_v > 0 ? 0.9375f : -0.9375f;
  binding_capture_end();
}
