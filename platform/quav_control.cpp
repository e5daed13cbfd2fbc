// Control lookups by name and display names of codes, over the key names and the window's devices.
#include "platform/quav_control.h"

#include <cstdio>

#include "platform/quav_control_alias.h"
#include "platform/quav_input_device.h"
#include "platform/quav_intern.h"
#include "platform/quav_keys.h"

int quav_control_lookup(quav_window* window, int32_t* code, const char* name) {
  if (!name) return 0;
  name = quav_alias_lookup(name);
  if (quav_key_lookup(code, name)) return 1;
  char device_name[64];
  int index = -1;
  if (std::sscanf(name, "%63[^.].key[%d]", device_name, &index) != 2 &&
      std::sscanf(name, "%63s button %d", device_name, &index) != 2)
    return 0;
  // Every button the device keeps, so that the names quav_control_name gives read back.
  if (index < 0 || index >= QUAV_MAX_DEVICE_BUTTONS) return 0;
  quav_input_device* device = quav_device_find(window, device_name);
  if (!device || index >= device->button_count) return 0;
  device->buttons_in_use = device->enable_buttons(device);
  *code = device->id + index;
  return 1;
}

const char* quav_control_name(quav_window* window, int32_t code) {
  if (const char* key = quav_key_name(code)) return key;
  quav_input_device* device = quav_device_by_id(window, code & ~0xffff);
  if (!device || (code & ~0xffff) == 0) return nullptr;
  // The whole index, so that every button of a device with more than 256 has a name of its own.
  char name[1100];
  std::snprintf(name, sizeof name, "%.1000s button %d", device->name, code & 0xffff);
  return quav_intern(name);
}
