// The two statue passes: lit models with their pictures and maps, then the environment-mapped reflective parts.
#include "track/statue_draw.h"

#include <GL/gl.h>

#include <cmath>

#include "base/array.h"
#include "graphics/gl_ext.h"
#include "graphics/model_draw.h"
#include "graphics/model_lod.h"
#include "graphics/shader_programs.h"
#include "scene/scene_services.h"
#include "terrain/sky.h"
#include "track/statues.h"

namespace {

// Draws the statues in two passes over the same table: first lit and alpha-blended with their own
// pictures, then the reflective parts added on top with the sky environment texture. statue_draw
// serves both passes, doing the distance cull, the turn towards the eye and the model matrix for
// one statue. The loops remember what is bound to avoid repeated changes, which relies on texture
// unit 0 being active again after each map is bound.
constexpr float CULL_DETAIL = 10.0f;      // at this "Model Geometric Detail" or less far statues are not drawn
constexpr float CULL_DISTANCE_PER = 20.0f;

void bind_on_unit(GLenum unit, texture_id id) {
  qglActiveTextureARB(unit);
  glBindTexture(GL_TEXTURE_2D, id);
  qglActiveTextureARB(GL_TEXTURE0_ARB);
}

}  // namespace

void statue_draw(statue* s, const float eye[3], int reflective) {
  float dx = s->x - eye[0], dy = s->y - eye[1], dz = s->z - eye[2];
  float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
  // At detail 5 statues beyond 100 units are skipped, at detail 10 those beyond 200; above 10
  // nothing is skipped here.
  if (model_detail <= CULL_DETAIL && distance > CULL_DISTANCE_PER * model_detail) return;
  if (s->far_size != 0.0f) {
    float near = s->far_size - lod_bias, far = distance * lod_scale;
    float hx = eye[0] - s->x, hz = eye[2] - s->z;
    float flat = std::sqrt(hx * hx + hz * hz);
    // The statue turns once its scaled distance exceeds far_size less the bias: with far_size 50,
    // bias 0 and scale 1, beyond 50 units. The new frame is stored in the statue, so it keeps its
    // last facing when the eye comes closer.
    if (near * near < far * far && flat > 0.0f) {  // straight overhead the last frame stays
      // Z points level at the eye. With the eye along +x, Z is (1, 0, 0) and X is (0, 0, -1).
      float zaxis[3] = {hx / flat, 0.0f, hz / flat};
      // X = Y x Z with Y = (0, 1, 0).
      float xaxis[3] = {zaxis[2], 0.0f, -zaxis[0]};
      const float frame[9] = {xaxis[0], 0.0f, zaxis[0], xaxis[1], 1.0f, zaxis[1], xaxis[2], 0.0f, zaxis[2]};
      for (int i = 0; i < 9; ++i) s->frame[i] = frame[i];
    }
  }
  const float* f = s->frame;
  // The frame is stored by rows and OpenGL reads matrices by columns, so it is transposed here;
  // the position fills the last column.
  const GLfloat matrix[16] = {f[0], f[3], f[6], 0, f[1], f[4], f[7], 0, f[2], f[5], f[8], 0, s->x, s->y, s->z, 1};
  glPushMatrix();
  glMultMatrixf(matrix);
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  const float position[3] = {s->x, s->y, s->z};
  if (reflective)
    model_draw_reflective_rigid(s->model, eye, position, s->frame);
  else
    model_draw_rigid(s->model, eye, position, s->frame);
  glPopMatrix();
}

void statues_draw(const float eye[3]) {
  int programs = shaders_in_use;
  if (programs) shader_use(SHADER_LIT);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  const GLfloat white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  glMaterialfv(GL_FRONT, GL_AMBIENT, white);
  glMaterialfv(GL_FRONT, GL_DIFFUSE, white);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  // Zero for both maps matches the plain lit shader chosen above, so statues without maps need no
  // shader change at the start.
  texture_id bound = 0, bound_normal = 0, bound_specular = 0;
  for (int32_t i = 0; i < statue_table.count; ++i) {
    statue& s = array_get<statue>(&statue_table, i);
    if (!s.model || !s.texture) continue;
    if (s.texture != bound) {
      glBindTexture(GL_TEXTURE_2D, s.texture);
      bound = s.texture;
      ++render_stats.texture_changes;
    }
    if (programs && (s.normal_map != bound_normal || s.specular_map != bound_specular)) {
      bind_on_unit(GL_TEXTURE1_ARB, s.normal_map);
      bind_on_unit(GL_TEXTURE2_ARB, s.specular_map);
      bound_normal = s.normal_map;
      bound_specular = s.specular_map;
      // The specular map is asked about first, then the normal map.
      shader_use(bound_specular ? SHADER_NORM_SPEC_LIT : bound_normal ? SHADER_NORM_LIT : SHADER_LIT);
    }
    statue_draw(&s, eye, 0);
  }
  if (programs) {
    // Clearing both units makes the zeroed bound_normal of the next pass true.
    bind_on_unit(GL_TEXTURE1_ARB, 0);
    bind_on_unit(GL_TEXTURE2_ARB, 0);
  }

  if (programs) shader_use(SHADER_ENV);
  glDisable(GL_LIGHTING);
  // Reflections are added to the colours already drawn, so this pass has to follow the lit one.
  glBlendFunc(GL_ONE, GL_ONE);
  glBindTexture(GL_TEXTURE_2D, sky_environment_texture);
  bound_normal = 0;
  for (int32_t i = 0; i < statue_table.count; ++i) {
    statue& s = array_get<statue>(&statue_table, i);
    if (!s.model || !s.texture || !model_has_reflection(s.model)) continue;
    // The sky texture stays on unit 0 for the whole pass; only the normal map on unit 1 changes
    // between statues.
    if (programs && s.normal_map != bound_normal) {
      qglActiveTextureARB(GL_TEXTURE1_ARB);
      glBindTexture(GL_TEXTURE_2D, s.normal_map);
      if (s.normal_map)
        glEnable(GL_TEXTURE_2D);
      else
        glDisable(GL_TEXTURE_2D);
      qglActiveTextureARB(GL_TEXTURE0_ARB);
      bound_normal = s.normal_map;
      shader_use(bound_normal ? SHADER_NORM_ENV : SHADER_ENV);
    }
    statue_draw(&s, eye, 1);
  }
  // When the last statue had no normal map, unit 1 has already been unbound and disabled in the
  // loop.
  if (programs && bound_normal) {
    qglActiveTextureARB(GL_TEXTURE1_ARB);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
    qglActiveTextureARB(GL_TEXTURE0_ARB);
  }
  glDisable(GL_BLEND);
  if (programs) shader_use(SHADER_FIXED);
}
