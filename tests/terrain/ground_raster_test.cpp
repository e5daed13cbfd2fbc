// The CPU ground raster: blend and shading rows byte for byte, mip choice, tile margins and decal placement.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "base/array.h"
#include "base/cpu_mmx.h"
#include "base/math_constants.h"
#include "terrain/decals.h"
#include "terrain/ground_raster.h"
#include "terrain_fixture.h"

namespace {

struct plain_scope {  // runs a test on the plain integer rows and restores the processor flag
  int32_t saved = cpu_mmx;
  explicit plain_scope(int32_t packed = 0) { cpu_mmx = packed; }
  ~plain_scope() { cpu_mmx = saved; }
};

using rgba = std::array<uint8_t, 4>;

// An RGBA mip chain of w x h whose level l is filled with colour(l).
std::vector<uint8_t> solid_chain(int w, int h, const std::function<rgba(int)>& colour) {
  std::vector<uint8_t> chain;
  for (int level = 0;; ++level) {
    rgba c = colour(level);
    for (int i = 0; i < w * h; ++i) chain.insert(chain.end(), c.begin(), c.end());
    if (w == 1 && h == 1) break;
    w = w > 1 ? w / 2 : 1, h = h > 1 ? h / 2 : 1;
  }
  return chain;
}

}  // namespace

struct blend_case {
  uint8_t dst[3];
  rgba src;
  uint8_t plain[3];
};

TEST(GroundRaster, BlendRowsByteForByte) {
  const blend_case cases[] = {
      {{200, 100, 50}, {10, 20, 30, 0}, {200, 100, 50}},      // alpha 0 leaves the tile colour
      {{200, 100, 50}, {10, 20, 30, 255}, {10, 20, 30}},      // alpha 255 replaces it
      {{255, 255, 255}, {0, 0, 0, 128}, {127, 127, 127}},     // black at 128 over white
      {{0, 0, 0}, {255, 255, 255, 128}, {128, 128, 128}},     // white at 128 over black
      {{100, 0, 255}, {200, 255, 0, 51}, {120, 51, 204}},     // (s*a + d*(255 - a)) / 255
  };
  for (const blend_case& c : cases) {
    for (int packed = 0; packed < 2; ++packed) {
      plain_scope scope(packed);
      uint8_t row[6];
      std::memcpy(row, c.dst, 3);
      std::memcpy(row + 3, c.dst, 3);
      raster_nearest_blend_row(row, 2, c.src.data(), 1, 1, 0, 0, 1 << 16, 0);
      for (int k = 0; k < 6; ++k) {
        if (packed)
          EXPECT_NEAR(row[k], c.plain[k % 3], 1) << "packed channel " << k;
        else
          EXPECT_EQ(row[k], c.plain[k % 3]) << "channel " << k;
      }
    }
    // A one-texel picture read bilinearly stays inside its texel and blends alike.
    plain_scope scope;
    uint8_t row[3];
    std::memcpy(row, c.dst, 3);
    raster_bilinear_blend_row(row, 1, c.src.data(), 1, 1, 5 << 16, -3 << 16, 0, 0);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(row[k], c.plain[k]);
  }
}

TEST(GroundRaster, NearestAndBilinearSampling) {
  plain_scope scope;
  // A 4 x 1 picture of grey levels 0, 40, 80, 120, opaque.
  const uint8_t picture[16] = {0, 0, 0, 255, 40, 40, 40, 255, 80, 80, 80, 255, 120, 120, 120, 255};
  uint8_t row[3 * 6] = {};
  // Nearest, one texel per pixel from u = 0.5, running off the right edge: the last texel repeats.
  raster_nearest_blend_row(row, 6, picture, 4, 1, 1 << 15, 0, 1 << 16, 0);
  const uint8_t nearest[6] = {0, 40, 80, 120, 120, 120};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(row[3 * i], nearest[i]) << i;
  // Bilinear at texel centres and halfway between them; beyond the edges it clamps.
  const int64_t us[6] = {-(1 << 16), 1 << 15, 1 << 16, 3 << 15, 2 << 16, 9 << 16};
  const uint8_t bilinear[6] = {0, 0, 20, 40, 60, 119};  // the right clamp stops one 8.8 step short of 120
  for (int i = 0; i < 6; ++i) {
    uint8_t px[3] = {};
    raster_bilinear_blend_row(px, 1, picture, 4, 1, us[i], 0, 0, 0);
    EXPECT_EQ(px[0], bilinear[i]) << i;
  }
}

TEST(GroundRaster, ShadingRowCountsTwice) {
  plain_scope scope;
  // A 3 x 3 grid of shading; the row samples vertex (0, 1) and (1, 1) and between them.
  auto shade_with = [](uint8_t a, uint8_t b, int64_t gu, uint8_t colour) {
    uint8_t shading[27] = {};
    std::memset(shading + 9, a, 3);       // vertex (0, 1)
    std::memset(shading + 12, b, 3);      // vertex (1, 1)
    uint8_t px[3] = {colour, colour, colour};
    raster_shade_row(px, 1, shading, 3, gu, 1 << 16, 0, 0);
    return px[0];
  };
  EXPECT_EQ(shade_with(128, 128, 0, 200), 200);   // full light leaves the colour
  EXPECT_EQ(shade_with(255, 255, 0, 100), 199);   // 255 nearly doubles it
  EXPECT_EQ(shade_with(255, 255, 0, 200), 255);   // capped
  EXPECT_EQ(shade_with(0, 0, 0, 200), 0);         // no light is black
  EXPECT_EQ(shade_with(128, 0, 1 << 15, 200), 100);  // halfway between light and dark
  EXPECT_EQ(shade_with(128, 0, 1 << 14, 200), 150);
  // The bright corner of the grid: no read beyond the last vertex (the sanitiser build checks this).
  uint8_t shading[27];
  std::memset(shading, 255, sizeof shading);
  uint8_t px[3] = {255, 255, 255};
  raster_shade_row(px, 1, shading, 3, 5 << 16, 5 << 16, 0, 0);
  EXPECT_EQ(px[0], 255);
}

TEST(GroundRaster, PackedRowsStayWithinRoundingOfThePlainOnes) {
  std::mt19937 rng(3);
  std::uniform_int_distribution<int> byte(0, 255);
  std::vector<uint8_t> picture(8 * 8 * 4), shading(5 * 5 * 3);
  for (auto& b : picture) b = uint8_t(byte(rng));
  for (auto& b : shading) b = uint8_t(byte(rng));
  for (int trial = 0; trial < 200; ++trial) {
    uint8_t base[3 * 16];
    for (auto& b : base) b = uint8_t(byte(rng));
    int64_t u = byte(rng) << 10, v = byte(rng) << 10, du = byte(rng) * 97, dv = byte(rng) * 53;
    uint8_t a[sizeof base], b[sizeof base];
    using row_fn = void (*)(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, int64_t, int64_t, int64_t, int64_t);
    const row_fn pairs[2][2] = {{raster_nearest_blend_row_plain, raster_nearest_blend_row_packed},
                                {raster_bilinear_blend_row_plain, raster_bilinear_blend_row_packed}};
    // Nearest rows differ in the blend's rounding only; bilinear ones also in the 8-bit against 16-bit
    // fractions of colour and alpha, each of which can move a channel by one more.
    for (int p = 0; p < 2; ++p) {
      std::memcpy(a, base, sizeof base), std::memcpy(b, base, sizeof base);
      pairs[p][0](a, 16, picture.data(), 8, 8, u, v, du, dv);
      pairs[p][1](b, 16, picture.data(), 8, 8, u, v, du, dv);
      for (size_t k = 0; k < sizeof base; ++k)
        ASSERT_NEAR(a[k], b[k], 1 + 2 * p) << "trial " << trial << " byte " << k << " row " << p;
    }
    std::memcpy(a, base, sizeof base), std::memcpy(b, base, sizeof base);
    raster_shade_row_plain(a, 16, shading.data(), 5, u, v, du, dv);
    raster_shade_row_packed(b, 16, shading.data(), 5, u, v, du, dv);
    // The shading counts twice, so its fraction rounding shows doubled, and the packed form's widening by 257
    // brightens by up to 0.8 % (2 of 255) on top.
    for (size_t k = 0; k < sizeof base; ++k) ASSERT_NEAR(a[k], b[k], 5) << "shade trial " << trial << " byte " << k;
  }
}

namespace {

// A size-exponent-7 terrain with full-light shading, block size 128 and tile 0's CPU picture.
struct raster_terrain {
  terrain_ptr t = make_terrain(7, 1.0f);
  explicit raster_terrain(std::vector<uint8_t>* tile, int w, int h) {
    std::memset(t->shading, 128, size_t(t->grid_side) * t->grid_side * 3);
    t->block_size = 128;
    t->tile_pixels[0] = tile->data();
    t->tile_pixel_width[0] = w;
    t->tile_pixel_height[0] = h;
  }
  const uint8_t* pixel(int x, int y) const { return t->raster + 3 * (y * t->block_size + x); }
};

}  // namespace

TEST(GroundRaster, TilePictureLevelFollowsThePixelsPerCell) {
  plain_scope scope;
  // Every level of a 256 x 256 picture in its own colour: 16 cells over 128 texels is 8 pixels a cell, and the
  // step of 28 texels per pixel halves five times to 0.875, the 8 x 8 level.
  std::vector<uint8_t> tile = solid_chain(256, 256, [](int l) { return rgba{uint8_t(l * 20), 7, 9, 255}; });
  raster_terrain rt(&tile, 256, 256);
  ground_compose_block_cpu(rt.t.get(), 16, 32, 16);
  for (int y = 0; y < 128; y += 5)
    for (int x = 0; x < 128; x += 3) ASSERT_EQ(rt.pixel(x, y)[0], 100) << x << "," << y;
  EXPECT_EQ(rt.t->ground_quads_drawn, 256);
  // One cell over the whole block: 1.75 texels per pixel halve once.
  ground_compose_block_cpu(rt.t.get(), 0, 0, 1);
  EXPECT_EQ(rt.pixel(64, 64)[0], 20);
}

TEST(GroundRaster, TileMarginsAreNeverShownAndShadingApplies) {
  plain_scope scope;
  // A 16 x 16 picture with a one-texel red frame around green: the frame lies in the hidden 1/16 margin.
  std::vector<uint8_t> tile(16 * 16 * 4 * 2, 0);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      uint8_t* p = &tile[4 * (y * 16 + x)];
      bool frame = x == 0 || y == 0 || x == 15 || y == 15;
      p[0] = frame ? 255 : 0, p[1] = frame ? 0 : 200, p[3] = 255;
    }
  raster_terrain rt(&tile, 16, 16);
  ground_compose_block_cpu(rt.t.get(), 0, 0, 2);
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x) {
      ASSERT_EQ(rt.pixel(x, y)[0], 0) << x << "," << y;
      ASSERT_EQ(rt.pixel(x, y)[1], 200) << x << "," << y;
    }
  // Half light over the block's first grid row and full light further down: the colour follows bilinearly.
  int w = rt.t->grid_side;
  std::memset(rt.t->shading, 64, size_t(w) * 3);
  ground_compose_block_cpu(rt.t.get(), 0, 0, 2);
  EXPECT_EQ(rt.pixel(5, 0)[1], 100);
  EXPECT_EQ(rt.pixel(5, 16)[1], 150);  // a quarter of the way to the next grid row (4 grid rows over 128 texels)
  EXPECT_EQ(rt.pixel(5, 32)[1], 200);
}

TEST(GroundRaster, DecalsLandWhereTheyLieAndTurnWithTheirAngle) {
  plain_scope scope;
  std::vector<uint8_t> tile = solid_chain(4, 4, [](int) { return rgba{10, 10, 10, 255}; });
  raster_terrain rt(&tile, 4, 4);
  terrain_record* t = rt.t.get();
  decal_list_create(t);
  // A 2 x 2 picture in four colours: (0, 0) red, (1, 0) green, (0, 1) blue, (1, 1) white; opaque.
  std::vector<uint8_t> picture = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255,
                                  80, 80, 80, 255};
  decal d = {};
  d.pixels = picture.data(), d.pixel_width = 2, d.pixel_height = 2;
  d.x = 8.0f, d.z = 8.0f, d.size = 8.0f, d.aspect = 1.0f, d.angle = 0.0f, d.sine = 0.0f, d.cosine = 1.0f;
  array_append(&t->decals, &d);
  decal_grid_add(t, 0);
  // The block of tile-map cells 0..7 covers world 0..16 on 128 texels: the decal covers texels 32..95.
  ground_compose_block_cpu(t, 0, 0, 8);
  EXPECT_EQ(rt.pixel(20, 20)[0], 10);
  EXPECT_EQ(rt.pixel(100, 60)[0], 10);
  // The picture is magnified, so it is read bilinearly; the plain form's clamp stops one 8.8 step short of
  // the far texels, which therefore show 254 of 255.
  EXPECT_EQ(rt.pixel(34, 34)[0], 255);  // lower x, lower z: picture (0, 0)
  EXPECT_EQ(rt.pixel(34, 34)[1], 0);
  EXPECT_EQ(rt.pixel(93, 34)[1], 254);  // higher x: picture (1, 0)
  EXPECT_EQ(rt.pixel(93, 34)[0], 0);
  EXPECT_EQ(rt.pixel(34, 93)[2], 254);  // higher z: picture (0, 1)
  EXPECT_EQ(rt.pixel(34, 93)[0], 0);
  EXPECT_EQ(rt.pixel(64, 64)[0], 127);  // the centre mixes all four: (255 + 0 + 0 + 255) / 4, rounded down
  EXPECT_EQ(t->ground_quads_drawn, 64 + 1);
  // Turned a quarter: the first axis runs along (cos, -sin) = (0, -1), so picture (1, 0) lies at lower z.
  array_get<decal>(&t->decals, 0).angle = float(PI / 2);
  array_get<decal>(&t->decals, 0).sine = 1.0f;
  array_get<decal>(&t->decals, 0).cosine = 0.0f;
  ground_compose_block_cpu(t, 0, 0, 8);
  EXPECT_EQ(rt.pixel(34, 34)[1], 254);  // lower x, lower z: picture (1, 0)
  EXPECT_EQ(rt.pixel(34, 34)[0], 0);
  EXPECT_EQ(rt.pixel(93, 93)[2], 254);  // higher x, higher z: picture (0, 1)
  EXPECT_EQ(rt.pixel(93, 93)[0], 0);
  EXPECT_EQ(rt.pixel(93, 34)[1], 254);  // picture (1, 1) is white
  EXPECT_EQ(rt.pixel(34, 93)[0], 255);  // picture (0, 0) is red
  decal_list_free(t);
}
