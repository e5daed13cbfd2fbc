// The files of the track "rabbithill": height field, shading and shadows from its light, ground tiles and tile
// map, timing gates and start slots, lighting, objects (statues, billboards, flaggers, decals), trackside cameras,
// the map picture and the description.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "base/math_constants.h"
#include "tools/stockdata/det_math.h"
#include "tools/stockdata/glyphs.h"
#include "tools/stockdata/image_files.h"
#include "tools/stockdata/noise.h"
#include "tools/stockdata/stock_assets.h"
#include "tools/stockdata/stock_scene.h"
#include "tools/stockdata/track_layout.h"
#include "tools/stockdata/track_lines.h"

namespace {

using namespace track;

// Prefix of the files that belong to this track alone; the ground, tree and flagger pictures go
// into folders beside it.
const std::string DIR = "rabbithill/";

// Used both for the baked shading and for the lighting file, so a change here moves the two
// together.
constexpr float SUN_COLOUR[3] = {1.0f, 0.96f, 0.88f};
constexpr float AMBIENT[3] = {0.42f, 0.44f, 0.48f};
constexpr int32_t TILE_PICTURE = 128;   // tile pictures; the ground shows their inner 7/8
// The remaining 128 - 112 = 16 pixels make a border of 8 on each side, which tile_picture fills
// with the wrapped continuation of the pattern.
constexpr int32_t TILE_SHOWN = 112;

// Coordinates outside the grid take the height of the nearest edge vertex, which lets
// vertex_normal ask for neighbours without checks: at x = 0 the vertex at x - 1 is vertex 0 again.
// Heights are stored in rows of GRID, one row per z.
float H(const layout& l, int32_t x, int32_t z) {
  x = std::clamp(x, 0, GRID - 1);
  z = std::clamp(z, 0, GRID - 1);
  return l.heights[static_cast<size_t>(z) * GRID + static_cast<size_t>(x)];
}

// --- Height field, shadows, shading ---

void write_height_field(stock_output* out, const layout& l) {
  // The header is text, and the binary samples begin directly after its colon.
  std::string header = std::to_string(SIZE_EXPONENT) + " " + fixed(CELL, 6) + " " + fixed(l.min_height, 6) + " " +
                       fixed(l.max_height, 6) + "\n:";
  std::vector<uint8_t> bytes(header.begin(), header.end());
  for (uint16_t v : l.samples) {
    // The low byte is written first explicitly, so the file does not depend on the byte order of
    // the machine that generates it.
    bytes.push_back(static_cast<uint8_t>(v & 0xFF));
    bytes.push_back(static_cast<uint8_t>(v >> 8));
  }
  stock_write_bytes(out, DIR + "terrain.hf", bytes);
}

// SUN_VECTOR is about 0.9986 long, so it is brought to unit length before shading takes its dot
// product with a unit normal as a cosine.
void sun_unit(float s[3]) {
  float len = std::sqrt(SUN_VECTOR[0] * SUN_VECTOR[0] + SUN_VECTOR[1] * SUN_VECTOR[1] + SUN_VECTOR[2] * SUN_VECTOR[2]);
  for (int k = 0; k < 3; ++k) s[k] = SUN_VECTOR[k] / len;
}

// Shadow of every vertex (0 lit .. 255 shadowed), from rays towards the sun over the terrain, softened.
std::vector<uint8_t> shadows(const layout& l) {
  float sun[3];
  sun_unit(sun);
  float horizontal = std::sqrt(sun[0] * sun[0] + sun[2] * sun[2]);
  // With the present sun this is 0.72 / 0.692, about 1.04, a sun some 46 degrees high. The
  // division needs a sun that does not stand straight overhead, where horizontal would be 0.
  float rise = sun[1] / horizontal;  // height gained per foot across the ground
  std::vector<float> hard(static_cast<size_t>(GRID) * GRID, 0);
  for (int32_t z = 0; z < GRID; ++z)
    for (int32_t x = 0; x < GRID; ++x) {
      float px = static_cast<float>(x) * CELL, pz = static_cast<float>(z) * CELL;
      // The small lift keeps ground that runs level with the ray, such as a slope rising exactly
      // towards the sun, from counting as a blocker through rounding.
      float h0 = H(l, x, z) + 0.05f;
      // The march starts one cell away, so a vertex is not tested against itself, and goes on in
      // steps of one cell for less than 600 feet.
      for (float d = CELL; d < 600; d += CELL) {
        float ray = h0 + d * rise;
        // The ray only climbs, so once it is above the highest terrain nothing further on can
        // block it and the vertex stays lit.
        if (ray > l.max_height) break;
        float qx = px + sun[0] / horizontal * d, qz = pz + sun[2] / horizontal * d;
        // A ray that leaves the terrain also ends as lit; the height lookup below is asked only
        // for points inside.
        if (qx < 0 || qz < 0 || qx > TERRAIN_SIZE || qz > TERRAIN_SIZE) break;
        if (layout_height_at(l, qx, qz) > ray) {
          hard[static_cast<size_t>(z) * GRID + static_cast<size_t>(x)] = 1;
          break;
        }
      }
    }
  // The softened values go into a second buffer because each one needs the unsoftened values of
  // its neighbours.
  std::vector<uint8_t> soft(hard.size());
  for (int32_t z = 0; z < GRID; ++z)
    for (int32_t x = 0; x < GRID; ++x) {
      // A 3 x 3 average. At the border the clamping counts edge vertices again, so there are nine
      // terms everywhere and the divisor stays 9. With three of the nine shadowed the result is 3
      // / 9 * 255 = 85.
      float sum = 0;
      for (int32_t j = -1; j <= 1; ++j)
        for (int32_t i = -1; i <= 1; ++i)
          sum += hard[static_cast<size_t>(std::clamp(z + j, 0, GRID - 1)) * GRID +
                      static_cast<size_t>(std::clamp(x + i, 0, GRID - 1))];
      soft[static_cast<size_t>(z) * GRID + static_cast<size_t>(x)] = static_cast<uint8_t>(std::lround(sum / 9 * 255));
    }
  return soft;
}

// The unit normal at a grid vertex: the eight triangles around it, each normal pointing up, summed.
void vertex_normal(const layout& l, int32_t x, int32_t z, float n[3]) {
  // The offsets go round the vertex in order, so each entry and the next span one triangle with
  // the centre; the % 8 below closes the ring.
  static const int ring[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}};
  float p[3] = {static_cast<float>(x) * CELL, H(l, x, z), static_cast<float>(z) * CELL};
  float sum[3] = {0, 0, 0};
  for (int j = 0; j < 8; ++j) {
    const int* a = ring[j];
    const int* b = ring[(j + 1) % 8];
    float e1[3] = {a[0] * CELL, H(l, x + a[0], z + a[1]) - p[1], a[1] * CELL};
    float e2[3] = {b[0] * CELL, H(l, x + b[0], z + b[1]) - p[1], b[1] * CELL};
    // The cross product of the two edges. Its y part depends only on the ring offsets, not on the
    // heights, and is -CELL * CELL for this ring order; the flip below therefore turns it upwards,
    // and its length cannot be 0.
    float c[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    if (c[1] < 0)
      for (float& v : c) v = -v;
    float len = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
    // Each normal is brought to unit length before it is added, so a steep triangle with its
    // larger area weighs no more than a flat one.
    for (int k = 0; k < 3; ++k) sum[k] += c[k] / len;
  }
  float len = std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
  for (int k = 0; k < 3; ++k) n[k] = sum[k] / len;
}

// The baked light at half intensity: 255 * (sun colour * lit + ambient) / 2, lit = (sun . normal) * (1 - shadow).
std::vector<uint8_t> shading(const layout& l, const std::vector<uint8_t>& shadow) {
  float sun[3];
  sun_unit(sun);
  std::vector<uint8_t> rgb(static_cast<size_t>(GRID) * GRID * 3);
  for (int32_t z = 0; z < GRID; ++z)
    for (int32_t x = 0; x < GRID; ++x) {
      float n[3];
      vertex_normal(l, x, z, n);
      // Ground turned away from the sun gives a negative dot product; clamping it to 0 leaves such
      // ground with the ambient light alone.
      float d = std::clamp(sun[0] * n[0] + sun[1] * n[1] + sun[2] * n[2], 0.0f, 1.0f);
      size_t i = static_cast<size_t>(z) * GRID + static_cast<size_t>(x);
      float lit = d * (1 - static_cast<float>(shadow[i]) * (1.0f / 255));
      for (int k = 0; k < 3; ++k) {
        // Sun and ambient together reach 1.0 + 0.42 = 1.42 in red, which would not fit a byte at
        // full scale. Halved, ground facing the sun gets 255 * 0.71 = 181, and fully shadowed
        // ground 255 * 0.21 = 53 after truncation.
        float v = 255 * (0.5f * (SUN_COLOUR[k] * lit + AMBIENT[k]));
        rgb[i * 3 + static_cast<size_t>(k)] = static_cast<uint8_t>(std::clamp(static_cast<int>(v), 0, 255));
      }
    }
  return rgb;
}

// --- Ground tiles ---

struct ground_look {
  const char* name;
  // The blotch noise mixes these two: 1 gives base, 0 gives second. The map picture uses base
  // alone.
  colour4 base, second;
  float grain;       // size of the blotches, pixels
  float pebbles;     // share of small stones
};

// Indexed by the ground numbers DIRT, GRASS and HARDPACK, both here and in write_map, so the rows
// must stay in the order of those numbers.
const ground_look grounds[3] = {
    {"dirt", {0.47f, 0.33f, 0.21f, 1}, {0.36f, 0.25f, 0.16f, 1}, 9, 0.025f},
    {"grass", {0.27f, 0.46f, 0.16f, 1}, {0.18f, 0.35f, 0.1f, 1}, 4, 0},
    {"hardpack", {0.56f, 0.5f, 0.42f, 1}, {0.47f, 0.42f, 0.35f, 1}, 14, 0.02f},
};

// The colour of a ground at a tile-picture pixel; it repeats every TILE_SHOWN pixels so neighbouring tiles meet.
colour4 ground_colour(int g, int32_t x, int32_t y) {
  const ground_look& look = grounds[g];
  // Rounded down to whole noise cells, so that the pattern closes after exactly TILE_SHOWN pixels:
  // dirt has 112 / 9 = 12.4, hence 12 cells, grass 28 and hardpack 8. The scale k is then derived
  // from the whole number, not from grain.
  int32_t cells = static_cast<int32_t>(static_cast<float>(TILE_SHOWN) / look.grain);
  float k = static_cast<float>(cells) / TILE_SHOWN;
  float n = fractal_noise2(static_cast<float>(x) * k, static_cast<float>(y) * k, cells, 3, 50 + static_cast<uint32_t>(g));
  colour4 c = colour_mix(look.second, look.base, n);
  if (g == GRASS) {
    // The remainder makes this per-pixel noise repeat with the tile as well. Noise from 0 to 1
    // gives blades a brightness of 0.85 to 1.15.
    float blade = noise_unit(x % TILE_SHOWN, y % TILE_SHOWN, 0, 60);
    c = colour_scale(c, 0.85f + 0.3f * blade);
  } else {
    // A pixel becomes a stone when its noise falls below the share: with evenly spread noise,
    // 0.025 turns about 314 of the 112 * 112 = 12544 shown pixels into stones on dirt.
    float stone = noise_unit(x % TILE_SHOWN, y % TILE_SHOWN, 0, 61 + static_cast<uint32_t>(g));
    if (stone < look.pebbles) c = colour_mix(c, {0.62f, 0.6f, 0.56f, 1}, 0.45f);
  }
  return c;
}

// A tile picture: ground a, with ground b over the corners of the mask (bits 8, 4, 2, 1: the corners at low x low
// z, high x low z, low x high z, high x high z; picture x follows world x and picture y world z).
picture tile_picture(int a, int b, int mask) {
  picture p = picture_make(TILE_PICTURE, TILE_PICTURE, {0, 0, 0, 1});
  float margin = static_cast<float>(TILE_PICTURE - TILE_SHOWN) / 2;
  for (int32_t y = 0; y < TILE_PICTURE; ++y)
    for (int32_t x = 0; x < TILE_PICTURE; ++x) {
      // Shifts the pixel by the border and wraps it into 0 .. 111. C++ keeps the sign in a
      // remainder, hence the added TILE_SHOWN: pixel 0 gives -8, then 104, the column that lies
      // left of column 0 in the repeating pattern.
      int32_t wx = ((x - static_cast<int32_t>(margin)) % TILE_SHOWN + TILE_SHOWN) % TILE_SHOWN;
      int32_t wy = ((y - static_cast<int32_t>(margin)) % TILE_SHOWN + TILE_SHOWN) % TILE_SHOWN;
      colour4 c = ground_colour(a, wx, wy);
      if (mask) {
        // Position within the shown part, measured at the pixel's centre; border pixels are
        // clamped and take the weight of the nearest edge.
        float u = std::clamp((static_cast<float>(x) + 0.5f - margin) / TILE_SHOWN, 0.0f, 1.0f);
        float v = std::clamp((static_cast<float>(y) + 0.5f - margin) / TILE_SHOWN, 0.0f, 1.0f);
        float c00 = (mask & 8) ? 1.0f : 0, c10 = (mask & 4) ? 1.0f : 0, c01 = (mask & 2) ? 1.0f : 0, c11 = (mask & 1) ? 1.0f : 0;
        // Share of ground b, interpolated between the four corners. Mask 12 sets both low z
        // corners and gives w = 1 - v, so b fades out towards high z.
        float w = (c00 * (1 - u) + c10 * u) * (1 - v) + (c01 * (1 - u) + c11 * u) * v;
        // The noise makes the boundary ragged. Its 112 / 14 = 8 cells again close over the shown
        // width, so tiles that share two corners also agree along their common edge.
        float edge = fractal_noise2(static_cast<float>(wx) / 14, static_cast<float>(wy) / 14, 8, 3, 70) - 0.5f;
        // The factor 6 sharpens the change: without noise, t runs from 0 to 1 while w goes from
        // about 0.42 to 0.58. The noise moves the place of the change, at most by a quarter in w
        // if it stays within 0 to 1.
        float t = std::clamp((w + edge * 0.5f - 0.5f) * 6 + 0.5f, 0.0f, 1.0f);
        c = colour_mix(c, ground_colour(b, wx, wy), t);
      }
      float* px = picture_at(&p, x, y);
      px[0] = c.r;
      px[1] = c.g;
      px[2] = c.b;
    }
  return p;
}

struct tile_kind {
  std::string name;  // file name, e.g. "dirt-grass-0110.png"
  // A plain ground has mask 0 and b equal to a; in a transition, a fills the corners whose bit is
  // clear.
  int a, b, mask;
};

// Writes the highest bit first, so mask 6 becomes "0110".
std::string mask_text(int mask) {
  std::string t;
  for (int bit = 8; bit; bit >>= 1) t += (mask & bit) ? '1' : '0';
  return t;
}

// The tiles in tile order: the three plain grounds, then every transition from dirt to grass and from hardpack to
// dirt.
std::vector<tile_kind> tile_kinds() {
  // The position in this list is the tile number stored in the tile map. The three plain grounds
  // must stay first, because tile_for returns 0, 1 and 2 for them directly.
  std::vector<tile_kind> tiles = {{"dirt.png", DIRT, DIRT, 0}, {"grass.png", GRASS, GRASS, 0},
                                  {"hardpack.png", HARDPACK, HARDPACK, 0}};
  // Masks 0 and 15 are left out, since they would show one ground only. A dirt-grass tile has
  // number 2 + mask, a hardpack-dirt tile 16 + mask, 31 tiles in all.
  for (int mask = 1; mask < 15; ++mask) tiles.push_back({"dirt-grass-" + mask_text(mask) + ".png", DIRT, GRASS, mask});
  for (int mask = 1; mask < 15; ++mask)
    tiles.push_back({"hardpack-dirt-" + mask_text(mask) + ".png", HARDPACK, DIRT, mask});
  return tiles;
}

// Picks the tile number for the grounds at a tile's four corners, given in the order of the mask
// bits. For hardpack, grass, dirt, dirt the grass becomes dirt, a is hardpack, b is dirt and the
// mask is 4 + 2 + 1 = 7, which selects "hardpack-dirt-0111.png", number 23.
int tile_for(const std::vector<tile_kind>& tiles, int c00, int c10, int c01, int c11) {
  int corners[4] = {c00, c10, c01, c11};
  bool has[3] = {false, false, false};
  for (int c : corners) has[c] = true;
  if (has[HARDPACK] && has[GRASS])  // hardpack only ever meets dirt: treat its grass corners as dirt
    for (int& c : corners)
      if (c == GRASS) c = DIRT;
  int a = corners[0], b = corners[0];
  for (int c : corners) {
    if (c == HARDPACK) a = HARDPACK;
  }
  // The transitions start from dirt or hardpack only, so a is set to dirt even when all four
  // corners are grass; that case is caught by mask 15 below.
  if (a != HARDPACK) a = DIRT;
  for (int c : corners)
    if (c != a) b = c;
  // Holds only when all four corners are the same ground, dirt or hardpack, which gets its plain
  // tile.
  if (b == a) {
    for (size_t i = 0; i < tiles.size(); ++i)
      if (tiles[i].mask == 0 && tiles[i].a == corners[0]) return static_cast<int>(i);
  }
  int mask = 0;
  const int bits[4] = {8, 4, 2, 1};
  for (int k = 0; k < 4; ++k)
    if (corners[k] != a) mask |= bits[k];
  // Every corner differs from a. Since a is hardpack only if some corner is, this means four grass
  // corners on a dirt base, hence the plain grass tile.
  if (mask == 15) return b == GRASS ? 1 : 0;
  if (mask == 0) return a == HARDPACK ? 2 : 0;
  for (size_t i = 0; i < tiles.size(); ++i)
    if (tiles[i].a == a && tiles[i].b == b && tiles[i].mask == mask) return static_cast<int>(i);
  return a == HARDPACK ? 2 : 0;
}

void write_tiles(stock_output* out, const layout& l) {
  std::vector<tile_kind> tiles = tile_kinds();
  std::string info;
  for (const tile_kind& t : tiles) {
    write_png(out, "ground/" + t.name, tile_picture(t.a, t.b, t.mask), 3);
    int g = t.mask ? t.a : t.a;  // grip and dirt follow the tile's first ground
    info += "texture @ground/" + t.name + "\n";
    // Only the plain grass tile comes here: the transitions name dirt or hardpack first, so a
    // dirt-grass tile gets the grip of dirt.
    if (g == GRASS) {
      info += "friction 0.75 0.5\nfriction 0.6 4\nfriction 0.5 12\n";
      info += "roll_resist 6 20 10\n";
      info += "roost texture=@roost.png count=4 r=90 g=140 b=60 a=230 size=0.2 grow=2 fade_a=-300\n";
      info += "erode_depth 0.4\nerode_lower 80\n";
    } else if (g == HARDPACK) {
      info += "friction 1.05 0.5\nfriction 0.9 4\nfriction 0.7 12\n";
      info += "roll_resist 3 10 10\n";
      info += "roost texture=@roost.png count=5 r=200 g=185 b=160 size=0.2 fade_a=-380\n";
      info += "erode_depth 0.25\nerode_lower 120\nerode_upper 250\n";
    } else {
      info += "friction 0.95 0.5\nfriction 1.1 3\nfriction 0.8 12\n";
      info += "roll_resist 4 14 10\n";
      info += "roost texture=@roost.png count=12 slip_threshold=3 size=0.25 grow=4 fade_a=-256\n";
      info += "roost texture=@roost.png splash=1 count=3 vscale=6 size=0.3 fade_a=-400\n";
    }
    // Ends the block of one tile. The blocks follow the order of tile_kinds, which is also the
    // numbering used in the tile map.
    info += "addtile\n";
  }
  stock_write_text(out, DIR + "tileinfo", info);
  std::vector<uint8_t> map(static_cast<size_t>(TILES) * TILES);
  for (int32_t j = 0; j < TILES; ++j)
    for (int32_t i = 0; i < TILES; ++i) {
      // A tile spans two grid cells each way, so its corners are the even vertices: tile 3 lies
      // between vertices 6 and 8. Neighbouring tiles read the same corner vertices, which keeps
      // their transitions matched.
      auto g = [&](int32_t x, int32_t z) { return static_cast<int>(l.grounds[static_cast<size_t>(z) * GRID + static_cast<size_t>(x)]); };
      map[static_cast<size_t>(j) * TILES + static_cast<size_t>(i)] = static_cast<uint8_t>(
          tile_for(tiles, g(2 * i, 2 * j), g(2 * i + 2, 2 * j), g(2 * i, 2 * j + 2), g(2 * i + 2, 2 * j + 2)));
    }
  stock_write_bytes(out, DIR + "tilemap", map);
}

// --- Timing ---

struct gate {
  // A point on the ground and the direction of travel through it, both taken from a path sample.
  float x, y, z, dx, dz;
};

// Heading 0 looks along -z and grows towards -x: travel along (-1, 0) gives atan2(1, 0), a quarter
// turn.
float heading_of(float tx, float tz) { return dm::atan2(-tx, -tz); }   // a bike facing (tx, tz)
float axis_heading(float tx, float tz) { return dm::atan2(-tz, tx); }  // an object whose x axis runs along (tx, tz)

// The sample at distance s along the closed lap. Adding L between the two remainders brings
// negative distances into range: with L = 1000, s = -10 becomes 990. The last % guards against w /
// L rounding up to 1. The lookup treats the samples as evenly spaced and does not interpolate.
const sample& lap_at(const layout& l, float s) {
  float L = l.lap_length;
  float w = std::fmod(std::fmod(s, L) + L, L);
  size_t k = static_cast<size_t>(w / L * static_cast<float>(l.lap.size())) % l.lap.size();
  return l.lap[k];
}

struct timing {
  std::vector<gate> gates;   // lap gates first (0 is the finish line), then the chute's
  // Besides counting the lap gates, this is the index of the chute's gate, which is appended right
  // after them.
  int lap_gates;
  std::vector<int> first_lap, normal_lap;  // gate indices, switch points marked by the caller's rule
};

timing make_timing(const layout& l) {
  timing t;
  // Gates stand roughly 115 feet apart; rounding to a whole number spreads them evenly round the
  // lap, so a lap of 2300 feet gets 20.
  int n = static_cast<int>(std::lround(l.lap_length / 115));
  for (int i = 0; i < n; ++i) {
    const sample& q = lap_at(l, l.lap_length * static_cast<float>(i) / static_cast<float>(n));
    t.gates.push_back({q.x, layout_height_at(l, q.x, q.z), q.z, q.tx, q.tz});
  }
  t.lap_gates = n;
  // The chute needs more than 200 samples. write_timing reads the width at this same index for the
  // gate's reach, so the two must change together.
  const sample& c = l.chute[static_cast<size_t>(200)];
  t.gates.push_back({c.x, layout_height_at(l, c.x, c.z), c.z, c.tx, c.tz});
  // Counts the lap gates up to 20 feet beyond the merge; the first lap leaves them out, because a
  // rider coming from the chute joins the lap later.
  int after_merge = 0;
  while (after_merge < n && l.lap_length * static_cast<float>(after_merge) / static_cast<float>(n) < l.merge_s + 20) ++after_merge;
  // With n = 20 and after_merge = 3, the first lap reads 20, 3, 4 .. 19, 0 and the normal lap 1, 2
  // .. 19, 0. Both end at the finish line.
  t.first_lap.push_back(n);
  for (int i = after_merge; i < n; ++i) t.first_lap.push_back(i);
  t.first_lap.push_back(0);
  for (int i = 1; i < n; ++i) t.normal_lap.push_back(i);
  t.normal_lap.push_back(0);
  return t;
}

// Robot riders change lines at switch points: the finish line, the chute gate, the first gate after the merge and
// every fourth gate. Every other entry is timed only (index + 100000).
bool is_switch_point(int g, int after_merge, int chute_gate) {
  // The chute gate and the gate after the merge are named separately because their numbers need
  // not be multiples of four.
  return g == 0 || g == chute_gate || g == after_merge || g % 4 == 0;
}

std::string lap_list(const std::vector<int>& entries, int after_merge, int chute_gate) {
  std::string text;
  for (int g : entries) {
    bool switch_point = is_switch_point(g, after_merge, chute_gate);
    // Gate 5, when it is no switch point, is written as 100005.
    text += std::to_string(switch_point ? g : g + 100000) + " ";
  }
  return text + "\n";
}

void write_timing(stock_output* out, const layout& l, const timing& t) {
  std::string text = "startinggate:\n";
  // The gate line value serves directly as a sample index. The flaggers and the start line decal
  // start from the same value, which keeps the three aligned.
  const sample& c = l.chute[static_cast<size_t>(l.gate_line_s)];
  float h = heading_of(c.tx, c.tz);
  for (int i = 0; i < START_GATES; ++i) {
    // Centres the row on the chute: five gates would stand at -2, -1, 0, 1 and 2 spacings.
    // Dividing by 2.0f keeps the half spacings that an even number of gates needs.
    float across = (static_cast<float>(i) - (START_GATES - 1) / 2.0f) * GATE_SPACING;
    // Right of travel seen from above is (-tz, tx).
    float x = c.x - c.tz * across, z = c.z + c.tx * across;
    text += "[" + fixed(x, 3) + " 0.000 " + fixed(z, 3) + "] " + fixed(h, 6) + "\n";
  }
  text += "checkpoints:\n";
  // Lap gates reach 20 ft from the centre line; the chute's gate spans the wide chute, so a rider from the outer
  // start gates passes it too.
  const float chute_reach = std::max(20.0f, l.chute[static_cast<size_t>(200)].width / 2 + 4);
  for (size_t k = 0; k < t.gates.size(); ++k) {
    const gate& g = t.gates[k];
    text += fixed(static_cast<int>(k) == t.lap_gates ? chute_reach : 20.0f, 3) + " [" + fixed(g.x, 3) + " " + fixed(g.y, 3) + " " + fixed(g.z, 3) + "] [" + fixed(g.dx, 6) +
            " 0.000000 " + fixed(g.dz, 6) + "]\n";
  }
  // Recovers the first gate after the merge from the list make_timing built, whose entry 0 is the
  // chute's gate.
  int after_merge = t.first_lap.size() > 1 ? t.first_lap[1] : 0;
  text += "firstlap:\n" + lap_list(t.first_lap, after_merge, t.lap_gates);
  text += "normallap:\n" + lap_list(t.normal_lap, after_merge, t.lap_gates);
  stock_write_text(out, DIR + "timing_gates", text);
}

// The robots' stock lines: the gates in race order (the first lap, the normal lap twice) with the switch points of
// the timing file.
void write_lines(stock_output* out, const layout& l, const timing& t) {
  int after_merge = t.first_lap.size() > 1 ? t.first_lap[1] : 0;
  auto is_switch = [&](int g) { return is_switch_point(g, after_merge, t.lap_gates); };
  std::vector<line_gate> order;
  // Switch points in the first lap and in one normal lap. The third pass below adds its gates to
  // the order but is not counted, as it repeats the normal lap.
  int sections[2] = {0, 0};
  for (int lap = 0; lap < 3; ++lap)
    for (int g : lap == 0 ? t.first_lap : t.normal_lap) {
      order.push_back({t.gates[static_cast<size_t>(g)].x, t.gates[static_cast<size_t>(g)].z, is_switch(g)});
      if (lap < 2 && is_switch(g)) ++sections[lap];
    }
  write_track_lines(out, l, order, sections[0], sections[1]);
}

// --- Objects ---

struct placed {
  // Position on the ground of a statue or tree; write_statues and write_billboards share one list
  // of these so that trees keep clear of both.
  float x, z;
};

bool clear_of(const std::vector<placed>& taken, float x, float z, float gap) {
  for (const placed& p : taken)
    if (dm::hypot(p.x - x, p.z - z) < gap) return false;
  return true;
}

// Distance from the edge, not the centre line, of the nearest stretch of lap or chute, negative on
// the course itself. A point 30 feet from the centre of a 24 foot wide stretch gives 18. Every
// second sample is tested, which makes the result slightly coarse.
float track_distance(const layout& l, float x, float z) {
  float best = 1e30f;
  for (const std::vector<sample>* path : {&l.lap, &l.chute})
    for (size_t i = 0; i < path->size(); i += 2) {
      const sample& q = (*path)[i];
      best = std::min(best, dm::hypot(q.x - x, q.z - z) - q.width / 2);
    }
  return best;
}

void write_statues(stock_output* out, const layout& l, std::vector<placed>* taken) {
  std::string text;
  // Hay bales along the outside of the tight turns.
  for (size_t i = 0; i < l.lap.size(); i += 14) {
    const sample& q = l.lap[i];
    // Curvature is one over the radius, so turns wider than 75 feet get no bales.
    if (std::fabs(q.curvature) < 1.0f / 75) continue;
    float side = q.curvature > 0 ? -1.0f : 1.0f;  // the outside of the turn
    // Seven feet beyond the edge, plus the bank: for a width of 24 and a bank of 3 the bale stands
    // 12 + 7 + 3 = 22 feet from the centre line.
    float off = q.width / 2 + 7 + q.bank;
    float x = q.x - q.tz * off * side, z = q.z + q.tx * off * side;
    // Drops a bale that would land on or beside another stretch of the course. The limit of 5 lies
    // below the 7 feet kept from the bale's own stretch.
    if (track_distance(l, x, z) < 5) continue;
    text += "[" + fixed(x, 3) + " 0.000 " + fixed(z, 3) + "] " + fixed(axis_heading(q.tx, q.tz), 6) +
            " @haybale.qm @haybale.png @haybale.shp\n";
    taken->push_back({x, z});
  }
  // Banners beside the main straight and on the hill, tents in the paddock south of the straight.
  for (float s : {60.0f, 0.55f * l.lap_length}) {
    const sample& q = lap_at(l, s);
    float x = q.x - q.tz * 26, z = q.z + q.tx * 26;
    text += "[" + fixed(x, 3) + " 0.000 " + fixed(z, 3) + "] " + fixed(axis_heading(q.tx, q.tz), 6) +
            " @banner.qm @banner.png null\n";
    taken->push_back({x, z});
  }
  for (int i = 0; i < 4; ++i) {
    // Fixed world positions, at x = 300, 340, 380 and 420; they do not follow the course when its
    // layout changes.
    float x = 300 + 40 * static_cast<float>(i), z = 950;
    text += "[" + fixed(x, 3) + " 0.000 " + fixed(z, 3) + "] 0.000000 @tent.qm @tent.png null\n";
    taken->push_back({x, z});
  }
  stock_write_text(out, DIR + "statues", text);
}

void write_billboards(stock_output* out, const layout& l, std::vector<placed>* taken) {
  std::string text;
  // A fixed seed, so that each run plants the same woods.
  noise_sequence rng = noise_sequence_start(404);
  int planted = 0;
  // Ends at 220 trees, or after 4000 attempts if too few places pass the tests.
  for (int attempt = 0; attempt < 4000 && planted < 220; ++attempt) {
    float x = 20 + noise_next(&rng) * (TERRAIN_SIZE - 40), z = 20 + noise_next(&rng) * (TERRAIN_SIZE - 40);
    // All five random numbers are drawn before the tests, so a rejected place uses up as many as
    // an accepted one, and changing a test does not shift the places tried later.
    float pick = noise_next(&rng), size_pick = noise_next(&rng), tint = noise_next(&rng);
    // Woods thicken away from the course and on the slopes; nothing within reach of the track.
    if (track_distance(l, x, z) < 30) continue;
    if (fractal_noise2(x / 120, z / 120, 0, 2, 90) < 0.45f) continue;
    // Keeps nine feet from the statues as well as from the trees already planted, so write_statues
    // must have run before.
    if (!clear_of(*taken, x, z, 9)) continue;
    // With evenly spread numbers, 55 percent are pines, 30 percent broadleaf trees and 15 percent
    // bushes. The size below uses the same 0.85 limit: trees are 24 to 46 high, bushes 6 to 11.
    const char* picture = pick < 0.55f ? "@trees/pine.png" : pick < 0.85f ? "@trees/broadleaf.png" : "@trees/bush.png";
    float size = pick < 0.85f ? 24 + 22 * size_pick : 6 + 5 * size_pick;
    float aspect = pick < 0.55f ? 0.5f : 0.8f;
    char colour[16];
    // Red and blue are lowered while green stays at 255. A tint of 0.2 gives 200 + 11 = 211 and
    // the text "#d3ffd3#". The prefix is written only for tints below 0.5, so the shades used run
    // from 200 to 227.
    int shade = 200 + static_cast<int>(tint * 55);
    std::snprintf(colour, sizeof colour, "#%02x%02x%02x#", shade, 255, shade);
    text += "[" + fixed(x, 3) + " 0.000 " + fixed(z, 3) + "] " + fixed(size, 3) + " " + fixed(aspect, 3) + " " +
            (tint < 0.5f ? std::string(colour) : std::string()) + picture + "\n";
    taken->push_back({x, z});
    ++planted;
  }
  stock_write_text(out, DIR + "billboards", text);
}

void write_flaggers(stock_output* out, const layout& l, const timing& t) {
  const sample& c = l.chute[static_cast<size_t>(l.gate_line_s)];
  float half = c.width / 2;
  // The starter walks from the middle of the pad ahead of the gates to its side.
  float ax = c.x + c.tx * 12, az = c.z + c.tz * 12;
  // Twelve feet ahead of the gate line and four feet beyond the left edge, as (tz, -tx) is the
  // left of travel.
  float bx = c.x + c.tx * 12 + c.tz * (half + 4), bz = c.z + c.tz * 12 - c.tx * (half + 4);
  std::string text = "[" + fixed(ax, 3) + " 0.000 " + fixed(az, 3) + "] [" + fixed(bx, 3) + " 0.000 " + fixed(bz, 3) +
                     "] 6.000 0.500 2.000\n";
  text += "@flaggers/starter-board.png @flaggers/starter-turn.png @flaggers/starter-side.png "
          "@flaggers/starter-walk.png @flaggers/starter-stand.png\n";
  const gate& finish = t.gates[0];
  // Seventeen feet to the right of the centre line at the finish.
  float fx = finish.x - finish.dz * 17, fz = finish.z + finish.dx * 17;
  text += "[" + fixed(fx, 3) + " 0.000 " + fixed(fz, 3) + "] 6.000 0.500 @flaggers/lap-idle.png\n";
  text += "@flaggers/lap-half.png @flaggers/lap-white.png @flaggers/lap-checkered.png\n";
  // Marshals at the jumps, each watching the gates on its stretch.
  for (const feature& f : l.features) {
    // Kinds whose name begins with 'r' get no marshal, so the first letter of a new kind decides
    // whether it has one.
    if (f.kind[0] == 'r') continue;
    const sample& q = lap_at(l, (f.s0 + f.s1) / 2);
    float x = q.x + q.tz * (q.width / 2 + 9), z = q.z - q.tx * (q.width / 2 + 9);
    // The gate nearest to where the feature begins: on a lap of 2300 feet with 20 gates, s0 = 1000
    // gives 8.7, hence gate 9, and the marshal also watches gate 10. The remainder turns a result
    // of 20 back into gate 0.
    int near = static_cast<int>(std::lround(f.s0 / l.lap_length * static_cast<float>(t.lap_gates))) % t.lap_gates;
    text += "[" + fixed(x, 3) + " 0.000 " + fixed(z, 3) + "] 6.000 0.500 " + std::to_string(near) + " " +
            std::to_string((near + 1) % t.lap_gates) + " -1 -1 @flaggers/marshal-idle.png @flaggers/marshal-wave.png\n";
  }
  stock_write_text(out, DIR + "flaggers", text);
}

void write_cameras(stock_output* out, const layout& l, const timing& t) {
  std::string text;
  for (int first = 0; first < t.lap_gates; first += 3) {
    const gate& g = t.gates[static_cast<size_t>(first)];
    // The gate's own position stays as the fallback if both places beside it lie too near the
    // terrain's border.
    float best_x = g.x, best_z = g.z, best_room = -1e30f;
    for (float side : {-1.0f, 1.0f}) {
      float x = g.x - g.dz * 45 * side, z = g.z + g.dx * 45 * side;
      if (x < 10 || z < 10 || x > TERRAIN_SIZE - 10 || z > TERRAIN_SIZE - 10) continue;
      // Of the two places 45 feet to either side, the one farther from any part of the course
      // wins.
      float room = track_distance(l, x, z);
      if (room > best_room) {
        best_room = room;
        best_x = x;
        best_z = z;
      }
    }
    text += "gate";
    // The last group may be shorter: with 20 gates it holds only 18 and 19.
    for (int k = first; k < std::min(first + 3, t.lap_gates); ++k) text += " " + std::to_string(k);
    if (first == 0) text += " " + std::to_string(t.lap_gates);  // the chute's gate with the finish
    text += "\nfov 60\nautofovsize 28\naddcamera " + fixed(best_x, 3) + " 9.000 " + fixed(best_z, 3) + "\n";
  }
  stock_write_text(out, DIR + "cameras", text);
}

void write_decals(stock_output* out, const layout& l, const timing& t) {
  const gate& finish = t.gates[0];
  // The first axis runs across the track: (cos a, -sin a) = the right of travel (-dz, dx).
  float angle = dm::atan2(-finish.dx, -finish.dz);
  // The last number is a ratio to the 3.000 before it, so the line is 3 * (LAP_WIDTH + 2) / 3 feet
  // wide, one foot more than the lap on each side.
  std::string text = "[ " + fixed(finish.x, 3) + " " + fixed(finish.z, 3) + " ] " + fixed(angle, 6) + " 3.000 " +
                     fixed((LAP_WIDTH + 2) / 3, 3) + " @rabbithill/finishline.png\n";
  // Six samples past the gate line, so the painted line lies ahead of the start gates.
  const sample& c = l.chute[static_cast<size_t>(l.gate_line_s) + 6];
  float chute_angle = dm::atan2(-c.tx, -c.tz);
  text += "[ " + fixed(c.x, 3) + " " + fixed(c.z, 3) + " ] " + fixed(chute_angle, 6) + " 1.500 " +
          fixed((c.width - 4) / 1.5f, 3) + " @rabbithill/startline.png\n";
  stock_write_text(out, DIR + "decals", text);
}

void write_lighting(stock_output* out) {
  std::string text = "sun_vector [ " + fixed3(SUN_VECTOR, 4) + " ]\n";
  text += "sun_color [ " + fixed3(SUN_COLOUR, 3) + " ]\n";
  text += "ambient [ " + fixed3(AMBIENT, 3) + " ]\n";
  text += "global_ambient [ 0.200 0.200 0.220 ]\n";
  // The letters must match the names under which write_sky stores its faces.
  for (const char* face : {"n", "e", "s", "w", "u"}) text += std::string("sky_") + face + " @sky-" + face + ".ppm\n";
  text += "sky_env @sky-env.ppm\n";
  // The fog has the colour that sky_colour gives the horizon, so distant ground fades into the
  // sky.
  text += "fog [ 0.800 0.860 0.930 ] 0.0005\n";
  text += "near_plane 0.25\nfar_plane 5000\ndynamic_lighting 1\n";
  text += "flare_element [ 0 0 ] [ 1.000 0.950 0.850 ] 0.400 @flare-glow.png\n";
  text += "flare_element [ 0.35 0 ] [ 0.500 0.600 1.000 ] 0.060 @flare-disc.png\n";
  text += "flare_element [ -0.5 0 ] [ 0.800 0.650 0.450 ] 0.120 @flare-ring.png\n";
  text += "flare_element [ -1.1 0 ] [ 0.400 0.800 0.500 ] 0.050 @flare-disc.png\n";
  text += "flare_vector [ " + fixed3(SUN_VECTOR, 4) + " ]\n";
  stock_write_text(out, DIR + "lighting", text);
}

// --- Pictures of the track ---

picture tree_picture(int kind) {
  // The transparent background is green, not black, so that blending at the leaves' edges brings
  // in no dark fringe.
  picture p = picture_make(128, kind == 2 ? 128 : 256, {0.2f, 0.35f, 0.15f, 0});
  float h = static_cast<float>(p.height);
  noise_sequence rng = noise_sequence_start(500 + static_cast<uint32_t>(kind));
  if (kind == 0) {  // a pine: a trunk and stacked cones
    picture_rect(&p, 58, h - 40, 70, h, {0.3f, 0.2f, 0.12f, 1});
    for (int i = 0; i < 5; ++i) {
      // The cones overlap: they begin at 10, 48, 86, 124 and 162 and are 70 high, each wider than
      // the one above and drawn over it. The last ends at 232 and covers the top of the trunk,
      // which begins at 216. The alternating shade below keeps them apart.
      float top = 10 + static_cast<float>(i) * 38, bottom = top + 70, half = 22 + static_cast<float>(i) * 9;
      float tri[6] = {64, top, 64 + half, bottom, 64 - half, bottom};
      float shade = 0.75f + 0.1f * static_cast<float>(i % 2);
      picture_polygon(&p, tri, 3, {0.1f * shade, 0.3f * shade, 0.12f * shade, 1});
    }
  } else {  // a broadleaf tree or a bush: round clumps of leaves
    if (kind == 1) picture_rect(&p, 58, h - 90, 70, h, {0.32f, 0.22f, 0.13f, 1});
    float cy = kind == 1 ? 90 : 70, spread = kind == 1 ? 44 : 40;
    for (int i = 0; i < 40; ++i) {
      // The square root spreads the clumps evenly over the disc's area; a plain random radius
      // would crowd them at the centre.
      float a = noise_next(&rng) * 2 * PI_F, r = std::sqrt(noise_next(&rng)) * spread;
      float shade = 0.7f + 0.4f * noise_next(&rng);
      picture_disc(&p, 64 + dm::cos(a) * r, cy + dm::sin(a) * r * 0.9f, 14 + 8 * noise_next(&rng),
                   {0.2f * shade, 0.42f * shade, 0.14f * shade, 1});
    }
  }
  return p;
}

// A marshal or flagger, 64 x 128: pose 0 standing, 1 walking; `held` draws what the hands hold.
picture person(int pose, const std::function<void(picture*)>& held) {
  picture p = picture_make(64, 128, {1, 1, 1, 0});
  colour4 vest = {1, 0.5f, 0.05f, 1}, pants = {0.15f, 0.18f, 0.3f, 1}, skin = {0.85f, 0.65f, 0.5f, 1};
  if (pose == 1) {
    picture_line(&p, 30, 78, 22, 124, 4.5f, pants);
    picture_line(&p, 34, 78, 42, 124, 4.5f, pants);
  } else {
    picture_line(&p, 28, 78, 27, 124, 4.5f, pants);
    picture_line(&p, 36, 78, 37, 124, 4.5f, pants);
  }
  picture_rounded_rect(&p, 22, 36, 42, 82, 5, vest);
  picture_disc(&p, 32, 26, 8, skin);
  picture_rect(&p, 23, 16, 41, 22, {0.1f, 0.1f, 0.1f, 1});
  // Drawn last, so arms, boards and flags lie over the body.
  held(&p);
  return p;
}

void write_track_pictures(stock_output* out) {
  write_png(out, "trees/pine.png", tree_picture(0), 4);
  write_png(out, "trees/broadleaf.png", tree_picture(1), 4);
  write_png(out, "trees/bush.png", tree_picture(2), 4);
  colour4 arm = {1, 0.5f, 0.05f, 1}, board = {0.95f, 0.95f, 0.9f, 1}, pole = {0.3f, 0.3f, 0.3f, 1};
  auto board_up = [&](picture* p) {
    picture_line(p, 24, 42, 20, 14, 3, arm);
    picture_line(p, 40, 42, 44, 14, 3, arm);
    picture_rect(p, 10, 0, 54, 16, board);
    glyph_text(p, "30", 21, 2, 2.2f, 1.6f, 1.1f, 2, {0, 0, 0, 1});
  };
  auto board_turn = [&](picture* p) {
    picture_line(p, 24, 42, 26, 14, 3, arm);
    picture_line(p, 40, 42, 38, 14, 3, arm);
    picture_rect(p, 28, 0, 36, 16, board);
  };
  auto board_side = [&](picture* p) {
    picture_line(p, 40, 42, 50, 60, 3, arm);
    picture_rect(p, 46, 50, 62, 80, board);
  };
  auto board_under_arm = [&](picture* p) { picture_rect(p, 40, 44, 54, 70, board); };
  auto board_down = [&](picture* p) { picture_rect(p, 44, 96, 60, 124, board); };
  auto flag = [&](colour4 c, bool checkered, bool waving) {
    // Captures by value because the returned function outlives the call to flag; references to its
    // parameters would dangle by the time person draws.
    return [=](picture* p) {
      picture_line(p, 40, 44, 48, 20, 3, arm);
      picture_line(p, 48, 22, waving ? 58 : 50, 0, 1.2f, pole);
      // A waving flag is 28 pixels wide and extends to the left of its pole's tip, a still one is
      // 14 wide; both are 18 high.
      float x0 = waving ? 30 : 50, x1 = waving ? 58 : 64;
      for (int32_t y = 0; y < 18; ++y)
        for (int32_t x = static_cast<int32_t>(x0); x < static_cast<int32_t>(x1); ++x) {
          bool dark = checkered && ((x / 5 + y / 5) % 2 == 0);
          picture_blend(p, x, y, dark ? colour4{0, 0, 0, 1} : c, 1);
        }
    };
  };
  auto crossed = [&](picture* p) {
    picture_line(p, 24, 42, 10, 10, 3, arm);
    picture_line(p, 40, 42, 54, 10, 3, arm);
    picture_line(p, 10, 10, 46, 0, 1.2f, pole);
    picture_line(p, 54, 10, 18, 0, 1.2f, pole);
    picture_rect(p, 2, 0, 18, 10, {0.95f, 0.15f, 0.1f, 1});
    picture_rect(p, 46, 0, 62, 10, {1, 0.9f, 0.1f, 1});
  };
  // person calls held unconditionally, and calling an empty std::function throws, so empty hands
  // need a function that draws nothing.
  auto nothing = [](picture*) {};
  write_png(out, "flaggers/starter-board.png", person(0, board_up), 4);
  write_png(out, "flaggers/starter-turn.png", person(0, board_turn), 4);
  write_png(out, "flaggers/starter-side.png", person(0, board_side), 4);
  write_png(out, "flaggers/starter-walk.png", person(1, board_under_arm), 4);
  write_png(out, "flaggers/starter-stand.png", person(0, board_down), 4);
  write_png(out, "flaggers/lap-idle.png", person(0, nothing), 4);
  write_png(out, "flaggers/lap-half.png", person(0, crossed), 4);
  write_png(out, "flaggers/lap-white.png", person(0, flag({1, 1, 1, 1}, false, true)), 4);
  write_png(out, "flaggers/lap-checkered.png", person(0, flag({1, 1, 1, 1}, true, true)), 4);
  write_png(out, "flaggers/marshal-idle.png", person(0, flag({1, 0.9f, 0.1f, 1}, false, false)), 4);
  write_png(out, "flaggers/marshal-wave.png", person(0, flag({1, 0.9f, 0.1f, 1}, false, true)), 4);
  picture finish = picture_make(256, 32, {1, 1, 1, 0});
  // Squares of 16 pixels, two rows of sixteen; at 0.85 opacity some of the ground shows through.
  for (int32_t y = 0; y < 32; ++y)
    for (int32_t x = 0; x < 256; ++x)
      picture_blend(&finish, x, y, ((x / 16 + y / 16) % 2) ? colour4{1, 1, 1, 1} : colour4{0.05f, 0.05f, 0.05f, 1}, 0.85f);
  write_png(out, DIR + "finishline.png", finish, 4);
  picture start = picture_make(256, 16, {1, 1, 1, 0});
  // The line fills the middle half of the picture's height, so the decal's 1.5 feet of depth show
  // a line of 0.75.
  picture_rect(&start, 0, 4, 256, 12, {1, 1, 1, 0.8f});
  write_png(out, DIR + "startline.png", start, 4);
}

// The map: ground colours, lit by the shading, with the course drawn over them.
void write_map(stock_output* out, const layout& l, const std::vector<uint8_t>& shade) {
  const int32_t side = 256;
  picture p = picture_make(side, side, {0, 0, 0, 1});
  for (int32_t y = 0; y < side; ++y)
    for (int32_t x = 0; x < side; ++x) {
      // A map pixel stands for two grid steps each way and reads the odd vertex between them:
      // pixel 0 reads vertex 1, pixel 100 vertex 201.
      int32_t gx = std::min(GRID - 1, x * 2 + 1), gz = std::min(GRID - 1, y * 2 + 1);
      size_t i = static_cast<size_t>(gz) * GRID + static_cast<size_t>(gx);
      colour4 c = grounds[l.grounds[i]].base;
      if (l.grounds[i] == GRASS) c = colour_scale(c, 0.85f);
      // Dividing by 128 undoes the half intensity of the baked light. In green, ground facing the
      // sun has 178 and is brightened by 1.39, hence the limit of 1 below; full shadow has 56 and
      // darkens to 0.44.
      float light = static_cast<float>(shade[i * 3 + 1]) / 128.0f;
      float* px = picture_at(&p, x, y);
      px[0] = std::min(1.0f, c.r * light);
      px[1] = std::min(1.0f, c.g * light);
      px[2] = std::min(1.0f, c.b * light);
    }
  // Pixels per foot. The chute is drawn before the lap, so the lap lies on top where they join.
  float k = static_cast<float>(side) / TERRAIN_SIZE;
  for (const std::vector<sample>* path : {&l.chute, &l.lap})
    for (size_t i = 0; i + 4 < path->size(); i += 4)
      picture_line(&p, (*path)[i].x * k, (*path)[i].z * k, (*path)[i + 4].x * k, (*path)[i + 4].z * k, 2.2f,
                   {0.93f, 0.88f, 0.8f, 1});
  write_png(out, DIR + "map.png", p, 3);
}

}  // namespace

// Runs the steps in the order of their needs: shadows feed the shading, which also lights the map;
// the timing gates feed the robots' lines, flaggers, cameras and decals. The writers return
// nothing themselves; a failed write is remembered in out->failed and decides the result at the
// end.
int write_track(stock_output* out) {
  layout l;
  if (!layout_build(&l)) {
    // No file write has failed at this point, so the flag is set by hand to make the generator end
    // with an error.
    out->failed = 1;
    return 0;
  }
  write_height_field(out, l);
  std::vector<uint8_t> shadow = shadows(l);
  std::vector<uint8_t> shade = shading(l, shadow);
  stock_write_bytes(out, DIR + "shadingx2.ppm", ppm_encode(shade.data(), GRID, GRID));
  std::vector<uint8_t> lit(shadow.size());
  for (size_t i = 0; i < shadow.size(); ++i) lit[i] = static_cast<uint8_t>(255 - shadow[i]);  // the file stores light
  stock_write_bytes(out, DIR + "shadows.pgm", pgm_encode(lit.data(), GRID, GRID));
  write_tiles(out, l);
  timing t = make_timing(l);
  write_timing(out, l, t);
  write_lines(out, l, t);
  // Filled by the statues first and then read and extended by the billboards, so these two calls
  // must keep their order.
  std::vector<placed> taken;
  write_statues(out, l, &taken);
  write_billboards(out, l, &taken);
  write_flaggers(out, l, t);
  write_cameras(out, l, t);
  write_decals(out, l, t);
  write_lighting(out);
  write_track_pictures(out);
  write_map(out, l, shade);
  stock_write_text(out, DIR + "desc",
                   "Rabbit Hill\nA hill course: a start chute beside the main straight, a sweeping first turn, "
                   "rollers, a table top, doubles and a step-up climbing the hill, tight bermed turns on the way "
                   "down.\n");
  return !out->failed;
}
