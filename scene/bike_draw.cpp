// Drawing one rider on his bike, lit then reflective, with the first-person and ghost variations.
#include "scene/bike_draw.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>

#include "autopilot/autopilot_services.h"
#include "bike/bike_record.h"
#include "graphics/gl_ext.h"
#include "graphics/model_draw.h"
#include "graphics/shader_programs.h"
#include "platform/quav_log.h"
#include "scene/rider_pose.h"
#include "scene/scene_frame.h"
#include "terrain/sky.h"

namespace {

bool programs() { return shaders_in_use && qglActiveTextureARB; }

void unit_texture(GLenum unit, uint32_t texture) {
  qglActiveTextureARB(unit);
  if (texture) {
    glBindTexture(GL_TEXTURE_2D, texture);
    glEnable(GL_TEXTURE_2D);
  } else {
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
  }
}

// The rider's bones taken into the rider body's frame (body = rotation x local + position), as the skinned model
// is drawn inside that body's transform.
void bones_local(const rider_bones& world, const float position[3], const float rotation[9], float translations[27],
                 float frames[81]) {
  for (int b = 0; b < RIDER_BONES; ++b) {
    float d[3];
    for (int c = 0; c < 3; ++c) d[c] = world.positions[b][c] - position[c];
    for (int row = 0; row < 3; ++row)
      translations[3 * b + row] = rotation[row] * d[0] + rotation[3 + row] * d[1] + rotation[6 + row] * d[2];
    for (int axis = 0; axis < 3; ++axis) {
      const float* v = world.frames[b] + 3 * axis;
      for (int row = 0; row < 3; ++row)
        frames[9 * b + 3 * axis + row] = rotation[row] * v[0] + rotation[3 + row] * v[1] + rotation[6 + row] * v[2];
    }
  }
}

struct pose_set {
  float centres[27];
  float translations[27];
  float frames[81];
};

enum pass_kind { LIT, REFLECTIVE };

// One rigid model on its body, in the pass; false when the model is absent or (reflective) has nothing to reflect.
bool rigid(mesh_part* model, dBodyID body, const float camera[3], pass_kind pass) {
  if (!model || !body) return false;
  if (pass == REFLECTIVE && !model_has_reflection(model)) return false;
  float p[3], r[9];
  gl_load_body_transform(body, p, r);
  if (pass == LIT) model_draw_rigid(model, camera, p, r);
  else model_draw_reflective_rigid(model, camera, p, r);
  glPopMatrix();
  return true;
}

void skinned(mesh_part* model, dBodyID body, const float camera[3], const pose_set& pose, pass_kind pass) {
  if (!model || !body) return;
  if (pass == REFLECTIVE && !model_has_reflection(model)) return;
  float p[3], r[9];
  gl_load_body_transform(body, p, r);
  if (pass == LIT)
    model_draw(model, camera, p, r, pose.centres, pose.translations, pose.frames, RIDER_BONES);
  else
    model_draw_reflective(model, camera, p, r, pose.centres, pose.translations, pose.frames, RIDER_BONES);
  glPopMatrix();
}

void head(bike_record* b, const float camera[3], pass_kind pass) {
  if (!b->head_model || (pass == REFLECTIVE && !model_has_reflection(b->head_model))) return;
  float p[3], r[9];
  rider_head_pose(b, p, r);
  const float m[16] = {r[0], r[3], r[6], 0, r[1], r[4], r[7], 0, r[2], r[5], r[8], 0, 0, 0, 0, 1};
  glPushMatrix();
  glTranslatef(p[0], p[1], p[2]);
  glMultMatrixf(m);
  if (pass == LIT) model_draw_rigid(b->head_model, camera, p, r);
  else model_draw_reflective_rigid(b->head_model, camera, p, r);
  glPopMatrix();
}

// A reflective group: the detail map bound once, before the group's first model that reflects.
struct detail_group {
  uint32_t normal_map;
  bool bound = false;
  explicit detail_group(uint32_t map) : normal_map(map) {}
  bool ready(mesh_part* model) {
    if (!model || !model_has_reflection(model)) return false;
    if (!bound) bind_detail_texture(normal_map);
    bound = true;
    return true;
  }
};

void robot_line_points(bike_record* b) {
  const int32_t n = b->own_line.count;
  if (n <= 0 || !b->own_line.data) return;
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
  glBegin(GL_QUADS);
  const line_point* points = static_cast<const line_point*>(b->own_line.data);
  for (int32_t i = 0; i < n; ++i) {
    const line_point& lp = points[i];
    const float p[3] = {lp.x, lp.y, lp.z};
    const float white[3] = {1, 1, 1}, grey[3] = {0.5f, 0.5f, 0.5f}, blue[3] = {0.5f, 0.5f, 1};
    if (i == b->target_index) draw_line_point_quads(p, white, 0.25f);
    else draw_line_point_quads(p, std::signbit(lp.speed) ? blue : grey, 0.125f);
  }
  glEnd();
}

}  // namespace

void gl_load_body_transform(dBodyID body, float position[3], float rotation[9]) {
  const dReal* p = dBodyGetPosition(body);
  const dReal* r = dBodyGetRotation(body);  // three rows of four
  for (int i = 0; i < 3; ++i) position[i] = float(p[i]);
  for (int row = 0; row < 3; ++row)
    for (int c = 0; c < 3; ++c) rotation[3 * row + c] = float(r[4 * row + c]);
  const float m[16] = {rotation[0], rotation[3], rotation[6], 0, rotation[1], rotation[4], rotation[7], 0,
                       rotation[2], rotation[5], rotation[8], 0, 0,           0,           0,           1};
  glPushMatrix();
  glTranslatef(position[0], position[1], position[2]);
  glMultMatrixf(m);
}

void bind_bike_textures(uint32_t colour, uint32_t normal_map, uint32_t specular_map) {
  if (programs()) {
    unit_texture(GL_TEXTURE2_ARB, normal_map && specular_map ? specular_map : 0);
    unit_texture(GL_TEXTURE1_ARB, normal_map);
    qglActiveTextureARB(GL_TEXTURE0_ARB);
    shader_use(normal_map && specular_map ? SHADER_NORM_SPEC_LIT : (normal_map ? SHADER_NORM_LIT : SHADER_LIT));
  }
  glBindTexture(GL_TEXTURE_2D, colour);
}

void bind_detail_texture(uint32_t normal_map) {
  if (!programs()) return;
  unit_texture(GL_TEXTURE1_ARB, normal_map);
  qglActiveTextureARB(GL_TEXTURE0_ARB);
  shader_use(normal_map ? SHADER_NORM_ENV : SHADER_ENV);
}

void draw_line_point_quads(const float p[3], const float colour[3], float h) {
  glColor3f(0, 0, 0);
  const float x0 = p[0] - 1.5f, x1 = p[0] + 1.5f, z0 = p[2] - 1.5f, z1 = p[2] + 1.5f;
  glVertex3f(x0, p[1], z0), glVertex3f(x0, p[1], z1), glVertex3f(x1, p[1], z1), glVertex3f(x1, p[1], z0);
  glVertex3f(x0, p[1], z0), glVertex3f(x1, p[1], z0), glVertex3f(x1, p[1], z1), glVertex3f(x0, p[1], z1);
  glColor3fv(colour);
  const float a0 = p[0] - 1, a1 = p[0] + 1, c0 = p[2] - 1, c1 = p[2] + 1, up = p[1] + h, down = p[1] - h;
  glVertex3f(a0, up, c0), glVertex3f(a0, up, c1), glVertex3f(a1, up, c1), glVertex3f(a1, up, c0);
  glVertex3f(a0, down, c0), glVertex3f(a1, down, c0), glVertex3f(a1, down, c1), glVertex3f(a0, down, c1);
}

void bike_draw(bike_record* b, int32_t mode, const float camera[3]) {
  const bool hidden = mode != BIKE_DRAW_NORMAL && b->fall_timer == 0;
  rider_saved_pose saved;
  rider_lean_to_bars(b, &saved);

  pose_set pose;
  const bool body_shown = mode != BIKE_DRAW_FIRST_PERSON_HIDDEN && b->rider_body_model;
  mesh_part* body_model =
      mode == BIKE_DRAW_FIRST_PERSON && b->rider_body_fp_model ? b->rider_body_fp_model : b->rider_body_model;
  if (body_shown || (mode == BIKE_DRAW_NORMAL && b->rider_plate_model)) {
    rider_bones bones;
    rider_arm_pose(b, &bones);
    rider_leg_pose(b, &bones);
    rider_torso_pose(b, &bones);
    for (int i = 0; i < RIDER_BONES; ++i)
      for (int c = 0; c < 3; ++c) pose.centres[3 * i + c] = b->stock.rest_pose ? b->stock.rest_pose[i][c] : 0.0f;
    const dReal* p = dBodyGetPosition(b->rider_body);
    const dReal* r = dBodyGetRotation(b->rider_body);
    const float position[3] = {float(p[0]), float(p[1]), float(p[2])};
    const float rotation[9] = {float(r[0]), float(r[1]), float(r[2]), float(r[4]), float(r[5]),
                               float(r[6]), float(r[8]), float(r[9]), float(r[10])};
    bones_local(bones, position, rotation, pose.translations, pose.frames);
  }

  glEnable(GL_LIGHTING);
  // Both paths take a lit colour's alpha from the diffuse material, so the ghost's alpha reaches every lit part.
  const float material[4] = {1, 1, 1, ghost_alpha};
  glMaterialfv(GL_FRONT, GL_DIFFUSE, material);
  glMaterialfv(GL_FRONT, GL_AMBIENT, material);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glColor4f(1, 1, 1, ghost_alpha);

  // The lit pass.
  bind_bike_textures(b->skin_texture, b->skin_normal_map, b->skin_specular_map);
  rigid(b->frame_model, b->frame_body, camera, LIT);
  rigid(b->fork_upper_model, b->fork_upper_body, camera, LIT);
  rigid(b->fork_lower_model, b->fork_lower_body, camera, LIT);
  if (!hidden) rigid(b->swingarm_model, b->swingarm_body, camera, LIT);
  bind_bike_textures(b->wheels_texture, b->wheels_normal_map, b->wheels_specular_map);
  rigid(b->front_wheel_model, b->front_wheel_body, camera, LIT);
  if (!hidden) rigid(b->rear_wheel_model, b->rear_wheel_body, camera, LIT);
  if (body_shown) {
    bind_bike_textures(b->gear_texture, b->gear_normal_map, b->gear_specular_map);
    skinned(body_model, b->rider_body, camera, pose, LIT);
  }
  if (mode == BIKE_DRAW_NORMAL && b->head_model) {
    bind_bike_textures(b->helmet_texture, b->helmet_normal_map, b->helmet_specular_map);
    head(b, camera, LIT);
  }
  bind_bike_textures(b->plate_texture, 0, 0);
  rigid(b->front_plate_model, b->fork_upper_body, camera, LIT);
  rigid(b->side_plates_model, b->frame_body, camera, LIT);
  if (mode == BIKE_DRAW_NORMAL) skinned(b->rider_plate_model, b->rider_body, camera, pose, LIT);

  // The reflective pass, additive.
  glDisable(GL_LIGHTING);
  glBlendFunc(GL_ONE, GL_ONE);
  if (programs()) {
    unit_texture(GL_TEXTURE2_ARB, 0);
    qglActiveTextureARB(GL_TEXTURE0_ARB);
  }
  glBindTexture(GL_TEXTURE_2D, sky_environment_texture);
  detail_group frame_group(b->skin_normal_map);
  if (frame_group.ready(b->frame_model)) rigid(b->frame_model, b->frame_body, camera, REFLECTIVE);
  if (frame_group.ready(b->fork_upper_model)) rigid(b->fork_upper_model, b->fork_upper_body, camera, REFLECTIVE);
  if (!hidden && frame_group.ready(b->fork_lower_model))
    rigid(b->fork_lower_model, b->fork_lower_body, camera, REFLECTIVE);
  if (!hidden && frame_group.ready(b->swingarm_model)) rigid(b->swingarm_model, b->swingarm_body, camera, REFLECTIVE);
  detail_group wheel_group(b->wheels_normal_map);
  if (!hidden && wheel_group.ready(b->front_wheel_model))
    rigid(b->front_wheel_model, b->front_wheel_body, camera, REFLECTIVE);
  if (!hidden && wheel_group.ready(b->rear_wheel_model))
    rigid(b->rear_wheel_model, b->rear_wheel_body, camera, REFLECTIVE);
  detail_group gear_group(b->gear_normal_map);
  if (body_shown && gear_group.ready(body_model)) skinned(body_model, b->rider_body, camera, pose, REFLECTIVE);
  detail_group helmet_group(b->helmet_normal_map);
  if (mode == BIKE_DRAW_NORMAL && helmet_group.ready(b->head_model)) head(b, camera, REFLECTIVE);
  detail_group plate_group(0);
  if (plate_group.ready(b->front_plate_model)) rigid(b->front_plate_model, b->fork_upper_body, camera, REFLECTIVE);
  if (plate_group.ready(b->side_plates_model)) rigid(b->side_plates_model, b->frame_body, camera, REFLECTIVE);
  if (mode == BIKE_DRAW_NORMAL && plate_group.ready(b->rider_plate_model))
    skinned(b->rider_plate_model, b->rider_body, camera, pose, REFLECTIVE);

  if (programs()) {
    unit_texture(GL_TEXTURE1_ARB, 0);
    qglActiveTextureARB(GL_TEXTURE0_ARB);
    shader_use(0);
  }
  rider_lean_restore(b, &saved);
  if (verbose_level == 2) robot_line_points(b);
}
