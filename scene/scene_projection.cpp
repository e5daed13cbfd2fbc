// The projection of every view, the rotation helpers and the textured quad.
#include "scene/scene_projection.h"

#include <GL/gl.h>

#include <cmath>

#include "base/math_constants.h"
#include "scene/scene_services.h"
#include "terrain/lighting.h"

// Sets up the perspective for a view and supplies the rotation matrices and the 2D quad that views
// draw with. scene_projection_set gets the half extents from projection_half_extents, stores them
// in the shared screen_half_extent and builds the OpenGL frustum from them. The rotation helpers
// are pure arithmetic, while the projection and quad code needs a current OpenGL context and
// changes its state.
void projection_half_extents(float width, float height, float fov_degrees, float out[2]) {
  float t = std::tan(fov_degrees * PI_F / 360.0f);
  float aspect = height > 0.0f ? width / height : 1.0f;
  // Both branches meet at 4:3. With 90 degrees t is 1, so 800 x 600 gives 1 by 0.75, and 1600 x
  // 900 keeps the 0.75 and widens to 1.333.
  if (aspect > 4.0f / 3.0f) {
    out[1] = 0.75f * t;
    out[0] = out[1] * aspect;
  } else {
    out[0] = t;
    out[1] = width > 0.0f ? t * height / width : t;
  }
}

void scene_projection_set(float width, float height, float fov_degrees) {
  float near_plane = track_lighting.near_plane, far_plane = track_lighting.far_plane;
  glViewport(0, 0, GLsizei(width), GLsizei(height));
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  projection_half_extents(width, height, fov_degrees, screen_half_extent);
  const double x = screen_half_extent[0], y = screen_half_extent[1];
  // The extents are for depth 1, while glFrustum wants the edges on the near plane, hence the
  // scaling.
  glFrustum(-x * near_plane, x * near_plane, -y * near_plane, y * near_plane, near_plane, far_plane);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

void rotation_from_yaw_pitch(float out[9], float pitch, float yaw) {
  float cp = std::cos(pitch), sp = std::sin(pitch), cy = std::cos(yaw), sy = std::sin(yaw);
  // The zero keeps the right axis level, so there is no roll. At yaw 0, pitch 0 the backward
  // column is (0, 0, -1).
  const float m[9] = {-cy, -sp * sy, -sy * cp, 0.0f, cp, -sp, sy, -cy * sp, -cp * cy};
  for (int i = 0; i < 9; ++i) out[i] = m[i];
}

void rotation_from_quaternion(float out[9], float w, float x, float y, float z) {
  // Nothing is normalised here, so a quaternion of another length would give a matrix that is no
  // pure rotation.
  const float m[9] = {1 - 2 * y * y - 2 * z * z, 2 * x * y - 2 * w * z,     2 * x * z + 2 * w * y,
                      2 * x * y + 2 * w * z,     1 - 2 * x * x - 2 * z * z, 2 * y * z - 2 * w * x,
                      2 * x * z - 2 * w * y,     2 * y * z + 2 * w * x,     1 - 2 * x * x - 2 * y * y};
  for (int i = 0; i < 9; ++i) out[i] = m[i];
}

void draw_textured_quad(uint32_t texture, float x0, float y0, float x1, float y1) {
  glDisable(GL_BLEND);
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
  glBindTexture(GL_TEXTURE_2D, texture);
  glColor4f(1, 1, 1, 1);
  glBegin(GL_QUADS);
  glTexCoord2f(0, 0);
  glVertex2f(x0, y0);
  glTexCoord2f(0, 1);
  glVertex2f(x0, y1);
  glTexCoord2f(1, 1);
  glVertex2f(x1, y1);
  glTexCoord2f(1, 0);
  glVertex2f(x1, y0);
  glEnd();
  glBindTexture(GL_TEXTURE_2D, 0);
  glDisable(GL_TEXTURE_2D);
}
