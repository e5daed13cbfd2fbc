// The texture variant lists of the rider and bike choices, built from the file index.
#include "shell/texture_variants.h"

#include <cstring>
#include <string>

#include "base/file_index.h"
#include "base/intern.h"
#include "shell/settings.h"

// Turns the image names in the file index into the item lists of four texture choices. Each list
// pairs a path with a shown name at the same position, with the default at 0. The choices point
// straight into the vectors' storage, so rebuilding a list must be followed by make_items before
// its choice is read again.
texture_variant_list rider_body_variants, rider_head_variants, bike_variants, wheel_variants;

namespace {

bool ends_with(const std::string& s, const char* tail) {
  const size_t n = std::strlen(tail);
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

void make_items(choice_setting* choice, const texture_variant_list& list) {
  choice->items = list.names.data();
  choice->count = static_cast<int32_t>(list.names.size());
  // A shorter list can leave the old index past its end; 0 always exists because of the default
  // entry.
  if (choice->index < 0 || choice->index >= choice->count) choice->index = 0;
}

const char* bike_prefix() {
  const int32_t i = bike_setting.index;
  return i >= 0 && i < BIKE_CHOICE_COUNT ? bike_texture_prefixes[i] : "";
}

}  // namespace

void list_texture_variants(texture_variant_list* list, const char* prefix) {
  list->paths.assign(1, nullptr);
  list->names.assign(1, "default");
  const char* const* names = file_list();
  // Returning here still leaves the list with its default entry.
  if (!names || !prefix) return;
  const size_t prefix_length = std::strlen(prefix);
  for (int32_t i = 0; names[i]; ++i) {
    const std::string name = names[i];
    size_t tail;
    if (ends_with(name, ".png") && !ends_with(name, "_norm.png") && !ends_with(name, "_spec.png")) {
      // The length of the ending to cut from the shown name: 4 for ".png", 10 for ".png.scram".
      tail = 4;
    } else if (ends_with(name, ".png.scram") && !ends_with(name, "_norm.png.scram") &&
               !ends_with(name, "_spec.png.scram")) {
      tail = 10;
    } else {
      continue;
    }
    const size_t slash = name.rfind('/');
    const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    // The size test keeps the subtraction below from wrapping when prefix and ending overlap.
    // "wheels-red.png" with prefix "wheels-" has 14 characters, and 14 - 7 - 4 leaves the 3 of
    // "red".
    if (base.compare(0, prefix_length, prefix) != 0 || base.size() < prefix_length + tail) continue;
    std::string path = "@" + name;
    if (tail == 10) path.resize(path.size() - 6);  // without ".scram"
    list->paths.push_back(intern_string(path.c_str()));
    list->names.push_back(intern_string(base.substr(prefix_length, base.size() - prefix_length - tail).c_str()));
  }
}

void texture_variants_for_choices() {
  list_texture_variants(&rider_body_variants, "rider_body-");
  list_texture_variants(&rider_head_variants, "rider_head-");
  list_texture_variants(&bike_variants, bike_prefix());
  list_texture_variants(&wheel_variants, "wheels-");
  make_items(&rider_texture_setting, rider_body_variants);
  make_items(&head_texture_setting, rider_head_variants);
  make_items(&bike_texture_setting, bike_variants);
  make_items(&wheel_texture_setting, wheel_variants);
}

void bike_texture_variants_rebuild() {
  list_texture_variants(&bike_variants, bike_prefix());
  // Reset before make_items, which would otherwise keep an old index that happens to fit the new
  // bike's list.
  bike_texture_setting.index = 0;
  make_items(&bike_texture_setting, bike_variants);
}
