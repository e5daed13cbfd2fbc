// The HUD and screen pictures: tachometer dial, shifter cells, pitboard, title, plain white, the dirt particle and
// the lens flare elements.
#include <algorithm>
#include <cmath>
#include <string>

#include "base/math_constants.h"
#include "tools/stockdata/det_math.h"
#include "tools/stockdata/glyphs.h"
#include "tools/stockdata/image_files.h"
#include "tools/stockdata/noise.h"
#include "tools/stockdata/stock_assets.h"

namespace {

// The needle's angle for an engine speed, clockwise from straight up (as the HUD turns it).
float dial_angle(float rpm) { return (rpm * 4.6875e-05f - 0.375f) * 2.0f * PI_F; }

// The text's box is centred on (cx, cy): half the measured width goes to the left, and 3.5 dot
// rows, half of the seven capital rows, go above. At scale 2.6 the top lies 9.1 pixels above cy.
// The gap passed to the measuring call must equal the one passed to the drawing call, or the text
// drifts sideways.
void centred_text(picture* p, const char* text, float cx, float cy, float scale, float radius, colour4 ink) {
  float w = glyph_text_width(text, scale, scale * 1.2f);
  glyph_text(p, text, cx - w * 0.5f, cy - 3.5f * scale, scale, scale, radius, scale * 1.2f, ink);
}

// Painted from back to front, since each layer covers the one before: rim, face, red zone, ticks
// and numbers, then the gear window.
void write_tach(stock_output* out) {
  picture p = picture_make(256, 256, {0, 0, 0, 0});
  const float c = 128;
  picture_disc(&p, c, c, 126, {0.55f, 0.56f, 0.6f, 1});
  // The fill covers the whole picture and the test cuts out a disc of radius 118, which leaves 8
  // pixels of the grey disc showing as a rim.
  picture_fill(&p, 0, 0, 256, 256, {0, 0, 0, 1}, [&](float x, float y) {
    return (x - c) * (x - c) + (y - c) * (y - c) <= 118 * 118;
  });
  // A face that darkens towards its rim.
  for (int32_t y = 0; y < 256; ++y)
    for (int32_t x = 0; x < 256; ++x) {
      float d = std::sqrt((x + 0.5f - c) * (x + 0.5f - c) + (y + 0.5f - c) * (y + 0.5f - c));
      // Stops one pixel short of the face's radius of 118, so the shading leaves its outermost
      // edge as the fill drew it.
      if (d > 117) continue;
      float* px = picture_at(&p, x, y);
      // Brightness falls evenly from 0.16 at the centre to 0.07 at radius 117; blue is kept a
      // tenth higher for a cold tint.
      float v = 0.16f - 0.09f * (d / 117);
      px[0] = v;
      px[1] = v;
      px[2] = v * 1.1f;
    }
  // The red zone from 12000 rpm up.
  picture_fill(&p, 0, 0, 256, 256, {0.85f, 0.08f, 0.05f, 1}, [&](float x, float y) {
    float dx = x - c, dy = y - c;
    float d2 = dx * dx + dy * dy;
    if (d2 < 98 * 98 || d2 > 112 * 112) return false;
    // Picture rows grow downwards, so -dy points up. The zone runs from 67.5 to 135 degrees, which
    // stays below the half turn where atan2 would jump to negative angles.
    float a = dm::atan2(dx, -dy);  // clockwise from up
    return a >= dial_angle(12000) && a <= dial_angle(16000);
  });
  // One tick for each 500 rpm, from 135 degrees left of straight up at 0 to 135 degrees right at
  // 16000, with 8000 at the top. Full thousands start further in, at radius 95, and are thicker;
  // even thousands also get a number.
  for (int rpm = 0; rpm <= 16000; rpm += 500) {
    float a = dial_angle(static_cast<float>(rpm));
    float sx = dm::sin(a), sy = -dm::cos(a);
    bool major = rpm % 1000 == 0;
    float r0 = major ? 95.0f : 103.0f;
    picture_line(&p, c + sx * r0, c + sy * r0, c + sx * 112, c + sy * 112, major ? 2.0f : 1.0f, {1, 1, 1, 1});
    if (rpm % 2000 == 0) {
      std::string label = std::to_string(rpm / 1000);
      centred_text(&p, label.c_str(), c + sx * 76, c + sy * 76, 2.6f, 1.15f, {1, 1, 1, 1});
    }
  }
  // Half the text's height is 6.3 pixels, so it begins about 60 pixels below the centre and clears
  // the gear window, whose ring ends at 45.
  centred_text(&p, "x1000", c, c + 66, 1.8f, 0.8f, {0.7f, 0.7f, 0.72f, 1});
  // The window the gear is shown in.
  picture_disc(&p, c, c, 44, {0.02f, 0.02f, 0.03f, 1});
  picture_ring(&p, c, c, 42, 45, {0.5f, 0.5f, 0.55f, 1});
  write_png(out, "tach.png", p, 4);
}

// Nine cells in three rows of three, filled from the left and from the top. Index 5, the "6", has
// column 2 and row 1, so its centre is at about (213.3, 128). The two trailing spaces leave their
// cells transparent.
void write_shifter(stock_output* out) {
  picture p = picture_make(256, 256, {1, 1, 1, 0});
  const char* labels = "123456N  ";
  for (int g = 0; g < 9; ++g) {
    char text[2] = {labels[g], 0};
    if (text[0] == ' ') continue;
    float cx = (static_cast<float>(g % 3) + 0.5f) * 256.0f / 3.0f;
    float cy = (static_cast<float>(g / 3) + 0.5f) * 256.0f / 3.0f;
    // The same character is drawn twice: the black strokes are 2 pixels wider in radius and remain
    // visible as an outline around the coloured ones. Index 6, the "N", is green.
    centred_text(&p, text, cx, cy, 8, 5.5f, {0, 0, 0, 1});
    centred_text(&p, text, cx, cy, 8, 3.5f, g == 6 ? colour4{0.3f, 1, 0.3f, 1} : colour4{1, 0.85f, 0.2f, 1});
  }
  write_png(out, "shifter.png", p, 4);
}

void write_pitboard(stock_output* out) {
  picture p = picture_make(256, 256, {0, 0, 0, 0});
  picture_rounded_rect(&p, 3, 49, 253, 223, 12, {0.08f, 0.08f, 0.09f, 1});
  picture_rounded_rect(&p, 9, 55, 247, 217, 7, {0.97f, 0.92f, 0.42f, 1});
  // Of the orange band from 9 to 86, the next two calls turn the left end yellow again and then
  // restore orange from 20 on, so a narrow yellow margin stays beside it.
  picture_rect(&p, 9, 55, 86, 217, {0.95f, 0.45f, 0.1f, 1});
  picture_rounded_rect(&p, 9, 55, 30, 217, 7, {0.97f, 0.92f, 0.42f, 1});
  picture_rect(&p, 20, 55, 30, 217, {0.95f, 0.45f, 0.1f, 1});
  for (int i = 0; i < 4; ++i) picture_disc(&p, 48, 80.0f + 38.0f * static_cast<float>(i), 6, {0.08f, 0.08f, 0.09f, 1});
  write_png(out, "pitboard.png", p, 4);
}

void write_title(stock_output* out) {
  const int32_t w = 1024, h = 512;
  picture p = picture_make(w, h, {0, 0, 0, 1});
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      float* px = picture_at(&p, x, y);
      // The blend reaches the pale horizon colour at row 330 and stays there. Squaring it keeps
      // the blue longer: halfway down, at row 165, only a quarter of the horizon colour is mixed
      // in.
      float t = std::min(1.0f, static_cast<float>(y) / 330.0f);
      colour4 sky = colour_mix({0.16f, 0.36f, 0.72f, 1}, {0.86f, 0.89f, 0.93f, 1}, t * t);
      float cloud = fractal_noise2(static_cast<float>(x) / 96.0f, static_cast<float>(y) / 40.0f, 0, 4, 11);
      // Noise up to 0.55 gives no cloud and about 0.88 gives full cloud. The last factor thins the
      // clouds out to nothing at row 330.
      cloud = std::clamp((cloud - 0.55f) * 3.0f, 0.0f, 1.0f) * (1 - t);
      sky = colour_mix(sky, {1, 1, 1, 1}, cloud * 0.8f);
      // Far hills, then the near hill with its track.
      float fx = static_cast<float>(x);
      // Both hill lines are row numbers, so subtracting raises them. The near hill has a
      // bell-shaped rise of 90 rows at x = 620, which is down to about 55 rows at 230 pixels to
      // either side.
      float far = 300 - 60 * fractal_noise2(fx / 220.0f, 0.5f, 0, 4, 21);
      float near = 370 - 90 * dm::exp(-((fx - 620) * (fx - 620)) / (2 * 230.0f * 230.0f)) -
                   20 * fractal_noise2(fx / 120.0f, 1.5f, 0, 3, 22);
      colour4 c = sky;
      float fy = static_cast<float>(y);
      if (fy > far) c = colour_mix({0.42f, 0.52f, 0.58f, 1}, {0.35f, 0.45f, 0.4f, 1}, (fy - far) / 100.0f);
      // Tested after the far hills so that the near hill hides them.
      if (fy > near) {
        float g = fractal_noise2(fx / 12.0f, fy / 12.0f, 0, 3, 23);
        c = colour_scale({0.27f, 0.5f, 0.18f, 1}, 0.8f + 0.4f * g);
        // A dirt track winding up the hill.
        float track = near + 40 + 50 * dm::sin(fx / 140.0f) + 0.08f * (fx - 512);
        // The track's half width grows by 3 pixels for each 100 rows below the hill line, which
        // suggests perspective. It reuses the grass noise, so the grain runs on across its edge.
        if (std::fabs(fy - track) < 14 + 0.03f * (fy - near)) c = colour_scale({0.52f, 0.36f, 0.22f, 1}, 0.8f + 0.4f * g);
      }
      px[0] = c.r;
      px[1] = c.g;
      px[2] = c.b;
    }
  picture_disc(&p, 840, 110, 34, {1, 0.97f, 0.85f, 1});
  const char* name = "TARVEX";
  float scale = 17;
  float tw = glyph_text_width(name, scale, scale * 1.5f);
  float x0 = (static_cast<float>(w) - tw) / 2, y0 = 70;
  // Shadow, dark outline and orange fill, in that order. All three share the scale and gap used
  // for the width, otherwise the layers would not line up.
  glyph_text(&p, name, x0 + 7, y0 + 7, scale, scale, 9.5f, scale * 1.5f, {0, 0, 0, 0.55f});
  glyph_text(&p, name, x0, y0, scale, scale, 9.5f, scale * 1.5f, {0.1f, 0.1f, 0.12f, 1});
  glyph_text(&p, name, x0, y0, scale, scale, 6.5f, scale * 1.5f, {1, 0.62f, 0.1f, 1});
  const char* line = "DIRT BIKE RACING";
  float lw = glyph_text_width(line, 4.5f, 7);
  glyph_text(&p, line, (static_cast<float>(w) - lw) / 2, 215, 4.5f, 4.5f, 2.2f, 7, {1, 1, 1, 1});
  write_png(out, "title.png", p, 3);
}

void write_roost(stock_output* out) {
  picture p = picture_make(64, 64, {0.45f, 0.32f, 0.2f, 0});
  noise_sequence s = noise_sequence_start(31);
  // The draws come from one fixed sequence, so their order is part of the picture: an added or
  // moved draw changes each particle after it. The square root spreads the particles evenly over
  // the disc, as a draw of 0.25 gives radius 10, and that half radius encloses a quarter of the
  // area.
  for (int i = 0; i < 26; ++i) {
    float a = noise_next(&s) * 2 * PI_F, r = std::sqrt(noise_next(&s)) * 20;
    float size = 3 + noise_next(&s) * 6;
    float shade = 0.75f + noise_next(&s) * 0.4f;
    picture_disc(&p, 32 + dm::cos(a) * r, 32 + dm::sin(a) * r, size,
                 {0.47f * shade, 0.33f * shade, 0.2f * shade, 0.85f});
  }
  write_png(out, "roost.png", p, 4);
}

void write_flares(stock_output* out) {
  picture glow = picture_make(128, 128, {1, 1, 1, 0});
  picture ring = picture_make(128, 128, {1, 1, 1, 0});
  picture disc = picture_make(64, 64, {1, 1, 1, 0});
  for (int32_t y = 0; y < 128; ++y)
    for (int32_t x = 0; x < 128; ++x) {
      float dx = (static_cast<float>(x) + 0.5f - 64) / 64, dy = (static_cast<float>(y) + 0.5f - 64) / 64;
      float d = std::sqrt(dx * dx + dy * dy);
      // The fall-off is squared for a soft edge: 0.25 at half the radius, and 0 from the circle
      // out to the corners, where d exceeds 1 and the clamp holds it.
      picture_at(&glow, x, y)[3] = std::clamp(1 - d, 0.0f, 1.0f) * std::clamp(1 - d, 0.0f, 1.0f);
      // The band peaks at 0.8 of the radius and vanishes at 0.68 and 0.92. At 0.86 it is 0.5,
      // which gives an alpha of 0.3.
      float band = std::clamp(1 - std::fabs(d - 0.8f) / 0.12f, 0.0f, 1.0f);
      picture_at(&ring, x, y)[3] = band * 0.6f;
    }
  float hex[12];
  for (int i = 0; i < 6; ++i) {
    // Six corners, 60 degrees apart on a circle of radius 28 about the centre, stored as x, y
    // pairs; the first is (60, 32).
    hex[2 * i] = 32 + 28 * dm::cos(static_cast<float>(i) * PI_F / 3);
    hex[2 * i + 1] = 32 + 28 * dm::sin(static_cast<float>(i) * PI_F / 3);
  }
  picture_polygon(&disc, hex, 6, {1, 1, 1, 0.5f});
  write_png(out, "flare-glow.png", glow, 4);
  write_png(out, "flare-ring.png", ring, 4);
  write_png(out, "flare-disc.png", disc, 4);
}

}  // namespace

// The results of the single writes are not looked at here: a failure does not stop the later
// pictures, and the return value comes from out->failed at the end.
int write_hud(stock_output* out) {
  write_tach(out);
  write_shifter(out);
  write_pitboard(out);
  write_title(out);
  write_png(out, "colors/white.png", picture_make(4, 4, {1, 1, 1, 1}), 3);
  write_roost(out);
  write_flares(out);
  return !out->failed;
}
