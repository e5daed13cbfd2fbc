// The dirt the wheels throw: particles asked of the scene from the spray types of the ground tile under each wheel.
#pragma once
#include <cstdint>

struct bike_record;
struct wheel_record;

// The particles of one tick of both wheels: a budget of roost_frequency / 100 a wheel (the remainder a chance of
// one more), the front wheel's spray at most pi/8 wide, the rear's up to 2 pi. contacts_current is 0 for a replayed
// rider, whose wheel contacts are probed here.
void bike_roost(bike_record* bike, int32_t contacts_current);
// One wheel's particles, at most budget per spray type, spread at most spread_limit radians around the tread.
void wheel_roost_emit(wheel_record* wheel, int32_t contacts_current, int32_t budget, float spread_limit);

// The particle budget of a wheel for one tick from the setting and a random draw.
int32_t roost_budget(int32_t frequency, uint32_t draw);
// The particles a spray type of count throws: floor(count), and one more when u31 < its fraction; at most budget.
int32_t roost_count(float count, float u31, int32_t budget);

extern int32_t roost_frequency;  // dirt particles per wheel per tick in hundredths, 0..1000 ("Roost Density", 250)
