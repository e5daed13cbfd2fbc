// Points the bike's doors at the bike's own code.
#include "bike/bike_doors.h"

#include "bike/bike_services.h"
#include "bike/shape_contact.h"

void bike_doors_install() { sphere_terrain_contact_aniso = bike_sphere_terrain_contact_aniso; }
