// A view from behind and above the viewed rider, the first-person view's stand-in until the cameras arrive.
#pragma once
#include <cstdint>

struct dxBody;
struct bike_record;

// Draws the race from 10 ft behind and 4.5 ft above the rider's bike, looking along its heading.
void chase_view_draw(dxBody* rider_body, int32_t slot);
// The same for a rider (nothing for null), the third-person view's stand-in.
void chase_view_draw_bike(bike_record* bike);
