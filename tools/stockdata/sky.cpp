// The sky: five faces of the sky box and the angular environment picture, all sampled from one function of the
// view direction, so the faces meet without seams and shiny parts reflect the same sky.
#include <algorithm>
#include <cmath>
#include <string>

#include "base/math_constants.h"
#include "tools/stockdata/det_math.h"
#include "tools/stockdata/image_files.h"
#include "tools/stockdata/noise.h"
#include "tools/stockdata/stock_assets.h"
#include "tools/stockdata/stock_scene.h"

namespace {

constexpr int32_t FACE = 256;
constexpr float SKY_UV_INSET = 1.0f / 128;  // the texture coordinate the sky box puts on a face's edges

float smoothstep(float a, float b, float x) {
  float t = std::clamp((x - a) / (b - a), 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

colour4 sky_colour(float dx, float dy, float dz) {
  float len = std::sqrt(dx * dx + dy * dy + dz * dz);
  dx /= len;
  dy /= len;
  dz /= len;
  float sl = std::sqrt(SUN_VECTOR[0] * SUN_VECTOR[0] + SUN_VECTOR[1] * SUN_VECTOR[1] + SUN_VECTOR[2] * SUN_VECTOR[2]);
  float sun = (dx * SUN_VECTOR[0] + dy * SUN_VECTOR[1] + dz * SUN_VECTOR[2]) / sl;
  colour4 c;
  if (dy >= 0) {
    c = colour_mix({0.8f, 0.86f, 0.93f, 1}, {0.2f, 0.4f, 0.78f, 1}, dm::pow(dy, 0.55f));
    // Clouds on a plane above the ground, thinning towards the horizon.
    float k = 1.6f / (dy + 0.12f);
    float cloud = fractal_noise2(dx * k + 13.0f, dz * k + 7.0f, 0, 5, 41);
    float cover = smoothstep(0.52f, 0.72f, cloud) * smoothstep(0.015f, 0.25f, dy);
    float lit = 0.85f + 0.15f * smoothstep(0.5f, 1.0f, sun);
    c = colour_mix(c, {lit, lit, lit * 0.98f, 1}, cover * 0.85f);
  } else {
    c = colour_mix({0.66f, 0.7f, 0.68f, 1}, {0.33f, 0.37f, 0.28f, 1}, smoothstep(0.0f, 0.35f, -dy));
  }
  float glow = dm::exp((sun - 1) * 40.0f) * 0.45f + dm::exp((sun - 1) * 2500.0f);
  c.r = std::min(1.0f, c.r + glow);
  c.g = std::min(1.0f, c.g + glow * 0.95f);
  c.b = std::min(1.0f, c.b + glow * 0.82f);
  return c;
}

// Face corners in the order the sky box gives them: texture (0, 0), (0, 1), (1, 1), (1, 0).
constexpr float faces[5][4][3] = {
    {{-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}, {1, 1, -1}},  // north (-z)
    {{1, 1, -1}, {1, -1, -1}, {1, -1, 1}, {1, 1, 1}},      // east (+x)
    {{1, 1, 1}, {1, -1, 1}, {-1, -1, 1}, {-1, 1, 1}},      // south (+z)
    {{-1, 1, 1}, {-1, -1, 1}, {-1, -1, -1}, {-1, 1, -1}},  // west (-x)
    {{-1, 1, 1}, {-1, 1, -1}, {1, 1, -1}, {1, 1, 1}},      // up
};
const char* const face_names[5] = {"sky-n.ppm", "sky-e.ppm", "sky-s.ppm", "sky-w.ppm", "sky-u.ppm"};

}  // namespace

int write_sky(stock_output* out) {
  for (int f = 0; f < 5; ++f) {
    picture p = picture_make(FACE, FACE, {0, 0, 0, 1});
    for (int32_t y = 0; y < FACE; ++y)
      for (int32_t x = 0; x < FACE; ++x) {
        // The sky box shows texture coordinates 1/128 .. 127/128 across each face: the picture's outer texels lie
        // beyond the face's edges, so that the neighbouring faces meet where they show the same direction.
        float s = ((static_cast<float>(x) + 0.5f) / FACE - SKY_UV_INSET) / (1 - 2 * SKY_UV_INSET);
        float t = ((static_cast<float>(y) + 0.5f) / FACE - SKY_UV_INSET) / (1 - 2 * SKY_UV_INSET);
        float d[3];
        for (int k = 0; k < 3; ++k)
          d[k] = faces[f][0][k] + s * (faces[f][3][k] - faces[f][0][k]) + t * (faces[f][1][k] - faces[f][0][k]);
        colour4 c = sky_colour(d[0], d[1], d[2]);
        float* px = picture_at(&p, x, y);
        px[0] = c.r;
        px[1] = c.g;
        px[2] = c.b;
      }
    write_ppm(out, face_names[f], p);
  }
  // The environment picture: straight up at the centre, the angle from up growing with the radius (the horizon at
  // a quarter of the picture's width from the centre).
  picture env = picture_make(FACE, FACE, {0, 0, 0, 1});
  for (int32_t y = 0; y < FACE; ++y)
    for (int32_t x = 0; x < FACE; ++x) {
      float u = (static_cast<float>(x) + 0.5f) / FACE - 0.5f, v = (static_cast<float>(y) + 0.5f) / FACE - 0.5f;
      float r = std::sqrt(u * u + v * v);
      float theta = std::min(r, 0.5f) * 2 * PI_F;
      float sx = r > 0 ? u / r : 0, sz = r > 0 ? v / r : 0;
      colour4 c = sky_colour(sx * dm::sin(theta), dm::cos(theta), sz * dm::sin(theta));
      float* px = picture_at(&env, x, y);
      px[0] = c.r;
      px[1] = c.g;
      px[2] = c.b;
    }
  write_ppm(out, "sky-env.ppm", env);
  return !out->failed;
}
