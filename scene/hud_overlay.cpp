// The drawing state of the 2D overlays laid over a 3D frame.
#include "scene/hud_overlay.h"

#include <GL/gl.h>

#include "graphics/shader_programs.h"
#include "scene/scene_services.h"

// Saves both matrices and the attribute groups it changes, then sets up flat, blended drawing; the
// end function pops the same stacks. The two must be called in pairs, with balanced matrix and
// attribute pushes in between.
void hud_overlay_begin() {
  float hx = screen_half_extent[0] > 0 ? screen_half_extent[0] : 4.0f / 3.0f;
  float hy = screen_half_extent[1] > 0 ? screen_half_extent[1] : 1.0f;
  shader_use(0);
  glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_CURRENT_BIT | GL_DEPTH_BUFFER_BIT | GL_TEXTURE_BIT);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  // Half the extents at near distance 0.5 span the full hx by hy at depth 1.
  glFrustum(-hx * 0.5, hx * 0.5, -hy * 0.5, hy * 0.5, 0.5, 4);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glDisable(GL_LIGHTING);
  glDisable(GL_FOG);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_ALPHA_TEST);
  glDisable(GL_TEXTURE_GEN_S);
  glDisable(GL_TEXTURE_GEN_T);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void hud_overlay_end() {
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glPopAttrib();
}
