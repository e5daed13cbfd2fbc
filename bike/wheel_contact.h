// A wheel against the terrain: its deepest tyre contact, the soft contact joint with the tile's grip, rolling resistance.
#pragma once
#include <cstdint>

#include "bike/contact_geometry.h"

struct terrain_record;
struct wheel_record;

// Spring and damper of a tyre contact pressed in by depth: soft at a touch, stiff once the tube is pressed flat.
struct contact_softness {
  float spring;  // 1000 + 24000 u^3, u = min(1, depth / tube_radius)
  float damper;  // 200 + 2300 u^3
  float load;    // u
};
contact_softness wheel_contact_softness(float depth, float tube_radius);

// The tile's friction coefficient at a squared slip speed, linear in the square between its friction points.
float tile_friction(const terrain_record* terrain, int32_t tile, float slip_squared);
// The tile's rolling resistance at a rolling speed and load factor u (low at a touch, high at full load).
float tile_roll_resist(const terrain_record* terrain, int32_t tile, float speed, float load);
// The tile number under world (x, z), both clamped onto the tile map.
int32_t terrain_tile_at(const terrain_record* terrain, float x, float z);

// 1 when the wheel touches the ground this tick: writes the wheel's contact, adds one contact joint to
// contact_group and the rolling-resistance force. 0 (contact depth 0, nothing added) otherwise.
int wheel_contact(const terrain_record* terrain, wheel_record* wheel, float grip_factor);
// The deepest contact of the wheel's tyre with the terrain (depth <= 0: none), normal upward and unit.
contact_result wheel_terrain_contact_point(const terrain_record* terrain, const wheel_record* wheel);
// The first contact found from the middle of the footprint outward, for the dirt spray; adds and writes nothing.
contact_result wheel_terrain_probe(const terrain_record* terrain, const wheel_record* wheel);
