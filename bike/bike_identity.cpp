// Readers of a bike's identity: main bodies, stock name and class, race number, texture names.
#include "bike/bike_identity.h"

#include "bike/bike_record.h"
#include "graphics/texture_cache.h"

// Hands out what the bike record holds, without copying and without a test for a null bike, while
// the texture names are looked up by id at each call.
dBodyID bike_frame_body(bike_record* b) { return b->frame_body; }
dBodyID bike_rider_body(bike_record* b) { return b->rider_body; }
const char* bike_name(const bike_record* b) { return b->stock.name; }
const char* bike_class(const bike_record* b) { return b->stock.bike_class; }
// Points into the record itself, so it is valid only until bike_free.
const char* bike_rider_number(const bike_record* b) { return b->number; }
const char* bike_gear_texture_name(const bike_record* b) { return texture_name(b->gear_texture); }
const char* bike_helmet_texture_name(const bike_record* b) { return texture_name(b->helmet_texture); }
const char* bike_skin_texture_name(const bike_record* b) { return texture_name(b->skin_texture); }
const char* bike_wheels_texture_name(const bike_record* b) { return texture_name(b->wheels_texture); }
