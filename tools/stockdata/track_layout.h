// The course of "rabbithill": its centre lines (the lap and the start chute), the height field shaped around
// them, and the ground type of every grid vertex.
#pragma once
#include <cstdint>
#include <vector>

namespace track {

constexpr int32_t SIZE_EXPONENT = 8;                    // tile map 256 x 256 cells
constexpr int32_t TILES = 1 << SIZE_EXPONENT;
constexpr int32_t GRID = 2 * TILES + 1;                 // height grid side
constexpr float CELL = 2.0f;                            // feet between grid vertices
constexpr float TERRAIN_SIZE = CELL * (GRID - 1);       // 1024 ft
constexpr float LAP_WIDTH = 24.0f;                      // the lap's width, feet
constexpr float BLEND = 24.0f;                          // feet over which the track's edge meets the land
constexpr int32_t START_GATES = 16;
constexpr float GATE_SPACING = 3.5f;                    // feet between start gates

enum ground : uint8_t { DIRT, GRASS, HARDPACK };

struct sample {
  float x, z;        // position on the centre line
  float tx, tz;      // unit direction of travel
  float s;           // feet from the path's start
  float curvature;   // 1 / turn radius; positive turning right seen from above (x east, z south)
  float width;       // track width here
  float height;      // track surface height on the centre line, features included
  float bank;        // berm height at the outer edge of a turn
};

struct feature {
  const char* kind;  // "table", "double", "rollers", "step" (for the log and the map)
  float s0, s1;      // stretch of the lap it covers
};

struct layout {
  std::vector<sample> lap;      // closed: the last sample leads back to the first; s = 0 is the finish line
  std::vector<sample> chute;    // from the back of the start pad to where it joins the lap
  float lap_length;
  float merge_s;                // where on the lap the chute ends
  float gate_line_s;            // where on the chute the start gates stand
  std::vector<feature> features;
  std::vector<float> heights;   // GRID x GRID, row by row, as the game will read them back (quantised)
  float min_height, max_height; // the range written into "terrain.hf"
  std::vector<uint16_t> samples;  // the quantised heights
  std::vector<uint8_t> grounds; // GRID x GRID ground types
  std::vector<float> track_weight;  // GRID x GRID: 1 on the track, falling to 0 across the blend
};

// Builds the whole course. 0 (with a message on standard error) when the layout breaks its own rules: sections
// of the lap too close together, features on turns, the course off the terrain.
int layout_build(layout* l);

// The land before the track is cut into it.
float base_height(float x, float z);

// Height of the final (quantised) terrain at a world position, by the game's own triangle rule.
float layout_height_at(const layout& l, float x, float z);

}  // namespace track
