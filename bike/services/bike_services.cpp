// Storage of the bike's doors for the floors below it, with do-nothing defaults until the bike installs its own.
#include "bike/bike_services.h"

namespace {

int no_contact(const terrain_record*, vec3, float, float, float, vec3, dxBody*) { return 0; }

}  // namespace

float rider_state_height_origin = 0.0f;
int (*sphere_terrain_contact_aniso)(const terrain_record*, vec3, float, float, float, vec3, dxBody*) = no_contact;
