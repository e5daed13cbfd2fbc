// The texture variants behind the "Riding Gear", "Helmet", "Bike Graphics" and "Wheel Graphics" choices.
#pragma once
#include <cstdint>
#include <vector>

// One list: the data path of each variant ("@" + its indexed name; null for the first, the default) and its shown
// name ("default" first); always the same length, at least 1 once built.
struct texture_variant_list {
  std::vector<const char*> paths;
  std::vector<const char*> names;
};
extern texture_variant_list rider_body_variants;  // prefix "rider_body-"
extern texture_variant_list rider_head_variants;  // prefix "rider_head-"
extern texture_variant_list bike_variants;        // the texture prefix of the chosen bike
extern texture_variant_list wheel_variants;       // prefix "wheels-"

// Rebuilds list from the file index: every ".png" or ".png.scram" image but "_norm" and "_spec" maps whose base
// name (after the last "/") begins with prefix.
void list_texture_variants(texture_variant_list* list, const char* prefix);

// The four lists built and made the items of their choices (index kept when it still fits, else 0).
void texture_variants_for_choices();
// The bike graphics list again for the current "Bike", and "Bike Graphics" back to "default".
void bike_texture_variants_rebuild();
