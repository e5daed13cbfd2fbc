// Floating-point pictures: compositing, anti-aliased shapes, conversion to bytes and box-filtered shrinking.
#include "tools/stockdata/picture.h"

#include <algorithm>

// Pictures are flat float arrays that shapes are drawn into and that are finally shrunk or turned
// into bytes. A shape supplies a bounding box and an inside test to picture_fill, which counts the
// samples hit in a pixel and passes that share to picture_blend as coverage. Blending changes the
// picture in place, so later shapes lie over earlier ones. Shrinking and byte conversion leave
// their source as it was and return new data.
picture picture_make(int32_t width, int32_t height, colour4 fill) {
  picture p{width, height, std::vector<float>(static_cast<size_t>(width) * static_cast<size_t>(height) * 4)};
  for (size_t i = 0; i < p.rgba.size(); i += 4) {
    p.rgba[i] = fill.r;
    p.rgba[i + 1] = fill.g;
    p.rgba[i + 2] = fill.b;
    p.rgba[i + 3] = fill.a;
  }
  return p;
}

float* picture_at(picture* p, int32_t x, int32_t y) {
  // No bounds check here: x and y must lie inside the picture. Widening before the multiplication
  // keeps the index from overflowing 32 bits.
  return &p->rgba[(static_cast<size_t>(y) * static_cast<size_t>(p->width) + static_cast<size_t>(x)) * 4];
}

const float* picture_at(const picture* p, int32_t x, int32_t y) {
  return &p->rgba[(static_cast<size_t>(y) * static_cast<size_t>(p->width) + static_cast<size_t>(x)) * 4];
}

void picture_blend(picture* p, int32_t x, int32_t y, colour4 c, float coverage) {
  if (x < 0 || y < 0 || x >= p->width || y >= p->height) return;
  float* d = picture_at(p, x, y);
  float as = c.a * std::clamp(coverage, 0.0f, 1.0f);
  if (as <= 0) return;
  float ad = d[3];
  float ao = as + ad * (1 - as);
  if (ao <= 0) return;
  // The colours are not premultiplied, so both shares are divided by the resulting alpha. An
  // opaque colour at coverage 0.5 over an opaque pixel gives ks = kd = 0.5; over a fully
  // transparent one ks = 1 and kd = 0, so the hidden colour does not show.
  float kd = ad * (1 - as) / ao, ks = as / ao;
  d[0] = c.r * ks + d[0] * kd;
  d[1] = c.g * ks + d[1] * kd;
  d[2] = c.b * ks + d[2] * kd;
  d[3] = ao;
}

float segment_distance(float px, float py, float ax, float ay, float bx, float by) {
  float dx = bx - ax, dy = by - ay;
  float len2 = dx * dx + dy * dy;
  // t is the position of the nearest point along the line, 0 at a and 1 at b. A segment of no
  // length uses a itself.
  float t = len2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0.0f;
  // Past the ends the distance is measured to the end point, which gives picture_line its round
  // caps.
  t = std::clamp(t, 0.0f, 1.0f);
  float qx = ax + t * dx - px, qy = ay + t * dy - py;
  return std::sqrt(qx * qx + qy * qy);
}

void picture_disc(picture* p, float cx, float cy, float radius, colour4 c) {
  float r2 = radius * radius;
  picture_fill(p, cx - radius, cy - radius, cx + radius, cy + radius, c, [&](float x, float y) {
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r2;
  });
}

void picture_ring(picture* p, float cx, float cy, float inner, float outer, colour4 c) {
  float i2 = inner * inner, o2 = outer * outer;
  picture_fill(p, cx - outer, cy - outer, cx + outer, cy + outer, c, [&](float x, float y) {
    float d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
    return d2 <= o2 && d2 >= i2;
  });
}

void picture_line(picture* p, float x0, float y0, float x1, float y1, float half_width, colour4 c) {
  picture_fill(p, std::min(x0, x1) - half_width, std::min(y0, y1) - half_width, std::max(x0, x1) + half_width,
               std::max(y0, y1) + half_width, c,
               [&](float x, float y) { return segment_distance(x, y, x0, y0, x1, y1) <= half_width; });
}

void picture_rect(picture* p, float x0, float y0, float x1, float y1, colour4 c) {
  // The right and bottom edges are left out, so rectangles meeting at x = 8 never both claim a
  // sample there.
  picture_fill(p, x0, y0, x1, y1, c, [&](float x, float y) { return x >= x0 && x < x1 && y >= y0 && y < y1; });
}

void picture_rounded_rect(picture* p, float x0, float y0, float x1, float y1, float radius, colour4 c) {
  picture_fill(p, x0, y0, x1, y1, c, [&](float x, float y) {
    if (x < x0 || x >= x1 || y < y0 || y >= y1) return false;
    // The nearest point of the rectangle inset by radius. For a 10 x 10 box at 0 with radius 2,
    // (0.5, 0.5) is measured from (2, 2): 4.5 > 4, so it is cut off. Both sides must be at least
    // twice the radius, or the clamp limits cross.
    float cx = std::clamp(x, x0 + radius, x1 - radius), cy = std::clamp(y, y0 + radius, y1 - radius);
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
  });
}

void picture_polygon(picture* p, const float* points, int n, colour4 c) {
  if (n < 3) return;
  float x0 = points[0], x1 = points[0], y0 = points[1], y1 = points[1];
  for (int i = 1; i < n; ++i) {
    x0 = std::min(x0, points[2 * i]);
    x1 = std::max(x1, points[2 * i]);
    y0 = std::min(y0, points[2 * i + 1]);
    y1 = std::max(y1, points[2 * i + 1]);
  }
  picture_fill(p, x0, y0, x1, y1, c, [&](float x, float y) {
    bool in = false;
    // j trails i and starts at the last point, so the closing edge is tested as well.
    for (int i = 0, j = n - 1; i < n; j = i++) {
      float xi = points[2 * i], yi = points[2 * i + 1], xj = points[2 * j], yj = points[2 * j + 1];
      // An edge counts if exactly one end is below the sample, so a shared corner is not counted
      // twice and a horizontal edge never reaches the division.
      if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
    }
    return in;
  });
}

std::vector<uint8_t> picture_bytes(const picture* p, int channels) {
  std::vector<uint8_t> out(static_cast<size_t>(p->width) * static_cast<size_t>(p->height) *
                           static_cast<size_t>(channels));
  size_t k = 0;
  for (size_t i = 0; i < p->rgba.size(); i += 4)
    for (int c = 0; c < channels; ++c) {
      // Clamped first, because a value outside 0..255 would not fit the byte.
      float v = std::clamp(p->rgba[i + static_cast<size_t>(c)], 0.0f, 1.0f);
      out[k++] = static_cast<uint8_t>(std::lround(v * 255.0f));
    }
  return out;
}

picture picture_shrink(const picture* p, int32_t factor) {
  picture q = picture_make(p->width / factor, p->height / factor, {0, 0, 0, 0});
  float k = 1.0f / static_cast<float>(factor * factor);
  for (int32_t y = 0; y < q.height; ++y)
    for (int32_t x = 0; x < q.width; ++x) {
      float sum[4] = {0, 0, 0, 0};
      float alpha = 0;
      for (int32_t j = 0; j < factor; ++j)
        for (int32_t i = 0; i < factor; ++i) {
          const float* s = picture_at(p, x * factor + i, y * factor + j);
          // Colours weighted by alpha, so transparent texels do not bleed their colour in.
          for (int c = 0; c < 3; ++c) sum[c] += s[c] * s[3];
          alpha += s[3];
          sum[3] += s[3];
        }
      float* d = picture_at(&q, x, y);
      // Dividing by the summed alpha undoes the weighting: one opaque red texel among transparent
      // ones stays pure red, and just its alpha drops. A wholly transparent block becomes white
      // with alpha 0.
      for (int c = 0; c < 3; ++c) d[c] = alpha > 0 ? sum[c] / alpha : 1.0f;
      d[3] = sum[3] * k;
    }
  return q;
}

colour4 colour_mix(colour4 a, colour4 b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

colour4 colour_scale(colour4 c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }
