// What the floors below the bike ask of it: the state frames' height origin and one sphere's contact with the ground.
#pragma once

#include "base/vec3.h"

struct terrain_record;
struct dxBody;  // dBodyID

// The lowest height a rider state frame can carry (Y0 of the terrain box the frames are stored in): the terrain's
// minimum height when its track was loaded, taken once, since ruts lower the running minimum and a frame measured
// from that would replay at the wrong height. The track loader sets it; 0 until then.
extern float rider_state_height_origin;

// One sphere against the terrain with friction mu across direction and mu2 along it; with a body the contact
// becomes a joint in contact_group. 1 on a contact. The bike points it at its own code (bike_doors_install); until
// then nothing touches and it gives 0.
extern int (*sphere_terrain_contact_aniso)(const terrain_record* terrain, vec3 centre, float radius, float mu,
                                           float mu2, vec3 direction, dxBody* body);
