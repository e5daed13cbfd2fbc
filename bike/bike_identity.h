// Who a bike is: its two main bodies, its stock name and class, its race number and the names of its textures.
#pragma once
#include <ode/ode.h>

struct bike_record;

dBodyID bike_frame_body(bike_record* bike);
dBodyID bike_rider_body(bike_record* bike);
const char* bike_name(const bike_record* bike);
const char* bike_class(const bike_record* bike);
const char* bike_rider_number(const bike_record* bike);
// The cached names of the textures in use; null when the id is not in the texture cache.
const char* bike_gear_texture_name(const bike_record* bike);
const char* bike_helmet_texture_name(const bike_record* bike);
const char* bike_skin_texture_name(const bike_record* bike);
const char* bike_wheels_texture_name(const bike_record* bike);
