// Axis handles: name parsing, device reference counts, and reads through the device.
#include "platform/quav_axis.h"

#include <cstdio>
#include <cstdlib>

#include "platform/quav_check.h"
#include "platform/quav_control_alias.h"
#include "platform/quav_input_device.h"

// Turns an axis name into a heap handle holding a device and an index, and reads the value through
// that device. Handles share the device's open_count, so each successful open needs exactly one
// close.
quav_axis* quav_axis_open(quav_window* window, const char* name) {
  if (!name) return nullptr;
  name = quav_alias_lookup(name);
  char device_name[64];
  int index = -1;
  // A form counts only when it yields both parts. "Joystick1 axis 0" has no dot, so the first
  // pattern takes the whole text as the name and returns 1; the second then overwrites it with
  // Joystick1 and index 0.
  if (std::sscanf(name, "%63[^.].axis[%d]", device_name, &index) != 2 &&
      std::sscanf(name, "%63s axis %d", device_name, &index) != 2)
    return nullptr;
  if (index < 0) return nullptr;
  quav_input_device* device = quav_device_find(window, device_name);
  if (!device || index >= device->axis_count) return nullptr;
  auto* axis = static_cast<quav_axis*>(std::malloc(sizeof(quav_axis)));
  if (!axis) return nullptr;
  *axis = quav_axis{device, index};
  if (device->open_count > 0) {
    ++device->open_count;
  } else if (device->open(device)) {
    device->open_count = 1;
  } else {
    std::free(axis);
    return nullptr;
  }
  return axis;
}

int32_t quav_axis_read(quav_axis* axis) {
  if (!axis) return 0;
  QUAV_CHECK(axis->index >= 0 && axis->index < axis->device->axis_count);
  return axis->device->read_axis(axis->device, axis->index);
}

void quav_axis_close(quav_axis* axis) {
  if (!axis) return;
  quav_input_device* device = axis->device;
  if (--device->open_count <= 0) {
    device->close(device);
    device->open_count = 0;
  }
  std::free(axis);
}
