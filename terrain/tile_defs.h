// Ground tile definitions: grip, rolling resistance, dirt spray and erosion per tile, and the tile codes.
#pragma once
#include <cstdint>

#include "graphics/texture_cache.h"

struct stream;
struct terrain_record;

constexpr int32_t MAX_TILES = 256;

// One dirt-spray definition of a tile.
struct roost_type {
  int32_t kind;            // 0 empty (ends the list), 1 spray thrown by a slipping wheel, 2 splash to both sides
  texture_id texture;      // particle picture ("@roost.png" by default)
  float count;             // particles per tick; the fraction is the chance of one more
  float dig;               // stored only
  float slip_threshold;    // kind 1 sprays only while the wheel slips at least this fast
  float slow_angle;        // spread angle at slow_speed and below
  float fast_angle;        // spread angle at fast_speed and above
  float slow_speed;        // wheel angular speed of the wide end of the spread ramp
  float fast_speed;        // wheel angular speed of the narrow end
  float size;              // particle size at birth
  float grow;              // size gained per second
  float drag;              // fraction of velocity lost per second
  float vscale;            // speed factor (splash: random factor in [0, vscale))
  float randomize;         // random velocity per axis, uniform in [-randomize/2, randomize/2)
  uint8_t r, g, b, a;      // colour at birth
  int8_t fade_r, fade_g, fade_b, fade_a;  // change of each colour byte per tick
};

// (a << 16) | (b << 8) | mask: ground types a and b (tile numbers of their plain tiles); mask bit 8 the corner
// at lower x and lower z shows b, 4 higher x lower z, 2 lower x higher z, 1 higher x higher z.
using tile_code = int32_t;

// The erode values in their stored order.
enum erode_value : int32_t {
  ERODE_DEPTH, ERODE_LOWER, ERODE_UPPER, ERODE_DISPLACEMENT, ERODE_RADIUS, ERODE_MAX_SLOPE, ERODE_OFF_SPEED,
  ERODE_ON_SPEED, ERODE_VALUE_COUNT
};
extern const float erode_defaults[ERODE_VALUE_COUNT];

// The defaults of a roost type (kind 0, texture as given).
roost_type roost_type_default(texture_id texture);

// Reads a whole "tileinfo" stream into the tile definitions and codes; the ground path must be set. Always 1.
int tileinfo_load(terrain_record* t, stream* s);

// Reads the older one-tile-per-line "texturelist"; returns 1.
int texturelist_load(terrain_record* t, stream* s);

// The tile code of name among the count names of the track, or -1 when it does not begin with a known ground.
tile_code tile_name_code(const char* name, const char* const* names, int32_t count);
