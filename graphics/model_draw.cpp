// Drawing models: the lit pass with per-part materials, the reflective pass, and sending a part to GL.
#include "graphics/model_draw.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>
#include <cstddef>

#include "base/math_constants.h"
#include "graphics/gl_ext.h"
#include "graphics/gl_probe.h"
#include "graphics/model_lod.h"
#include "graphics/model_skinning.h"
#include "graphics/shader_programs.h"
#include "platform/quav_check.h"
#include "scene/scene_services.h"

// Draws the detail level chosen for a model in two passes: lit and self-lit parts, then reflective
// ones. Each pass sets a part's material or colour, after which draw_part poses it if bones are
// given, counts it and sends it by display list, immediate mode or arrays. With programs in use,
// the bind pose is sent together with tangents, weights and bone numbers in extra texture units.
// Material begin and end share one saved copy of the ambient terms, so they must be paired around
// a part and cannot nest.
int32_t reflections_enabled = 1;

namespace {

constexpr float MIN_SHININESS = 0.125f;
constexpr float MAX_SHININESS = 128.0f;  // the most GL accepts
// Turns an angle of 0 to pi into a map radius of 0 to 0.5.
constexpr float INV_TWO_PI = float(1.0 / (2.0 * PI));

// The scene's ambient terms while a self-lit part is drawn.
GLfloat saved_model_ambient[4], saved_light_ambient[4];

bool programs_on() { return shaders_in_use != 0 && qglClientActiveTextureARB != nullptr; }

// Where a skinned part's bind pose starts in its position, normal and tangent arrays: the program poses it from
// there, while the processor writes its last pose over the first copy.
size_t bind_pose_offset(const mesh_part* part, bool skinned) {
  // The offset counts floats, not vertices: with 100 vertices the bind pose starts at float 300.
  return skinned ? size_t(part->vertex_count) * 3 : 0;
}

void send_arrays(const mesh_part* part, const float* uv) {
  const bool programs = programs_on();
  const bool skinned = programs && part->bone_weights;
  const size_t bind = bind_pose_offset(part, skinned);
  glVertexPointer(3, GL_FLOAT, 0, part->positions + bind);
  glTexCoordPointer(2, GL_FLOAT, 0, uv);
  glNormalPointer(GL_FLOAT, 0, part->normals + bind);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  if (programs) {
    // glTexCoordPointer and the texture coordinate client state act on the selected unit, so each
    // extra array needs its unit selected first. The plain coordinates above rely on unit 0 being
    // selected on entry.
    qglClientActiveTextureARB(GL_TEXTURE1_ARB);
    glTexCoordPointer(3, GL_FLOAT, 0, part->tangents + bind);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    if (skinned) {
      qglClientActiveTextureARB(GL_TEXTURE2_ARB);
      glTexCoordPointer(4, GL_FLOAT, 0, part->bone_weights);
      glEnableClientState(GL_TEXTURE_COORD_ARRAY);
      qglClientActiveTextureARB(GL_TEXTURE3_ARB);
      glTexCoordPointer(4, GL_INT, 0, part->bone_indices);
      glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    }
  }
  glDrawElements(GL_TRIANGLES, 3 * part->triangle_count, GL_UNSIGNED_INT, part->triangles);
  if (programs) {
    if (skinned) {
      qglClientActiveTextureARB(GL_TEXTURE3_ARB);
      glDisableClientState(GL_TEXTURE_COORD_ARRAY);
      qglClientActiveTextureARB(GL_TEXTURE2_ARB);
      glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    qglClientActiveTextureARB(GL_TEXTURE1_ARB);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    // Back to unit 0 before the shared disables: otherwise the call below would address unit 1
    // again, leave unit 0's array enabled, and later texture pointers would go to the wrong unit.
    qglClientActiveTextureARB(GL_TEXTURE0_ARB);
  }
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
}

void send_immediate(const mesh_part* part, const float* uv) {
  // The three entry points are checked as well because the loop calls them. If one is absent, the
  // offset becomes 0 and the pose written by the processor is sent instead of the bind pose.
  const bool programs = programs_on() && qglMultiTexCoord3fvARB && qglMultiTexCoord4fvARB && qglMultiTexCoord4ivARB;
  const size_t bind = bind_pose_offset(part, programs && part->bone_weights);
  const float* positions = part->positions + bind;
  const float* normals = part->normals + bind;
  const float* tangents = part->tangents + bind;
  glBegin(GL_TRIANGLES);
  for (int32_t k = 0; k < part->triangle_count * 3; ++k) {
    int32_t v = part->triangles[k];
    if (programs) {
      qglMultiTexCoord3fvARB(GL_TEXTURE1_ARB, tangents + v * 3);
      if (part->bone_weights) {
        qglMultiTexCoord4fvARB(GL_TEXTURE2_ARB, part->bone_weights + v * 4);
        qglMultiTexCoord4ivARB(GL_TEXTURE3_ARB, part->bone_indices + v * 4);
      }
    }
    glNormal3fv(normals + v * 3);
    glTexCoord2fv(uv + v * 2);
    // The position goes last, because glVertex emits the vertex with the attributes current at
    // that moment.
    glVertex3fv(positions + v * 3);
  }
  glEnd();
}

// Skins when bones are given, counts the part, and sends it by its display list, immediate mode or its arrays.
// uv is the texture coordinate array to send when the part goes from its arrays.
void draw_part(mesh_part* part, const float* uv, const float* centres, const float* translations,
               const float* rotations, int32_t bone_count, bool skinned_already) {
  // The reflective pass may have posed the part already to compute its coordinates; the flag
  // spares a second skinning.
  if (bone_count > 0 && !skinned_already) mesh_skin(part, centres, translations, rotations, bone_count);
  render_stats.model_triangles += part->triangle_count;
  render_stats.model_vertices += part->vertex_count;
  // A list replays what was compiled into it, so uv has no effect on this path.
  if (part->display_list) glCallList(part->display_list);
  else if (no_vertex_arrays) send_immediate(part, uv);
  else send_arrays(part, uv);
}

// Environment coordinates of a reflective part on the processor: each vertex's view ray reflected about its normal,
// taken to world space, looked up in the angular map.
void compute_env_texcoords(mesh_part* part, const float* eye, const float* position, const float* rotation) {
  float rel[3] = {position[0] - eye[0], position[1] - eye[1], position[2] - eye[2]};
  float e[3];  // eye-to-model vector in model space: rotation transposed times rel
  // The transpose undoes a pure rotation. Moving the eye vector into model space once saves
  // transforming each position and normal before the reflection.
  for (int c = 0; c < 3; ++c) e[c] = rotation[c] * rel[0] + rotation[3 + c] * rel[1] + rotation[6 + c] * rel[2];
  for (int32_t i = 0; i < part->vertex_count; ++i) {
    const float* p = part->positions + i * 3;
    const float* n = part->normals + i * 3;
    float q[3] = {e[0] + p[0], e[1] + p[1], e[2] + p[2]};
    float qn = q[0] * n[0] + q[1] * n[1] + q[2] * n[2];
    // Mirrors the ray about the normal, which must have unit length. For q = (0, 0, -2) and n =
    // (0, 0, 1), qn is -2 and r becomes (0, 0, 2). The ray itself need not be normalised, as
    // env_map_coords divides by its length.
    float r[3] = {q[0] - 2.0f * qn * n[0], q[1] - 2.0f * qn * n[1], q[2] - 2.0f * qn * n[2]};
    float w[3];
    for (int row = 0; row < 3; ++row)
      w[row] = rotation[row * 3] * r[0] + rotation[row * 3 + 1] * r[1] + rotation[row * 3 + 2] * r[2];
    env_map_coords(w, part->env_texcoords + i * 2);
  }
}

}  // namespace

void env_map_coords(const float* w, float* out) {
  float length = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
  // Written as a negation so that a NaN length also ends here, not just a zero one.
  if (!(length > 0.0f)) {
    out[0] = out[1] = 0.5f;
    return;
  }
  float wy = w[1] / length;
  // Rounding can push the quotient slightly past 1, where acos would return NaN.
  if (wy > 1.0f) wy = 1.0f;
  if (wy < -1.0f) wy = -1.0f;
  float horizontal = std::sqrt(w[0] * w[0] + w[2] * w[2]);
  float hx = 1.0f, hz = 0.0f;  // straight up or down: any direction on the map, at radius 0 or 0.5
  if (horizontal > 0.0f) {
    hx = w[0] / horizontal;
    hz = w[2] / horizontal;
  }
  // The direction (1, 0, 0) has wy = 0, an angle of pi/2 and radius 0.25, giving (0.75, 0.5).
  // Straight down gives radius 0.5 and, with the default hx of 1, (1.0, 0.5).
  float radius = std::acos(wy) * INV_TWO_PI;
  out[0] = 0.5f + hx * radius;
  out[1] = 0.5f + hz * radius;
}

void model_part_material_begin(const mesh_part* part) {
  if (part->mode == -2.0f) {
    // Self-lit: the part's colour as the only light. The ambient terms are the scene's (from the track's
    // lighting), read back here and put back by model_part_material_end.
    glGetFloatv(GL_LIGHT_MODEL_AMBIENT, saved_model_ambient);
    glGetLightfv(GL_LIGHT0, GL_AMBIENT, saved_light_ambient);
    const GLfloat black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    const GLfloat glow[4] = {part->red, part->green, part->blue, part->brightness};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, black);
    glLightfv(GL_LIGHT0, GL_AMBIENT, glow);
    // With diffuse and specular black, the direction of the light no longer affects the part.
    glMaterialfv(GL_FRONT, GL_DIFFUSE, black);
    glMaterialfv(GL_FRONT, GL_SPECULAR, black);
    glMaterialf(GL_FRONT, GL_SHININESS, 1.0f);
    return;
  }
  const GLfloat specular[4] = {part->red, part->green, part->blue, part->brightness};
  // Keeps the exponent within what GL accepts: mode 0 becomes 0.125 and mode 300 becomes 128.
  float shininess = part->mode > MIN_SHININESS ? part->mode : MIN_SHININESS;
  if (shininess > MAX_SHININESS) shininess = MAX_SHININESS;
  glMaterialfv(GL_FRONT, GL_SPECULAR, specular);
  glMaterialf(GL_FRONT, GL_SHININESS, shininess);
}

void model_part_material_end(const mesh_part* part) {
  // A lit part has nothing to put back: its specular colour and exponent stay set until the next
  // begin replaces them.
  if (part->mode != -2.0f) return;
  // Only red, green and blue return as they were read; the fourth component is set to 1.
  saved_model_ambient[3] = saved_light_ambient[3] = 1.0f;
  const GLfloat white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, saved_model_ambient);
  glLightfv(GL_LIGHT0, GL_AMBIENT, saved_light_ambient);
  glMaterialfv(GL_FRONT, GL_DIFFUSE, white);
}

void mesh_draw_arrays(const mesh_part* part) { send_arrays(part, part->texcoords); }

void mesh_draw_immediate(const mesh_part* part) { send_immediate(part, part->texcoords); }

void mesh_draw_wire(const mesh_part* part) {
  for (int32_t k = 0; k < part->triangle_count; ++k) {
    // Each triangle is its own loop, so an edge shared by two triangles is drawn twice.
    glBegin(GL_LINE_LOOP);
    for (int corner = 0; corner < 3; ++corner) glVertex3fv(part->positions + part->triangles[k * 3 + corner] * 3);
    glEnd();
  }
}

void model_draw(model_record* model, const float* eye, const float* position, const float* rotation,
                const float* centres, const float* translations, const float* rotations, int32_t bone_count) {
  QUAV_CHECK(position != nullptr && bone_count >= 0 && bone_count <= MAX_BONE);
  // Null pose arrays are accepted only with a bone count of 0, which is how the rigid variants
  // call this.
  QUAV_CHECK(bone_count == 0 || (centres != nullptr && translations != nullptr && rotations != nullptr));
  (void)eye;
  (void)rotation;
  model_record* level = model_detail_level(model, position);
  const bool far = level->lod_distance >= VERTEX_LIGHTING_DISTANCE;
  if (far) shader_far_lighting(1);
  shader_set_bones(bone_count, centres, translations, rotations);
  for (mesh_part* part = level; part; part = part->next) {
    // Ends the pass instead of skipping the part, so ordinary parts must stand ahead of reflective
    // ones in the chain to be drawn. It is a break and not a return because far lighting still has
    // to be switched off below.
    if (part->mode == -1.0f) break;
    model_part_material_begin(part);
    draw_part(part, part->texcoords, centres, translations, rotations, bone_count, false);
    model_part_material_end(part);
  }
  if (far) shader_far_lighting(0);
}

void model_draw_reflective(model_record* model, const float* eye, const float* position, const float* rotation,
                           const float* centres, const float* translations, const float* rotations,
                           int32_t bone_count) {
  model_record* level = model_detail_level(model, position);
  const bool far = level->lod_distance >= VERTEX_LIGHTING_DISTANCE;
  shader_set_bones(bone_count, centres, translations, rotations);
  for (mesh_part* part = level; part; part = part->next) {
    if (part->mode != -1.0f) continue;
    const float* uv = part->texcoords;
    bool skinned = false;
    // Far levels take processor coordinates even with programs in use. Parts without an
    // env_texcoords array keep their own texture coordinates.
    if ((!shaders_in_use || far) && part->env_texcoords) {
      // Pose first, so the reflection follows this draw's pose rather than the previous one.
      if (bone_count > 0) mesh_skin(part, centres, translations, rotations, bone_count);
      // Set with 0 bones too, which does no harm: draw_part would not skin such a part anyway.
      skinned = true;
      compute_env_texcoords(part, eye, position, rotation);
      uv = part->env_texcoords;
    }
    // Brightness scales the colour here, whereas the lit pass hands it over as the fourth
    // component: 0.5 with red 0.8 gives 0.4.
    glColor4f(part->brightness * part->red, part->brightness * part->green, part->brightness * part->blue, 1.0f);
    draw_part(part, uv, centres, translations, rotations, bone_count, skinned);
  }
}

void model_draw_rigid(model_record* model, const float* eye, const float* position, const float* rotation) {
  model_draw(model, eye, position, rotation, nullptr, nullptr, nullptr, 0);
}

void model_draw_reflective_rigid(model_record* model, const float* eye, const float* position,
                                 const float* rotation) {
  model_draw_reflective(model, eye, position, rotation, nullptr, nullptr, nullptr, 0);
}

int model_has_reflection(const model_record* model) {
  // The first part's flag already covers the whole chain, so no walk over the parts is needed; a
  // null model gives 0.
  return reflections_enabled && model && model->reflective ? 1 : 0;
}
