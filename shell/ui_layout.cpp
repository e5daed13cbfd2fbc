// The toolkit's page layouts: the page fitted into the window, text lines per window height, and the plain quad.
#include <GL/gl.h>

#include "scene/scene_services.h"
#include "shell/ui.h"

namespace {

// The view's half extents at depth 1; a nominal 4:3 view while no projection has set them.
void half_extents(float* hx, float* hy) {
  *hx = screen_half_extent[0];
  *hy = screen_half_extent[1];
  if (!(*hx > 0.0f) || !(*hy > 0.0f)) {
    *hx = 4.0f / 3.0f;
    *hy = 1.0f;
  }
}

void begin_lines(int32_t lines) {
  float hx, hy;
  half_extents(&hx, &hy);
  const float a = 2.0f * hy / static_cast<float>(lines > 0 ? lines : 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glTranslatef(-hx, hy - a, -1.0f);
  glScalef(a, a, 1.0f);
}

void end() {
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
}

void fill_rect(float red, float green, float blue, float alpha, float x0, float y0, float x1, float y1) {
  glDisable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glColor4f(red, green, blue, alpha);
  glBegin(GL_QUADS);
  glVertex3f(x0, y0, 0.0f);
  glVertex3f(x0, y1, 0.0f);
  glVertex3f(x1, y1, 0.0f);
  glVertex3f(x1, y0, 0.0f);
  glEnd();
  glDisable(GL_BLEND);
}

// Window pixels of a page coordinate, truncated towards zero and kept within 32 bits.
int32_t to_pixel(float v) {
  if (!(v > -2.0e9f)) return -2000000000;
  if (v > 2.0e9f) return 2000000000;
  return static_cast<int32_t>(v);
}

}  // namespace

void ui_install() {
  ui_begin_lines = begin_lines;
  ui_end = end;
  ui_fill_rect = fill_rect;
}

ui_page ui_begin_page(float lines, float x, float y) {
  if (!(lines > 0.0f)) lines = 1.0f;
  float hx, hy;
  half_extents(&hx, &hy);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  ui_page page;
  if (hx / hy > 4.0f / 3.0f) {  // wider than the page: it fills the height, bars left and right
    const float s = 2.0f * hy / lines;
    glTranslatef(-hy * 4.0f / 3.0f, hy, -1.0f);
    glScalef(s, s, 1.0f);
    const float h = static_cast<float>(window_size[1]);
    page = {x + (hx - 4.0f / 3.0f * hy) * lines / (2.0f * hy), y, h / lines, -h / lines};
  } else {  // it fills the width, bars above and below
    const float s = 1.5f * hx / lines;
    glTranslatef(-hx, 0.75f * hx, -1.0f);
    glScalef(s, s, 1.0f);
    const float w = static_cast<float>(window_size[0]);
    page = {x, y - (hy - 0.75f * hx) * lines / (1.5f * hx), w * 3.0f / (4.0f * lines), -w * 3.0f / (4.0f * lines)};
  }
  glTranslatef(x, y, 0.0f);
  return page;
}

void ui_advance(ui_page* page, float dx, float dy) {
  glTranslatef(dx, dy, 0.0f);
  page->x += dx;
  page->y += dy;
}

widget_rect ui_rect_at(const ui_page& p, float width) {
  return {to_pixel(p.x * p.sx), to_pixel((p.y + 1.0f) * p.sy), to_pixel((p.x + width) * p.sx), to_pixel(p.y * p.sy)};
}
