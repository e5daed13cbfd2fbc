// The local rider's description from the rider settings.
#include <cstring>

#include "shell/first_race.h"
#include "shell/settings.h"
#include "shell/shell_services.h"

namespace {

// The choice's current item, null when the index lies outside its items.
const char* current_item(const choice_setting& c) {
  return c.items && c.index >= 0 && c.index < c.count ? c.items[c.index] : nullptr;
}

}  // namespace

void local_rider_from_settings() {
  local_rider.bike = current_item(bike_setting);
  local_rider.gear = current_item(rider_texture_setting);
  local_rider.helmet = current_item(head_texture_setting);
  local_rider.skin = current_item(bike_texture_setting);
  local_rider.wheels = current_item(wheel_texture_setting);
  std::memset(local_rider.number, 0, sizeof local_rider.number);
  if (number_setting.buffer) std::strncpy(local_rider.number, number_setting.buffer, sizeof local_rider.number - 1);
}
