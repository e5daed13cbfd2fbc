// The control map at run time: binding the controls, key events, axis reads and the nine channel sums.
#include "shell/control_map.h"

#include "platform/quav_axis.h"
#include "platform/quav_control.h"
#include "shell/settings.h"

// Turns key events and axis readings into channel values through the control_map table, which ends
// at a row with no binding. Binding comes first and fills in key codes and axis handles. Key
// events then write row values as they arrive, and the per-tick sum refreshes the axis rows before
// adding the scaled values into their channels.
void control_binding_bind(quav_window* window, control_binding* binding) {
  binding->key_code = 0;
  if (binding->axis) {
    quav_axis_close(binding->axis);
    binding->axis = nullptr;
  }
  if (binding->key_name) {
    int32_t code = 0;
    if (quav_control_lookup(window, &code, binding->key_name)) binding->key_code = code;
  } else if (binding->axis_name) {
    binding->axis = quav_axis_open(window, binding->axis_name);
  }
}

void control_map_bind(quav_window* window) {
  for (control_map_row* row = control_map; row->binding; ++row) {
    control_binding_bind(window, row->binding);
    row->value = 0.0f;
  }
  static constexpr int32_t commands[] = {BINDING_PAUSE,         BINDING_STEP,      BINDING_REWIND,
                                         BINDING_SKIP,          BINDING_NEXT_BIKE, BINDING_PREVIOUS_BIKE,
                                         BINDING_CHAT,          BINDING_SCREENSHOT};
  for (int32_t index : commands) control_binding_bind(window, &control_bindings[index]);
}

void control_map_key(int32_t code, int pressed) {
  if (code == 0) return;  // an unresolved binding has code 0 and never matches
  // The scan goes on after a match, because several rows may share one key. The value stays until
  // the release event, so a held key counts in every sum.
  for (control_map_row* row = control_map; row->binding; ++row)
    if (row->binding->key_code == code) row->value = pressed ? 1.0f : 0.0f;
}

float control_axis_input(const control_binding* binding, int32_t raw) {
  const float range = binding->axis_max - binding->axis_min;
  if (range == 0.0f) return 0.0f;
  // The range may run backwards: with axis_min 0 and axis_max -1, raw -16384 gives -0.5 / -1 =
  // 0.5.
  const float v = (static_cast<float>(raw) / 32768.0f - binding->axis_min) / range;
  return !(v > 0.0f) ? 0.0f : v > 1.0f ? 1.0f : v;  // also 0 for a range that is not a number
}

void control_map_sum(float channels[CONTROL_CHANNEL_COUNT]) {
  for (int32_t c = 0; c < CONTROL_CHANNEL_COUNT; ++c) channels[c] = 0.0f;
  for (control_map_row* row = control_map; row->binding; ++row) {
    if (row->binding->axis) row->value = control_axis_input(row->binding, quav_axis_read(row->binding->axis));
    // Sums are not clamped, and a row whose channel is out of range adds to none.
    if (row->channel >= 0 && row->channel < CONTROL_CHANNEL_COUNT) channels[row->channel] += row->scale * row->value;
  }
}
