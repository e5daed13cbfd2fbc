// The CPU ground raster: fixed-point row blends of tile and decal pictures and the doubled shading.
#include "terrain/ground_raster.h"

#include "platform/quav_check.h"
#include <GL/gl.h>
#include <emmintrin.h>

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "base/array.h"
#include "base/cpu_mmx.h"
#include "terrain/decals.h"
#include "terrain/ground_settings.h"
#include "terrain/terrain.h"

namespace {

// Builds the RGB picture of one ground block in t->raster on the CPU and uploads it as a texture.
// Tiles are copied first, decals are blended over them in index order, and the shading multiplies
// the result last so that it darkens or brightens both. The row operations come in a plain integer
// and a packed SSE2 form, chosen by cpu_mmx, whose rounding can differ slightly. Picture positions
// step along a row in 16.16 fixed point; pictures have 4 bytes per pixel, the raster 3.
inline int64_t clamp64(int64_t v, int64_t lo, int64_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// Plain blend of one RGB destination pixel with a picture colour and alpha.
inline void blend_plain(uint8_t* d, const uint8_t* s, uint32_t a) {
  if (a == 0) return;
  // The two early exits give what the formula below would give, without the divisions.
  if (a == 255) {
    d[0] = s[0], d[1] = s[1], d[2] = s[2];
    return;
  }
  // Colour 200 over 100 at alpha 128 gives (25600 + 12700) / 255 = 150.
  for (int c = 0; c < 3; ++c) d[c] = uint8_t((s[c] * a + d[c] * (255 - a)) / 255);
}

// Packed pixels: four 16-bit lanes R, G, B, A holding b * 257.
inline __m128i widen(uint32_t bytes) {
  __m128i x = _mm_cvtsi32_si128(int32_t(bytes));
  // Pairing a byte with itself makes 0x80 into 0x8080 and 255 into 65535, so full scale stays full
  // scale in 16 bits.
  return _mm_unpacklo_epi8(x, x);
}
inline uint32_t load3(const uint8_t* p) {
  uint32_t v = 0;
  // Three bytes only: a fourth could lie beyond the end of the row. The top lane stays 0.
  std::memcpy(&v, p, 3);
  return v;
}
inline uint32_t load4(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline void store3(uint8_t* p, __m128i bytes16) {  // lanes already 0..255
  uint32_t v = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(bytes16, bytes16)));
  // Writing three bytes leaves the first byte of the next pixel alone.
  std::memcpy(p, &v, 3);
}

// Packed blend: (src * a + dst * (255 - a)) with 16-bit products, saturated, shifted right by 8.
inline void blend_packed(uint8_t* d, uint32_t texel) {
  // The bytes lie in memory as R, G, B, A, so on this little-endian processor alpha is the top
  // byte.
  uint32_t a = texel >> 24;
  if (a == 0) return;
  if (a == 255) {
    std::memcpy(d, &texel, 3);
    return;
  }
  __m128i s = widen(texel);
  // Copies lane 3, the alpha, into all four lanes; flipping its bits in the next step gives 65535
  // - alpha.
  __m128i alpha = _mm_shufflelo_epi16(s, 0xFF);
  __m128i inverse = _mm_xor_si128(alpha, _mm_set1_epi16(-1));
  // The high halves of the products keep the sum within 16 bits. Colour 200 over 100 at alpha 128
  // gives 25800 + 12799 = 38599, and the shift by 8 makes 150, as in the plain blend.
  __m128i sum = _mm_adds_epu16(_mm_mulhi_epu16(s, alpha), _mm_mulhi_epu16(widen(load3(d)), inverse));
  store3(d, _mm_srli_epi16(sum, 8));
}

// Packed bilinear mix of four widened texels with 16-bit fractions and their complements (65535 - f).
inline __m128i bilinear_packed(uint32_t t00, uint32_t t10, uint32_t t01, uint32_t t11, uint32_t fx, uint32_t fy) {
  // The cast to a signed type only carries the bits; the multiplications below read them as
  // unsigned, so fractions above 32767 work.
  __m128i wx0 = _mm_set1_epi16(int16_t(65535 - fx)), wx1 = _mm_set1_epi16(int16_t(fx));
  __m128i wy0 = _mm_set1_epi16(int16_t(65535 - fy)), wy1 = _mm_set1_epi16(int16_t(fy));
  __m128i top = _mm_adds_epu16(_mm_mulhi_epu16(widen(t00), wx0), _mm_mulhi_epu16(widen(t10), wx1));
  __m128i bottom = _mm_adds_epu16(_mm_mulhi_epu16(widen(t01), wx0), _mm_mulhi_epu16(widen(t11), wx1));
  // Mixes the two horizontal results vertically. Each product is cut down, so white comes out a
  // few units under 65535, which still shifts to 255.
  return _mm_adds_epu16(_mm_mulhi_epu16(top, wy0), _mm_mulhi_epu16(bottom, wy1));
}

}  // namespace

void raster_nearest_blend_row_plain(uint8_t* dst, int32_t n, const uint8_t* picture, int32_t w, int32_t h,
                                    int64_t u, int64_t v, int64_t du, int64_t dv) {
  for (int32_t i = 0; i < n; ++i, dst += 3, u += du, v += dv) {
    // The clamp repeats the edge texels for positions outside the picture. Clamping x and y apart
    // also keeps a position past the right edge from running into the next row.
    const uint8_t* s = picture + 4 * (clamp64(v >> 16, 0, h - 1) * w + clamp64(u >> 16, 0, w - 1));
    blend_plain(dst, s, s[3]);
  }
}

void raster_nearest_blend_row_packed(uint8_t* dst, int32_t n, const uint8_t* picture, int32_t w, int32_t h,
                                     int64_t u, int64_t v, int64_t du, int64_t dv) {
  for (int32_t i = 0; i < n; ++i, dst += 3, u += du, v += dv)
    blend_packed(dst, load4(picture + 4 * (clamp64(v >> 16, 0, h - 1) * w + clamp64(u >> 16, 0, w - 1))));
}

void raster_bilinear_blend_row_plain(uint8_t* dst, int32_t n, const uint8_t* picture, int32_t w, int32_t h,
                                     int64_t u, int64_t v, int64_t du, int64_t dv) {
  // 8.8 fixed point; a picture of one texel on a side is read at that texel only.
  int64_t max_u = w > 1 ? int64_t(w - 1) * 256 - 1 : 0, max_v = h > 1 ? int64_t(h - 1) * 256 - 1 : 0;
  for (int32_t i = 0; i < n; ++i, dst += 3, u += du, v += dv) {
    // Texel centres lie at half positions, hence the 32768. u = 1.75 texels is 114688, which
    // becomes 320: texel 1 with fraction 64, a quarter of the way to texel 2. The upper limit
    // keeps x at w - 2 or less when w > 1, so the right neighbour exists.
    int64_t su = clamp64((u - 32768) >> 8, 0, max_u), sv = clamp64((v - 32768) >> 8, 0, max_v);
    int64_t x = su >> 8, y = sv >> 8;
    uint32_t fx = uint32_t(su & 255), fy = uint32_t(sv & 255);
    int64_t x1 = x + 1 < w ? x + 1 : x, y1 = y + 1 < h ? y + 1 : y;
    const uint8_t* t00 = picture + 4 * (y * w + x);
    const uint8_t* t10 = picture + 4 * (y * w + x1);
    const uint8_t* t01 = picture + 4 * (y1 * w + x);
    const uint8_t* t11 = picture + 4 * (y1 * w + x1);
    // The four weights add up to exactly 65536, so the shift by 16 normalises the sum and a
    // picture of one colour keeps it.
    uint32_t w00 = (256 - fx) * (256 - fy), w10 = fx * (256 - fy), w01 = (256 - fx) * fy, w11 = fx * fy;
    uint8_t s[4];
    for (int c = 0; c < 4; ++c) s[c] = uint8_t((t00[c] * w00 + t10[c] * w10 + t01[c] * w01 + t11[c] * w11) >> 16);
    // Alpha was interpolated along with the colour, so the edges of a decal fade smoothly.
    blend_plain(dst, s, s[3]);
  }
}

void raster_bilinear_blend_row_packed(uint8_t* dst, int32_t n, const uint8_t* picture, int32_t w, int32_t h,
                                      int64_t u, int64_t v, int64_t du, int64_t dv) {
  int64_t max_u = w > 1 ? int64_t(w - 1) * 65536 - 1 : 0, max_v = h > 1 ? int64_t(h - 1) * 65536 - 1 : 0;
  for (int32_t i = 0; i < n; ++i, dst += 3, u += du, v += dv) {
    // As in the plain form, but the fraction keeps all 16 bits. For w = 4 the limit is 196607,
    // which is texel 2 with the largest fraction.
    int64_t su = clamp64(u - 32768, 0, max_u), sv = clamp64(v - 32768, 0, max_v);
    int64_t x = su >> 16, y = sv >> 16;
    int64_t x1 = x + 1 < w ? x + 1 : x, y1 = y + 1 < h ? y + 1 : y;
    __m128i mix = bilinear_packed(load4(picture + 4 * (y * w + x)), load4(picture + 4 * (y * w + x1)),
                                  load4(picture + 4 * (y1 * w + x)), load4(picture + 4 * (y1 * w + x1)),
                                  uint32_t(su & 65535), uint32_t(sv & 65535));
    // Back from 16-bit lanes to bytes, packed into one texel so that blend_packed can take its
    // alpha from the top byte.
    __m128i bytes = _mm_srli_epi16(mix, 8);
    blend_packed(dst, uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(bytes, bytes))));
  }
}

void raster_shade_row_plain(uint8_t* dst, int32_t n, const uint8_t* shading, int32_t grid_side, int64_t gu,
                            int64_t gv, int64_t dgu, int64_t dgv) {
  int64_t max = int64_t(grid_side - 1) * 256 - 1;
  // A grid of one point would give a limit of -1; 0 makes it read that point.
  if (max < 0) max = 0;
  for (int32_t i = 0; i < n; ++i, dst += 3, gu += dgu, gv += dgv) {
    // No half is taken off here: shading values sit on whole grid positions, not at cell centres
    // as texels do.
    int64_t su = clamp64(gu >> 8, 0, max), sv = clamp64(gv >> 8, 0, max);
    int64_t x = su >> 8, z = sv >> 8;
    int64_t x1 = x + 1 < grid_side ? x + 1 : x, z1 = z + 1 < grid_side ? z + 1 : z;
    uint32_t fx = uint32_t(su & 255), fz = uint32_t(sv & 255);
    const uint8_t* s00 = shading + 3 * (z * grid_side + x);
    const uint8_t* s10 = shading + 3 * (z * grid_side + x1);
    const uint8_t* s01 = shading + 3 * (z1 * grid_side + x);
    const uint8_t* s11 = shading + 3 * (z1 * grid_side + x1);
    uint32_t w00 = (256 - fx) * (256 - fz), w10 = fx * (256 - fz), w01 = (256 - fx) * fz, w11 = fx * fz;
    for (int c = 0; c < 3; ++c) {
      uint64_t sum = uint64_t(s00[c]) * w00 + uint64_t(s10[c]) * w10 + uint64_t(s01[c]) * w01 +
                     uint64_t(s11[c]) * w11;
      // 16 bits of the shift undo the weights and 7 divide by 128, so shade 128 leaves a colour
      // unchanged and 255 nearly doubles it. Colour 100 under shade 200 becomes 156; 200 under 255
      // would be 398 and stops at 255.
      uint64_t value = (uint64_t(dst[c]) * sum) >> 23;
      dst[c] = uint8_t(value > 255 ? 255 : value);
    }
  }
}

void raster_shade_row_packed(uint8_t* dst, int32_t n, const uint8_t* shading, int32_t grid_side, int64_t gu,
                             int64_t gv, int64_t dgu, int64_t dgv) {
  int64_t max = int64_t(grid_side - 1) * 65536 - 1;
  if (max < 0) max = 0;
  for (int32_t i = 0; i < n; ++i, dst += 3, gu += dgu, gv += dgv) {
    int64_t su = clamp64(gu, 0, max), sv = clamp64(gv, 0, max);
    int64_t x = su >> 16, z = sv >> 16;
    int64_t x1 = x + 1 < grid_side ? x + 1 : x, z1 = z + 1 < grid_side ? z + 1 : z;
    __m128i shade = bilinear_packed(load3(shading + 3 * (z * grid_side + x)), load3(shading + 3 * (z * grid_side + x1)),
                                    load3(shading + 3 * (z1 * grid_side + x)), load3(shading + 3 * (z1 * grid_side + x1)),
                                    uint32_t(su & 65535), uint32_t(sv & 65535));
    // The shift by 7 instead of 8 does the doubling. Colour 200 under shade 255 gives 401, which
    // the saturating pack in store3 brings down to 255.
    store3(dst, _mm_srli_epi16(_mm_mulhi_epu16(shade, widen(load3(dst))), 7));
  }
}

void raster_nearest_blend_row(uint8_t* dst, int32_t n, const uint8_t* picture, int32_t w, int32_t h, int64_t u,
                              int64_t v, int64_t du, int64_t dv) {
  (cpu_mmx ? raster_nearest_blend_row_packed : raster_nearest_blend_row_plain)(dst, n, picture, w, h, u, v, du, dv);
}

void raster_bilinear_blend_row(uint8_t* dst, int32_t n, const uint8_t* picture, int32_t w, int32_t h, int64_t u,
                               int64_t v, int64_t du, int64_t dv) {
  (cpu_mmx ? raster_bilinear_blend_row_packed : raster_bilinear_blend_row_plain)(dst, n, picture, w, h, u, v, du,
                                                                                 dv);
}

void raster_shade_row(uint8_t* dst, int32_t n, const uint8_t* shading, int32_t grid_side, int64_t gu, int64_t gv,
                      int64_t dgu, int64_t dgv) {
  (cpu_mmx ? raster_shade_row_packed : raster_shade_row_plain)(dst, n, shading, grid_side, gu, gv, dgu, dgv);
}

const uint8_t* rgba_mip_level(const uint8_t* chain, int32_t* w, int32_t* h, int32_t level) {
  // Levels follow one another without gaps, and w and h are changed to the size of the level
  // returned. From 8 x 4, level 2 skips 128 + 32 bytes and leaves 2 x 1.
  for (int32_t i = 0; i < level; ++i) {
    chain += size_t(*w) * size_t(*h) * 4;
    *w = *w > 1 ? *w / 2 : 1;
    *h = *h > 1 ? *h / 2 : 1;
  }
  return chain;
}

namespace {

// Fixed point of a texel coordinate, kept inside what the row operations can step without overflow.
int64_t fixed16(double texels) {
  // 1.5 texels become 98304. The negated comparison below sends a NaN to the lower limit, so the
  // conversion to an integer stays defined.
  double f = std::trunc(texels * 65536.0);
  if (!(f > -4.0e15)) return int64_t(-4.0e15);
  if (f > 4.0e15) return int64_t(4.0e15);
  return int64_t(f);
}

int64_t floor_pixel(double v) {  // floor(v), kept inside a range the block clamps anyway
  double f = std::floor(v);
  if (!(f > -1.0e9)) return -1000000000;
  if (f > 1.0e9) return 1000000000;
  return int64_t(f);
}

}  // namespace

// Fills a four-cornered convex shape, its corners given in order around it. For each pixel row it
// finds where the row's centre line crosses the edges, and blends one span between the outermost
// crossings. The origin is the point where the picture's corner (0, 0) lies; step_x and step_y are
// the texels moved per pixel to the right and down.
void ground_raster_triangle(uint8_t* dst, int32_t block_side, const uint8_t* picture, int32_t w, int32_t h,
                            const float corners[4][2], const float origin[2], const float step_x[2],
                            const float step_y[2]) {
  float top = corners[0][1], bottom = corners[0][1];
  for (int i = 1; i < 4; ++i) {
    if (corners[i][1] < top) top = corners[i][1];
    if (corners[i][1] > bottom) bottom = corners[i][1];
  }
  // Less than one texel per pixel in either direction means the picture is enlarged there, and
  // nearest sampling would show blocks.
  bool magnified = step_x[0] * step_x[0] + step_x[1] * step_x[1] < 1.0f ||
                   step_y[0] * step_y[0] + step_y[1] * step_y[1] < 1.0f;
  // Rows are taken when their centre lies below top and not below bottom. An edge at 2.5 thus
  // gives row 2 to the shape above it and row 3 to the one beneath, with no row blended twice.
  int64_t row0 = clamp64(floor_pixel(top - 0.5) + 1, 0, block_side - 1);
  int64_t row1 = clamp64(floor_pixel(bottom - 0.5), -1, block_side - 1);
  for (int64_t py = row0; py <= row1; ++py) {
    double y = double(py) + 0.5;
    double left = 0.0, right = 0.0;
    bool any = false;
    for (int i = 0; i < 4; ++i) {
      const float* p = corners[i];
      const float* q = corners[(i + 1) & 3];
      double xa, xb;
      // A level edge would divide by zero below; it counts with both its ends when the centre line
      // runs exactly along it.
      if (p[1] == q[1]) {
        if (y != p[1]) continue;
        xa = p[0], xb = q[0];
      } else {
        double lo = p[1] < q[1] ? p[1] : q[1], hi = p[1] < q[1] ? q[1] : p[1];
        if (y < lo || y > hi) continue;
        xa = xb = p[0] + (y - p[1]) * (q[0] - p[0]) / (q[1] - p[1]);
      }
      double l = xa < xb ? xa : xb, r = xa < xb ? xb : xa;
      if (!any || l < left) left = l;
      if (!any || r > right) right = r;
      any = true;
    }
    // A shape wholly below the block still reaches its last row through the clamp; no edge is
    // crossed there and the row is skipped.
    if (!any) continue;
    // Columns follow the same centre rule. A span right of the block starts at block_side and so
    // comes out empty.
    int64_t px0 = clamp64(floor_pixel(left - 0.5) + 1, 0, block_side);
    int64_t px1 = clamp64(floor_pixel(right - 0.5), -1, block_side - 1);
    if (px1 < px0) continue;
    // The picture position is worked out afresh at the centre of each row's first pixel, so
    // rounding in the steps does not build up from row to row.
    double ox = double(px0) + 0.5 - origin[0], oy = y - origin[1];
    int64_t u = fixed16(ox * step_x[0] + oy * step_y[0]);
    int64_t v = fixed16(ox * step_x[1] + oy * step_y[1]);
    int64_t du = fixed16(step_x[0]), dv = fixed16(step_x[1]);
    uint8_t* row = dst + 3 * (py * block_side + px0);
    int32_t n = int32_t(px1 - px0 + 1);
    if (magnified)
      raster_bilinear_blend_row(row, n, picture, w, h, u, v, du, dv);
    else
      raster_nearest_blend_row(row, n, picture, w, h, u, v, du, dv);
  }
}

namespace {

void compose_tiles(terrain_record* t, int32_t x, int32_t z, int32_t size) {
  int32_t b = t->block_size;
  int64_t n = terrain_map_side(t);
  for (int32_t i = 0; i < size; ++i)
    for (int32_t j = 0; j < size; ++j) {
      int64_t cell_x = x + j, cell_z = z + i;
      // Cells outside the map keep the black of the cleared raster, as do tiles without pixels.
      if (cell_x < 0 || cell_z < 0 || cell_x >= n || cell_z >= n) continue;
      int32_t tile = t->tile_map[cell_z * n + cell_x];
      QUAV_CHECK(tile < t->tile_count);
      const uint8_t* pixels = t->tile_pixels[tile];
      if (!pixels) continue;
      int32_t w = t->tile_pixel_width[tile], h = t->tile_pixel_height[tile];
      // With size 4 and a block of 256 pixels, the cell at j = 1 covers 64 to 128.
      float xl = float(j) * float(b) / float(size), xr = float(j + 1) * float(b) / float(size);
      float yt = float(i) * float(b) / float(size), yb = float(i + 1) * float(b) / float(size);
      // A cell shows the middle seven eighths of its picture, leaving out a sixteenth on each
      // side. A 64-texel picture on 64 pixels steps by 0.875 and reads texels 4 to 59.
      float du = float(w) * (0.9375f - 0.0625f) / (xr - xl);
      float dv = float(h) * (0.9375f - 0.0625f) / (yb - yt);
      // Moves to smaller levels until a step is at most one texel in one direction. 256 texels on
      // 64 pixels start at 3.5 and end two levels on at 0.875. The pointer must advance before the
      // sizes are halved.
      while (w >= 2 && h >= 2 && du > 1.0f && dv > 1.0f) {
        pixels += size_t(w) * size_t(h) * 4;
        w /= 2, h /= 2;
        du /= 2.0f, dv /= 2.0f;
      }
      // The centre rule of the decal raster again: neighbouring cells share an edge without a gap
      // or a pixel written twice.
      int64_t r0 = clamp64(floor_pixel(yt - 0.5f) + 1, 0, b), r1 = clamp64(floor_pixel(yb - 0.5f), -1, b - 1);
      int64_t c0 = clamp64(floor_pixel(xl - 0.5f) + 1, 0, b), c1 = clamp64(floor_pixel(xr - 0.5f), -1, b - 1);
      int64_t step = int64_t(du * 65536.0f);
      for (int64_t py = r0; py <= r1; ++py) {
        // Tiles are not rotated, so one source row serves the whole pixel row.
        int64_t texel_row = clamp64(int64_t((float(py) + 0.5f - yt) * dv + 0.0625f * float(h)), 0, h - 1);
        const uint8_t* source = pixels + size_t(texel_row) * size_t(w) * 4;
        int64_t u = int64_t(((float(c0) + 0.5f - xl) * du + 0.0625f * float(w)) * 65536.0f);
        uint8_t* out = t->raster + 3 * (py * b + c0);
        for (int64_t px = c0; px <= c1; ++px, u += step, out += 3) {
          const uint8_t* s = source + 4 * clamp64(u >> 16, 0, w - 1);
          // Tiles are copied without regard to their alpha; only decals blend.
          out[0] = s[0], out[1] = s[1], out[2] = s[2];
        }
      }
    }
  // Counts the skipped cells as well.
  t->ground_quads_drawn += size * size;
}

void compose_decals(terrain_record* t, int32_t x, int32_t z, int32_t size) {
  if (!t->decals.data) return;
  float cs = t->cell_size;
  // A map cell is two grid cells wide, hence the factor 2 between map and world positions.
  float e = 2.0f * float(x) * cs, f = 2.0f * float(z) * cs;
  float g = 2.0f * float(x + size) * cs, h = 2.0f * float(z + size) * cs;
  // The query answers by bucket, so the list can hold decals that miss this block; the clamps in
  // the raster drop them. Its ascending order puts later decals on top.
  const growable_array* list = decal_grid_query(t, e, f, g, h);
  t->ground_quads_drawn += list->count;
  float b = float(t->block_size);
  float q = 1.0f / (g - e);
  for (int32_t k = 0; k < list->count; ++k) {
    const decal& d = array_get<decal>(&t->decals, array_get<int32_t>(list, k));
    if (!d.pixels || d.pixel_width <= 0 || d.pixel_height <= 0) continue;
    // World to block pixels: in a block 40 units wide and 256 pixels across, a centre 10 units
    // from the left edge lands at 64.
    float cx = b * (d.x - e) * q, cz = b * (d.z - f) * q;
    float ua = d.size * d.aspect * q * b / 2.0f, va = d.size * q * b / 2.0f;
    float ux = d.cosine * ua, uz = -d.sine * ua;  // first half-axis
    float vx = d.sine * va, vz = d.cosine * va;   // second half-axis
    // The corners run around the shape, starting at the picture's corner (0, 0), which is why
    // corners[0] is passed as the origin.
    float corners[4][2] = {{cx - ux - vx, cz - uz - vz},
                           {cx + ux - vx, cz + uz - vz},
                           {cx + ux + vx, cz + uz + vz},
                           {cx - ux + vx, cz - uz + vz}};
    int32_t w = d.pixel_width, ht = d.pixel_height;
    float long_side = d.size * d.aspect * q * b, short_side = d.size * q * b;
    // One pixel along x is projected on the two axes, giving cosine and sine, then scaled by
    // texels per pixel of each axis. step_y does the same for one pixel down.
    float step_x[2] = {float(w) * d.cosine / long_side, float(ht) * d.sine / short_side};
    float step_y[2] = {-float(w) * d.sine / long_side, float(ht) * d.cosine / short_side};
    const uint8_t* pixels = d.pixels;
    // Takes a smaller level while either step is two texels or longer, compared as squares: a step
    // of 5 becomes 2.5, then 1.25. It stops once a side is down to one texel.
    while (w >= 2 && ht >= 2 &&
           (step_x[0] * step_x[0] + step_x[1] * step_x[1] >= 4.0f ||
            step_y[0] * step_y[0] + step_y[1] * step_y[1] >= 4.0f)) {
      pixels += size_t(w) * size_t(ht) * 4;
      w /= 2, ht /= 2;
      for (float* s : {step_x, step_y}) s[0] /= 2.0f, s[1] /= 2.0f;
    }
    ground_raster_triangle(t->raster, t->block_size, pixels, w, ht, corners, corners[0], step_x, step_y);
  }
}

}  // namespace

void ground_compose_block_cpu(terrain_record* t, int32_t x, int32_t z, int32_t size) {
  int32_t b = t->block_size;
  // Clearing matters because the raster is reused and parts without a tile are not written.
  std::memset(t->raster, 0, size_t(b) * size_t(b) * 3);
  compose_tiles(t, x, z, size);
  compose_decals(t, x, z, size);
  // The block spans 2 * size grid cells, so size 4 over 256 pixels steps 2048, a thirty-second of
  // a cell. The step down the rows is the same, as blocks are square.
  int64_t step = (int64_t(2) * size << 16) / b;
  for (int32_t r = 0; r < b; ++r)
    raster_shade_row(t->raster + size_t(3) * size_t(r) * size_t(b), b, t->shading, t->grid_side,
                     (int64_t(2) * x << 16), (int64_t(2) * z << 16) + r * step, step, 0);
}

void ground_render_block_cpu(terrain_record* t, texture_id texture, int32_t x, int32_t z, int32_t size) {
  ground_compose_block_cpu(t, x, z, size);
  int32_t b = t->block_size;
  glBindTexture(GL_TEXTURE_2D, texture);
  // Rows are packed at 3 bytes per pixel; the default alignment of 4 would misread a row of 2
  // pixels, which is 6 bytes long.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, b, b, GL_RGB, GL_UNSIGNED_BYTE, t->raster);
  if (ground_mipmaps) {
    // Smaller levels are built behind the full picture in the same raster, which needs room for
    // them: nearly 4 * b * b bytes in all when b is a power of two.
    uint8_t* level = t->raster;
    int32_t side = b;
    for (int32_t l = 1; side > 1; ++l) {
      int32_t half = side / 2;
      uint8_t* next = level + size_t(side) * size_t(side) * 3;
      for (int32_t y = 0; y < half; ++y)
        for (int32_t x2 = 0; x2 < half; ++x2)
          for (int c = 0; c < 3; ++c) {
            // Each pixel is the average of a 2 x 2 square, cut down: 10, 11, 12 and 13 give 46 >>
            // 2 = 11.
            const uint8_t* p = level + 3 * (size_t(2 * y) * side + 2 * x2) + c;
            next[3 * (size_t(y) * half + x2) + c] = uint8_t((p[0] + p[3] + p[3 * side] + p[3 * side + 3]) >> 2);
          }
      // This only replaces pixels, so the texture must already have storage for this level.
      glTexSubImage2D(GL_TEXTURE_2D, l, 0, 0, half, half, GL_RGB, GL_UNSIGNED_BYTE, next);
      level = next;
      side = half;
    }
  }
  glBindTexture(GL_TEXTURE_2D, 0);
}
