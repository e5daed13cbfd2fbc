// The local rider's description from the rider settings.
#include <cstring>

#include "shell/first_race.h"
#include "shell/settings.h"
#include "shell/shell_services.h"
#include "shell/texture_variants.h"

namespace {

// The choice's current item, null when the index lies outside its items.
const char* current_item(const choice_setting& c) {
  return c.items && c.index >= 0 && c.index < c.count ? c.items[c.index] : nullptr;
}

// The data path of the variant the choice shows ("@..."), null for the default or an index outside the list.
const char* variant_path(const choice_setting& c, const texture_variant_list& list) {
  if (c.items != list.names.data() || c.index < 0 || size_t(c.index) >= list.paths.size()) return nullptr;
  return list.paths[size_t(c.index)];
}

}  // namespace

void local_rider_from_settings() {
  local_rider.bike = current_item(bike_setting);
  local_rider.gear = variant_path(rider_texture_setting, rider_body_variants);
  local_rider.helmet = variant_path(head_texture_setting, rider_head_variants);
  local_rider.skin = variant_path(bike_texture_setting, bike_variants);
  local_rider.wheels = variant_path(wheel_texture_setting, wheel_variants);
  std::memset(local_rider.number, 0, sizeof local_rider.number);
  if (number_setting.buffer) std::strncpy(local_rider.number, number_setting.buffer, sizeof local_rider.number - 1);
}
