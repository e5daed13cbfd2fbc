// The lens flare list, the visibility test against the finished frame, and the drawing of flare elements.
#include "terrain/lens_flare.h"

#include <GL/gl.h>

#include <cmath>

#include "base/array.h"
#include "scene/scene_services.h"
#include "shell/shell_services.h"
#include "terrain/lighting.h"

int32_t lens_flare = 1;

growable_array lens_flare_list;

flare_source flare_source_empty() {
  flare_source f = {};
  for (int32_t e = 0; e < FLARE_ELEMENTS; ++e) {
    f.colours[e][0] = f.colours[e][1] = f.colours[e][2] = 1.0f;
    f.sizes[e] = 1.0f;
  }
  f.is_direction = 1;
  return f;
}

// Safe to call before the first append: it creates the list when there is no storage and otherwise
// keeps the storage and only drops the records.
void lens_flare_list_reset() {
  if (!lens_flare_list.data)
    lens_flare_list = array_create(sizeof(flare_source));
  else
    lens_flare_list.count = 0;
}

void lens_flare_append(const flare_source* flare) {
  if (!lens_flare_list.data) lens_flare_list = array_create(sizeof(flare_source));
  array_append(&lens_flare_list, flare);
}

void lens_flares_free() { array_free(&lens_flare_list); }

// Rises linearly from 0 at either edge to 1 at m inside it. With s = 1 and m = 0.03125, p =
// 0.984375 gives 0.015625 / 0.03125 = 0.5.
float lens_flare_edge_fade(float p, float s, float m) {
  float fade = 1.0f;
  if (p < m - s)
    fade = (p + s) / m;
  else if (p > s - m)
    fade = (s - p) / m;
  return fade < 0.0f ? 0.0f : fade > 1.0f ? 1.0f : fade;
}

namespace {

float clamp01(float v) { return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v; }

void flare_visibility(flare_source* f, const float camera[3], const float r[9]) {
  // Cleared first, so every early return below leaves the flare hidden for this frame.
  f->visibility = 0.0f;
  float s[3];
  for (int i = 0; i < 3; ++i) s[i] = f->is_direction ? f->source[i] : f->source[i] - camera[i];
  float c[3];
  // Multiplies by the transpose of the rotation, giving coordinates along the camera's axes. The
  // third axis points backward, hence the sign change for depth.
  for (int j = 0; j < 3; ++j) c[j] = s[0] * r[j] + s[1] * r[3 + j] + s[2] * r[6 + j];
  float sx = screen_half_extent[0], sy = screen_half_extent[1];
  float depth = -c[2];
  if (!(depth > 0.0f)) return;  // behind or beside the eye: it cannot fall on the view
  if (std::fabs(c[0]) > depth * sx || std::fabs(c[1]) > depth * sy) return;
  float x = c[0] / depth, y = c[1] / depth;
  f->screen[0] = x, f->screen[1] = y;
  // Maps -sx..sx onto 0..frame_width. A source exactly on the right or top edge yields the width
  // or height itself, which the bounds check rejects.
  int32_t column = int32_t(std::floor(clamp01((x + sx) / (2.0f * sx)) * float(frame_width)));
  int32_t row = int32_t(std::floor(clamp01((y + sy) / (2.0f * sy)) * float(frame_height)));
  if (column < 0 || row < 0 || column >= frame_width || row >= frame_height) return;
  uint8_t colour[4] = {0, 0, 0, 0};
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(column, row, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, colour);
  // All three channels must be at least 224, so only a nearly white pixel counts as the source
  // showing.
  if (!(colour[0] > 223 && colour[1] > 223 && colour[2] > 223)) return;
  float z = 0.0f;
  glReadPixels(column, row, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &z);
  float distance = depth_to_distance(z);
  // Smallest linear depth the pixel may have; anything nearer hides the source. A position at
  // depth 1000.25 needs about 0.2, a direction always 0.4.
  float needed = f->is_direction ? 0.4f : clamp01((depth - 0.25f) * 0.00020001f);
  if (!(distance >= needed)) return;
  float m = (sx < sy ? sx : sy) / 32.0f;
  float a = lens_flare_edge_fade(x, sx, m), b = lens_flare_edge_fade(y, sy, m);
  f->visibility = a < b ? a : b;
}

}  // namespace

void lens_flares_draw(const float camera_position[3], const float camera_rotation[9]) {
  if (!lens_flare || lens_flare_list.count == 0) return;
  // Every flare is tested before any is drawn, because the added light would brighten pixels that
  // later tests read.
  for (int32_t i = 0; i < lens_flare_list.count; ++i)
    flare_visibility(&array_get<flare_source>(&lens_flare_list, i), camera_position, camera_rotation);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  for (int32_t i = 0; i < lens_flare_list.count; ++i) {
    const flare_source& f = array_get<flare_source>(&lens_flare_list, i);
    if (f.visibility == 0.0f) continue;
    float x = f.screen[0], y = f.screen[1];
    for (int32_t e = 0; e < f.element_count; ++e) {
      glBindTexture(GL_TEXTURE_2D, f.textures[e]);
      glColor3f(f.visibility * f.colours[e][0], f.visibility * f.colours[e][1], f.visibility * f.colours[e][2]);
      float u = f.offsets[e][0], v = f.offsets[e][1], size = f.sizes[e];
      // Turns and scales the source position about the screen centre: u = 0, v = 1 lands on the
      // source, v = -0.5 puts a source at (0.4, 0.2) at (-0.2, -0.1), and u shifts at right angles
      // to that line.
      float cx = v * x + u * y, cy = v * y - u * x;
      glBegin(GL_QUADS);
      glTexCoord2f(0.0f, 0.0f);
      glVertex3f(cx - size, cy - size, -1.0f);
      glTexCoord2f(1.0f, 0.0f);
      glVertex3f(cx + size, cy - size, -1.0f);
      glTexCoord2f(1.0f, 1.0f);
      glVertex3f(cx + size, cy + size, -1.0f);
      glTexCoord2f(0.0f, 1.0f);
      glVertex3f(cx - size, cy + size, -1.0f);
      glEnd();
    }
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
}
