// Pictures in floating point (RGBA, 0..1, straight alpha) and the anti-aliased drawing the generated images use.
#pragma once
#include <cmath>
#include <cstdint>
#include <vector>

struct picture {
  int32_t width;            // pixels, at least 1
  int32_t height;           // pixels, at least 1
  std::vector<float> rgba;  // width * height * 4 values, rows from the top, each 0..1 (alpha not premultiplied)
};

struct colour4 {
  float r, g, b, a;
};

picture picture_make(int32_t width, int32_t height, colour4 fill);
float* picture_at(picture* p, int32_t x, int32_t y);
const float* picture_at(const picture* p, int32_t x, int32_t y);

// Lays colour over the pixel with the given coverage (0..1), "over" compositing.
void picture_blend(picture* p, int32_t x, int32_t y, colour4 c, float coverage);

// Fills what `inside` accepts, sampling each pixel of the box [x0, x1) x [y0, y1) on an n x n grid; inside(x, y)
// takes picture coordinates (pixel (i, j) spans i..i+1, j..j+1).
template <class Inside>
void picture_fill(picture* p, float x0, float y0, float x1, float y1, colour4 c, Inside inside, int n = 4) {
  int32_t ix0 = static_cast<int32_t>(std::floor(x0)), iy0 = static_cast<int32_t>(std::floor(y0));
  int32_t ix1 = static_cast<int32_t>(std::ceil(x1)), iy1 = static_cast<int32_t>(std::ceil(y1));
  if (ix0 < 0) ix0 = 0;
  if (iy0 < 0) iy0 = 0;
  if (ix1 > p->width) ix1 = p->width;
  if (iy1 > p->height) iy1 = p->height;
  float step = 1.0f / static_cast<float>(n);
  for (int32_t y = iy0; y < iy1; ++y)
    for (int32_t x = ix0; x < ix1; ++x) {
      int hits = 0;
      for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
          if (inside(static_cast<float>(x) + (static_cast<float>(i) + 0.5f) * step,
                     static_cast<float>(y) + (static_cast<float>(j) + 0.5f) * step))
            ++hits;
      if (hits) picture_blend(p, x, y, c, static_cast<float>(hits) / static_cast<float>(n * n));
    }
}

void picture_disc(picture* p, float cx, float cy, float radius, colour4 c);
void picture_ring(picture* p, float cx, float cy, float inner, float outer, colour4 c);
void picture_line(picture* p, float x0, float y0, float x1, float y1, float half_width, colour4 c);
void picture_rect(picture* p, float x0, float y0, float x1, float y1, colour4 c);
void picture_rounded_rect(picture* p, float x0, float y0, float x1, float y1, float radius, colour4 c);
// A polygon of n points (x, y pairs), filled by the even-odd rule.
void picture_polygon(picture* p, const float* points, int n, colour4 c);

// Distance from (px, py) to the segment (ax, ay)-(bx, by).
float segment_distance(float px, float py, float ax, float ay, float bx, float by);

// The picture as bytes, rows from the top: 3 (RGB) or 4 (RGBA) a pixel, each value rounded to 0..255.
std::vector<uint8_t> picture_bytes(const picture* p, int channels);

// Box-filtered down to width / factor x height / factor (factor divides both).
picture picture_shrink(const picture* p, int32_t factor);

colour4 colour_mix(colour4 a, colour4 b, float t);
colour4 colour_scale(colour4 c, float k);  // RGB times k, alpha kept
