// Wheel ruts: points where the wheels push the ground, dug out and piled beside once the bike has moved on.
#pragma once

struct bike_record;
struct wheel_record;

// The ring holds at most this many rut points: one entry always stays free.
constexpr int EROSION_RING_CAPACITY = 1023;

// Records a rut point for a wheel on the ground when its speed-weighted push is strong enough and the ring has room.
void wheel_erosion_mark(bike_record* bike, wheel_record* wheel);
// One tick of ruts: both wheels' rut points, then up to four of the oldest points that lie 10 units or more from
// the frame are dug out of the current terrain and piled against the push.
void bike_erosion_step(bike_record* bike);
// Rut points waiting in the ring.
int bike_erosion_pending(const bike_record* bike);

extern float erode_amount;  // strength of the wheel ruts; 0 (off) unless "--erode" gives a value
