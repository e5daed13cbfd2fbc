// Device ids, the window's device list, its polling and its closing.
#include "platform/quav_input_device.h"

#include <cstring>

#include "platform/quav_window.h"

// Walks the window's linked list of devices to find, poll and close them. Ids are derived from
// names and checked against that list. Closing empties the list before it destroys the records.
quav_input_device* quav_device_find(quav_window* window, const char* name) {
  if (!window) return nullptr;
  for (quav_input_device* d = window->devices; d; d = d->next)
    if (std::strcmp(d->name, name) == 0) return d;
  return nullptr;
}

quav_input_device* quav_device_by_id(quav_window* window, int32_t id) {
  if (!window) return nullptr;
  for (quav_input_device* d = window->devices; d; d = d->next)
    if (d->id == id) return d;
  return nullptr;
}

int32_t quav_device_id(quav_window* window, const char* name) {
  int32_t even = 0, odd = 0;
  for (size_t i = 0; name[i]; ++i) (i % 2 ? odd : even) += static_cast<signed char>(name[i]);
  // "Mouse" sums to 295 (even places) and 226 (odd): 226 * 256 + 295 = 58151, masked to 25383. The
  // low 16 bits stay free for the button index.
  uint32_t id = (static_cast<uint32_t>(odd * 256 + even) & 0x7fffu) << 16;
  for (int32_t tries = 0; tries < 65535; ++tries) {
    if (id != 0 && !quav_device_by_id(window, static_cast<int32_t>(id))) return static_cast<int32_t>(id);
    // Steps to the next number, wrapping within 15 bits.
    id = (id + 65536u) & 0x7fffffffu;
  }
  return 0;
}

void quav_devices_poll(quav_input_device* first) {
  for (quav_input_device* d = first; d; d = d->next)
    if (d->buttons_in_use) d->poll(d);
}

void quav_devices_close(quav_window* window) {
  quav_input_device* d = window->devices;
  window->devices = nullptr;
  while (d) {
    // Read first, because destroy frees the record.
    quav_input_device* next = d->next;
    if (d->open_count > 0) {
      d->open_count = 0;
      d->close(d);
    }
    d->destroy(d);
    d = next;
  }
}

const char* const* quav_axis_names(quav_window* window) { return window ? window->axis_names : nullptr; }
