// The cursor device: no buttons, axis 0 the pointer's x and axis 1 its y in client pixels.
#include "platform/quav_input_device_cursor.h"

#include <cstdlib>

#include "platform/host/host_window.h"
#include "platform/quav_control_alias.h"
#include "platform/quav_input_device.h"
#include "platform/quav_window.h"

namespace {

// Adds one device to the window's list, built as a table of callbacks. Each axis read asks the
// host for the position at that moment, so nothing is gathered beforehand and poll, open and close
// have no work to do. The init call allocates the device and the destroy callback frees it.
int cursor_enable_buttons(quav_input_device*) { return 1; }
int cursor_open(quav_input_device*) { return 1; }
void cursor_close(quav_input_device*) {}
void cursor_poll(quav_input_device*) {}
void cursor_destroy(quav_input_device* device) { std::free(device); }

int32_t cursor_read_axis(quav_input_device* device, int32_t index) {
  // Stays 0 for both axes while the window has no host handle.
  int32_t x = 0, y = 0;
  if (device->window->handle) host_window_cursor_position(device->window->handle, &x, &y);
  return index == 0 ? x : y;
}

}  // namespace

int quav_cursor_device_init(quav_window* window) {
  // Zeroed memory leaves the fields not set below null or 0.
  auto* device = static_cast<quav_input_device*>(std::calloc(1, sizeof(quav_input_device)));
  if (!device) return 0;
  device->window = window;
  device->name = "cursor";
  device->id = quav_device_id(window, device->name);
  device->axis_count = 2;
  device->enable_buttons = cursor_enable_buttons;
  device->open = cursor_open;
  device->close = cursor_close;
  device->read_axis = cursor_read_axis;
  device->poll = cursor_poll;
  device->destroy = cursor_destroy;
  device->next = window->devices;
  window->devices = device;
  quav_alias_add("cursor-x", "cursor.axis[0]");
  quav_alias_add("cursor-y", "cursor.axis[1]");
  return 1;
}
