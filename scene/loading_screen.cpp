// The loading screen: title picture, status line and build stamp.
#include "scene/loading_screen.h"

#include <GL/gl.h>

#include "graphics/font.h"
#include "graphics/texture_cache.h"
#include "platform/quav_log.h"
#include "scene/scene_projection.h"
#include "scene/scene_services.h"
#include "shell/ui_services.h"

// Paints one loading frame from back to front: black, the title picture, the message and the
// stamp. It sets the model-view matrix and switches off depth test, alpha test and lighting
// itself, without switching them on again. The texture is loaded on first need and tried again at
// each call while its id is 0.
uint32_t title_texture = 0;

void loading_picture_rect(float x, float y, float out[4]) {
  // Half extents 3 and 1 give a picture of 3 by 1.5, cut at top and bottom; 1.5 and 1 give 2 by 1,
  // cut at the sides.
  if (x > 2.0f * y) {
    out[0] = -x, out[1] = 0.5f * x, out[2] = x, out[3] = -0.5f * x;
  } else {
    out[0] = -2.0f * y, out[1] = y, out[2] = 2.0f * y, out[3] = -y;
  }
}

void loading_screen_show(const char* message) {
  const float x = screen_half_extent[0], y = screen_half_extent[1];
  if (!title_texture) title_texture = texture_load("!@title.png");
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_ALPHA_TEST);
  glDisable(GL_LIGHTING);
  glPushMatrix();
  glTranslatef(0, 0, -1);
  ui_fill_rect(0, 0, 0, 1, -x, y, x, -y);
  if (title_texture) {
    float r[4];
    loading_picture_rect(x, y, r);
    draw_textured_quad(title_texture, r[0], r[1], r[2], r[3]);
  }
  glPopMatrix();
  if (message && *message) {
    quav_log("%s\n", message);
    ui_begin_lines(25);
    text_draw_color(1, 1, 1, 1, message);
    ui_end();
  }
  glLoadIdentity();
  glTranslatef(x, -y, -1);
  glScalef(y / 16.0f, y / 16.0f, 1);
  text_draw_right_shadowed(0.75f, 0.75f, 0.75f, 1, 0, BUILD_STAMP);
}
