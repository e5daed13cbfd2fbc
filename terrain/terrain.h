// The terrain record: the height field, the tile map, the tile definitions and everything derived from them.
#pragma once
#include <cstdint>

#include "platform/growable_array.h"
#include "terrain/tile_defs.h"

// Sizes. The tile map is n x n cells with n = 2^N; the height grid is W x W vertices with W = 2n + 1;
// one tile-map cell covers 2 x 2 grid cells; the terrain covers world x and z from 0 to S = 2n * cell size.
constexpr int32_t TERRAIN_MIN_EXPONENT = 7;    // below it the coarsest clip window would read outside the tile map
constexpr int32_t TERRAIN_MAX_EXPONENT = 12;   // beyond it the grid no longer fits the record's int32 sizes
constexpr int32_t CLIP_LEVELS = 6;             // clip levels 0..5 of ground texture blocks around the viewer
constexpr int32_t CLIP_SIDE = 4;               // every clip level is a window of 4 x 4 blocks
constexpr int32_t FINE_BLOCK_CELLS = 64;       // a fine block covers 64 x 64 tile-map cells (128 x 128 grid cells)
constexpr int32_t LOW_DETAIL_STEP = 384;       // grid vertices of ground per low-detail texture, plus a 64-texel border
constexpr int32_t LOW_DETAIL_BORDER = 64;
constexpr int32_t TERRAIN_RASTER_BYTES = 4194304;
constexpr int32_t VIEW_CELL_NONE = -1000000;   // stored view cell x and z before the first drawing
constexpr int32_t TERRAIN_LOD_BUDGET = 8000;   // error-pass work units per frame of upkeep

// How ground texture blocks are composed: 0 before a load, 1 on the CPU, 2 drawn and copied, 3 drawn into a
// framebuffer object.
enum ground_path : int32_t { GROUND_PATH_NONE = 0, GROUND_PATH_CPU = 1, GROUND_PATH_COPY = 2, GROUND_PATH_FBO = 3 };

struct terrain_record {
  float* heights;                 // W*W world heights, row by row (vertex (x, z) at z*W + x); null when empty
  float* current_node_errors;     // one per quadtree node, complete values read by the drawing
  float* next_node_errors;        // one per quadtree node, written by the running error pass
  texture_id* low_detail_textures;  // L*L shading (or normal-map) textures of paths 2 and 3, row by row; else null
  uint8_t* shading;               // W*W RGB at half intensity: 128 is full light, 255 almost twice
  uint8_t* normal_map;            // W*W*3 normal-map bytes; null unless normal maps are on
  uint8_t* shadows;               // W*W, 0 fully lit .. 255 fully shadowed
  uint8_t* tile_map;              // n*n tile numbers, each below tile_count
  uint8_t* detail_bits;           // one bit per quadtree node (bit k of byte k/8): set = drawn through its children
  uint8_t* low_detail_stale;      // one bit per low-detail texture, same bit order
  int32_t* fine_block_stamps;     // F*F: 0 up to date, -1 never drawn, else the frame stamp it went stale at
  growable_array decals;          // decal records in drawing order; data null while the track has no decal file
  growable_array decal_grid[8][8];  // sorted decal indices per bucket, row (z) major
  growable_array decal_query[2];  // scratch lists of the decal query
  texture_id clip_colour[CLIP_LEVELS][CLIP_SIDE][CLIP_SIDE];    // (level, row, column) slot textures
  texture_id clip_normal[CLIP_LEVELS][CLIP_SIDE][CLIP_SIDE];    // only with normal maps, else 0
  texture_id clip_specular[CLIP_LEVELS][CLIP_SIDE][CLIP_SIDE];  // only with normal maps, else 0
  texture_id* fine_colour;        // F*F fine-block textures; one allocation holds all three arrays
  texture_id* fine_normal;        // F*F, only with normal maps (else null)
  texture_id* fine_specular;      // F*F, only with normal maps (else null)
  int32_t clip_ready[CLIP_LEVELS][CLIP_SIDE][CLIP_SIDE];   // 1 when the slot shows the block now at its position
  int32_t clip_stamps[CLIP_LEVELS][CLIP_SIDE][CLIP_SIDE];  // as fine_block_stamps, without -1
  int32_t block_size;             // texels on a side of every ground block: 32..1024 (at most 256 on paths 1, 2)
  int32_t ground_path;            // enum ground_path
  uint32_t framebuffer;           // framebuffer object name of path 3, 0 when none
  int32_t normal_maps_on;         // 1 when blocks carry normal and specular layers (paths 2, 3 only)
  float terrain_size;             // S
  float cell_size;                // cs > 0
  float tile_size;                // 2 * cs
  float view_position[3];         // written by the scene or editor before drawing
  float view_direction[3];        // not normalised; zero in the editor's top view
  float detail_tolerance;         // fixed at load; smaller refines more
  float max_height;               // brackets every stored height after a deformation or save
  float min_height;
  // Tile definitions, parallel arrays over tile numbers.
  float friction_coefficient[MAX_TILES][8];  // >= 0
  float friction_slip[MAX_TILES][8];         // ascending; 0 ends the list
  float roll_resist[MAX_TILES][8][2];        // low, high; >= 0
  float roll_resist_speed[MAX_TILES][8];     // ascending; 0 ends the list
  roost_type roost[MAX_TILES][4];            // a kind of 0 ends the list
  float erode[MAX_TILES][8];                 // erode_depth .. erode_on_speed
  float edge_low_detail_scale;    // 1 / width of the last low-detail texture of a row
  int32_t size_exponent;          // N, 7..12 once loaded
  int32_t grid_side;              // W = 2 * 2^N + 1
  int32_t view_cell_x;            // grid cell of the viewer at the last update or drawing; VIEW_CELL_NONE: none
  int32_t view_cell_z;
  texture_id tile_textures[MAX_TILES];   // the tile pictures (0 on the CPU path)
  uint8_t* tile_pixels[MAX_TILES];       // CPU path: RGBA mip chains owned by the image cache, else null
  int32_t tile_pixel_width[MAX_TILES];
  int32_t tile_pixel_height[MAX_TILES];
  tile_code tile_codes[MAX_TILES];
  int32_t tile_count;             // 0..256
  int32_t fan_vertices_drawn;     // statistics, reset by their users every frame
  int32_t ground_quads_drawn;
  int32_t view_direction_signs;   // bit 0 x >= 0, bit 1 y >= 0, bit 2 z >= 0
  int32_t low_detail_per_side;    // L
  int32_t modification_counter;   // 1 after load, raised by every deformation
  // The level-of-detail error pass cursor: it rests at the start of a pass between passes.
  float lod_partial_max;          // largest deviation found so far in the node in progress
  int32_t lod_pass_state;         // >= 0: counter value the current errors are complete for; < 0: -counter of the pass
  int32_t lod_budget_left;
  int32_t lod_level;              // N..0, finest first
  int32_t lod_column;
  int32_t lod_row;
  int32_t lod_row_progress;       // rows of the triangle in progress already done
  int32_t lod_phase;              // 0 first triangle, 1 second
  uint8_t raster[TERRAIN_RASTER_BYTES];  // assembles low-detail textures and CPU ground blocks
  int32_t low_detail_cursor;      // round-robin position of the low-detail refresh, 0..L*L-1
  int32_t frame_stamp;            // raised after every drawing; never 0 after the first
  int32_t heights_changed;        // set whenever a height changes
  int32_t frozen;                 // while set, deformations leave the heights alone
};

// The one terrain of the program; current_terrain points at it.
extern terrain_record terrain_instance;

// Size helpers, all in 64-bit arithmetic.
inline int64_t terrain_map_side(const terrain_record* t) { return int64_t(1) << t->size_exponent; }
inline int64_t terrain_node_count(int32_t n) { return ((int64_t(1) << (2 * (n + 1))) - 1) / 3; }
inline int64_t terrain_level_first_node(int32_t level) { return ((int64_t(1) << (2 * level)) - 1) / 3; }
inline int32_t terrain_fine_per_side(const terrain_record* t) { return int32_t(1) << (t->size_exponent - 6); }

// Resets the record to empty: owned pointers null (without freeing them), tile textures 0, no decal list, no
// view cell, frame stamp and flags 0, ground path 0, no framebuffer, block size 128, normal maps off.
void terrain_reset(terrain_record* t);

extern terrain_record* current_terrain;  // the one terrain record, set at start-up to the static record; null before
