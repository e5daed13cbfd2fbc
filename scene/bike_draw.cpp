// Drawing one rider on his bike, lit then reflective, with the first-person and ghost variations; the pieces a
// rider draws in each mode.
#include "scene/bike_draw.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>
#include <initializer_list>

#include "autopilot/autopilot_services.h"
#include "base/math_constants.h"
#include "bike/bike_record.h"
#include "graphics/gl_ext.h"
#include "graphics/model_draw.h"
#include "graphics/model_lod.h"
#include "graphics/shader_programs.h"
#include "platform/quav_log.h"
#include "scene/rider_pose.h"
#include "scene/scene_frame.h"
#include "scene/scene_services.h"
#include "terrain/sky.h"

namespace {

// Draws one rider in two stages: bike_pieces_collect poses him and lists the models the mode
// shows, with their places and textures, then bike_draw walks the lit list and the reflective
// list, each under its own GL state. The order of the state calls matters: the reflective state
// relies on what the lit state enabled, and bike_passes_end relies on the reflective state having
// emptied unit 2. The test here guards the multitexture and program calls, so a null
// qglActiveTextureARB is not called; without them the pieces are drawn with unit 0 alone.
// Functions that switch units go back to unit 0, because a plain glBindTexture acts on the active
// one.
bool programs() { return shaders_in_use && qglActiveTextureARB; }
// Carried from far_shine_begin to far_shine_end, so that fog is turned on again only if it was on
// before.
bool fog_put_back = false;  // far_shine_begin turned the fog off

// Leaves the given unit active, so a caller has to select unit 0 again before it binds a colour or
// environment texture.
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
  // The inverse of a rotation is its transpose, so each sum below runs down a column of the
  // row-major matrix: rotation[row], rotation[3 + row], rotation[6 + row]. Positions have the
  // body's position taken off first; the axes are directions and are only turned.
  for (int b = 0; b < RIDER_BONES; ++b) {
    float d[3];
    for (int c = 0; c < 3; ++c) d[c] = world.positions[b][c] - position[c];
    for (int row = 0; row < 3; ++row)
      translations[3 * b + row] = rotation[row] * d[0] + rotation[3 + row] * d[1] + rotation[6 + row] * d[2];
    for (int axis = 0; axis < 3; ++axis) {
      // A bone's frame is three axis vectors one after another, so the result is in column order,
      // unlike the row-major rotation of the body.
      const float* v = world.frames[b] + 3 * axis;
      for (int row = 0; row < 3; ++row)
        frames[9 * b + 3 * axis + row] = rotation[row] * v[0] + rotation[3 + row] * v[1] + rotation[6 + row] * v[2];
    }
  }
}

// A piece on the GL matrix: pushed, moved to its place and turned.
void piece_transform(const bike_piece& piece) {
  // GL reads a matrix column by column, so the row-major rotation is written out transposed: r[0],
  // r[3], r[6] is the first column. The translation goes on first, which makes a model point turn
  // about the piece's own origin before it is moved.
  const float* r = piece.rotation;
  const float m[16] = {r[0], r[3], r[6], 0, r[1], r[4], r[7], 0, r[2], r[5], r[8], 0, 0, 0, 0, 1};
  glPushMatrix();
  glTranslatef(piece.position[0], piece.position[1], piece.position[2]);
  glMultMatrixf(m);
}

// An unskinned piece passes null bone arrays and a count of 0; a skinned one shares the set's
// single pose, which is relative to the rider body, so its own place must be that body's. The pop
// matches the push in piece_transform.
void draw_piece(const bike_piece& piece, const bike_piece_set& set, const float camera[3], bool lit) {
  piece_transform(piece);
  const int32_t bones = piece.skinned ? RIDER_BONES : 0;
  const float* c = piece.skinned ? set.centres : nullptr;
  const float* t = piece.skinned ? set.translations : nullptr;
  const float* f = piece.skinned ? set.frames : nullptr;
  if (lit) model_draw(piece.model, camera, piece.position, piece.rotation, c, t, f, bones);
  else model_draw_reflective(piece.model, camera, piece.position, piece.rotation, c, t, f, bones);
  glPopMatrix();
}

// The body's place: position and the row-major rotation.
void body_place(dBodyID body, float position[3], float rotation[9]) {
  // ODE pads each rotation row to four values, so element (1, 2) is r[6] there and rotation[5]
  // here.
  const dReal* p = dBodyGetPosition(body);
  const dReal* r = dBodyGetRotation(body);  // three rows of four
  for (int i = 0; i < 3; ++i) position[i] = float(p[i]);
  for (int row = 0; row < 3; ++row)
    for (int c = 0; c < 3; ++c) rotation[3 * row + c] = float(r[4 * row + c]);
}

// Adds a piece on a body (none when the model or the body is absent, or, reflective, when it has nothing to
// reflect). Reflective pieces take the normal map of their group; lit ones the whole texture set.
struct piece_adder {
  bike_piece_set* set;
  void add(bool lit, mesh_part* model, dBodyID body, bool skinned, uint32_t colour, uint32_t normal_map,
           uint32_t specular_map) {
    // A missing model or body drops the piece quietly, so bike_pieces_collect can offer every part
    // without testing it first.
    if (!model || !body) return;
    float p[3], r[9];
    body_place(body, p, r);
    add_at(lit, model, p, r, skinned, colour, normal_map, specular_map);
  }
  // For a piece whose place is not that of a body, as the head posed by rider_head_pose; add comes
  // through here too, so the reflection test is in one place.
  void add_at(bool lit, mesh_part* model, const float p[3], const float r[9], bool skinned, uint32_t colour,
              uint32_t normal_map, uint32_t specular_map) {
    if (!model || (!lit && !model_has_reflection(model))) return;
    // Pieces are appended in call order, which becomes the drawing order. The count is not tested
    // against the array: bike_pieces_collect makes at most 11 adds per pass, so another add there
    // needs a larger BIKE_PIECES_MAX.
    bike_piece& piece = lit ? set->lit[set->lit_count++] : set->reflective[set->reflective_count++];
    piece.model = model;
    for (int i = 0; i < 3; ++i) piece.position[i] = p[i];
    for (int i = 0; i < 9; ++i) piece.rotation[i] = r[i];
    piece.skinned = skinned ? 1 : 0;
    piece.colour = lit ? colour : 0;
    piece.normal_map = normal_map;
    piece.specular_map = lit ? specular_map : 0;
  }
};

}  // namespace

// The factor is 1 for a 720-line view at the reference field of view. With the same field, 1440
// lines give half the saved scale and 360 lines give twice it.
rider_detail_for_view::rider_detail_for_view() : saved(lod_scale) {
  // Lines per foot at depth 1 of the 720-line view the switch distances are set for, as the projection lays out a
  // view wider than 4:3 (screen_half_extent[1] = 0.75 tan(fov / 2)).
  static const float reference = 360.0f / (0.75f * std::tan(37.5f * PI_F / 180.0f));
  GLint viewport[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_VIEWPORT, viewport);
  // With an empty viewport or a projection not yet set, lod_scale stays as it was, which also
  // avoids a division by zero.
  if (viewport[3] > 0 && screen_half_extent[1] > 0.0f)
    lod_scale = saved * reference * screen_half_extent[1] / (0.5f * float(viewport[3]));
}

// Puts back the value found at construction, so these must end in the reverse order they began.
// One made while another lives would apply the view's factor twice.
rider_detail_for_view::~rider_detail_for_view() { lod_scale = saved; }

// Needs lighting off and no program for the plain colours to show, hence its place after
// bike_passes_end in bike_draw.
void bike_line_points_draw(bike_record* b) {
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
    // The target point is white and stands out twice as far, 0.25 against 0.125. The sign bit is
    // tested rather than speed < 0, so a speed of -0.0 is blue as well.
    if (i == b->target_index) draw_line_point_quads(p, white, 0.25f);
    else draw_line_point_quads(p, std::signbit(lp.speed) ? blue : grey, 0.125f);
  }
  glEnd();
}


// The caller owes a glPopMatrix once it has drawn in the body's frame.
void gl_load_body_transform(dBodyID body, float position[3], float rotation[9]) {
  body_place(body, position, rotation);
  const float m[16] = {rotation[0], rotation[3], rotation[6], 0, rotation[1], rotation[4], rotation[7], 0,
                       rotation[2], rotation[5], rotation[8], 0, 0,           0,           0,           1};
  glPushMatrix();
  glTranslatef(position[0], position[1], position[2]);
  glMultMatrixf(m);
}

// A specular map counts only together with a normal map: with normal_map 0 and a specular map
// given, unit 2 is emptied and SHADER_LIT is used. The colour is bound last, when unit 0 is active
// again.
void bind_bike_textures(uint32_t colour, uint32_t normal_map, uint32_t specular_map) {
  if (programs()) {
    unit_texture(GL_TEXTURE2_ARB, normal_map && specular_map ? specular_map : 0);
    unit_texture(GL_TEXTURE1_ARB, normal_map);
    qglActiveTextureARB(GL_TEXTURE0_ARB);
    shader_use(normal_map && specular_map ? SHADER_NORM_SPEC_LIT : (normal_map ? SHADER_NORM_LIT : SHADER_LIT));
  }
  glBindTexture(GL_TEXTURE_2D, colour);
}

// Touches only unit 1 and the program, so the environment picture bound on unit 0 by
// bike_reflective_state_begin lasts through all the reflective pieces.
void bind_detail_texture(uint32_t normal_map) {
  if (!programs()) return;
  unit_texture(GL_TEXTURE1_ARB, normal_map);
  qglActiveTextureARB(GL_TEXTURE0_ARB);
  shader_use(normal_map ? SHADER_NORM_ENV : SHADER_ENV);
}

// In the far case bind_detail_texture(0) empties unit 1 but also chooses SHADER_ENV, so
// SHADER_FIXED has to come after it. Without the programs, far makes no difference and the fog is
// left alone.
void far_shine_begin(bool far, uint32_t normal_map) {
  if (!far || !programs()) return bind_detail_texture(normal_map);
  bind_detail_texture(0);
  shader_use(SHADER_FIXED);
  if (glIsEnabled(GL_FOG)) {
    glDisable(GL_FOG);
    fog_put_back = true;
  }
}

// Takes the same far as its far_shine_begin; passing false after a far begin would leave the fog
// off.
void far_shine_end(bool far) {
  if (!far) return;
  if (fog_put_back) glEnable(GL_FOG);
  fog_put_back = false;
}

// The black square is given in both windings so that it shows from above and below under face
// culling. The upper coloured square faces up and the lower one down, each leaving half a foot of
// black as a border.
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

void bike_pieces_collect(bike_record* b, int32_t mode, bike_piece_set* out) {
  out->lit_count = out->reflective_count = 0;
  // In a first-person mode the swingarm and rear wheel are left out, and the lower fork and front
  // wheel lose their shine, but only while fall_timer is 0; once it is not, these parts are drawn
  // in full.
  const bool hidden = mode != BIKE_DRAW_NORMAL && b->fall_timer == 0;
  rider_saved_pose saved;
  // The lean changes the rider's body, so his bones, head and piece places must all be taken
  // between this call and rider_lean_restore at the end.
  rider_lean_to_bars(b, &saved);

  const bool body_shown = mode != BIKE_DRAW_FIRST_PERSON_HIDDEN && b->rider_body_model;
  mesh_part* body_model =
      mode == BIKE_DRAW_FIRST_PERSON && b->rider_body_fp_model ? b->rider_body_fp_model : b->rider_body_model;
  const bool plate_shown = mode == BIKE_DRAW_NORMAL && b->rider_plate_model;
  // The bone arrays of out are filled only here. That is enough, as the two skinned pieces, body
  // and rider plate, are added under the same two conditions.
  if (body_shown || plate_shown) {
    rider_bones bones;
    rider_arm_pose(b, &bones);
    rider_leg_pose(b, &bones);
    rider_torso_pose(b, &bones);
    for (int i = 0; i < RIDER_BONES; ++i)
      for (int c = 0; c < 3; ++c) out->centres[3 * i + c] = b->stock.rest_pose ? b->stock.rest_pose[i][c] : 0.0f;
    float position[3], rotation[9];
    body_place(b->rider_body, position, rotation);
    bones_local(bones, position, rotation, out->translations, out->frames);
  }
  float head_p[3], head_r[9];
  const bool head_shown = mode == BIKE_DRAW_NORMAL && b->head_model;
  if (head_shown) rider_head_pose(b, head_p, head_r);

  // The calls below keep pieces with the same textures next to each other: skin, wheels, gear,
  // helmet, plates. bike_draw compares each piece only with the one before, so this order holds
  // the lit pass to five binds at most for 11 pieces.
  piece_adder a{out};
  for (bool lit : {true, false}) {
    // The lit pass draws the fork and the front wheel even from inside; their shine goes with the rear parts.
    const bool behind = !hidden, front_shine = lit || !hidden;
    a.add(lit, b->frame_model, b->frame_body, false, b->skin_texture, b->skin_normal_map, b->skin_specular_map);
    a.add(lit, b->fork_upper_model, b->fork_upper_body, false, b->skin_texture, b->skin_normal_map,
          b->skin_specular_map);
    if (front_shine)
      a.add(lit, b->fork_lower_model, b->fork_lower_body, false, b->skin_texture, b->skin_normal_map,
            b->skin_specular_map);
    if (behind)
      a.add(lit, b->swingarm_model, b->swingarm_body, false, b->skin_texture, b->skin_normal_map,
            b->skin_specular_map);
    if (front_shine)
      a.add(lit, b->front_wheel_model, b->front_wheel_body, false, b->wheels_texture, b->wheels_normal_map,
            b->wheels_specular_map);
    if (behind)
      a.add(lit, b->rear_wheel_model, b->rear_wheel_body, false, b->wheels_texture, b->wheels_normal_map,
            b->wheels_specular_map);
    if (body_shown)
      a.add(lit, body_model, b->rider_body, true, b->gear_texture, b->gear_normal_map, b->gear_specular_map);
    if (head_shown)
      a.add_at(lit, b->head_model, head_p, head_r, false, b->helmet_texture, b->helmet_normal_map,
               b->helmet_specular_map);
    a.add(lit, b->front_plate_model, b->fork_upper_body, false, b->plate_texture, 0, 0);
    a.add(lit, b->side_plates_model, b->frame_body, false, b->plate_texture, 0, 0);
    if (plate_shown) a.add(lit, b->rider_plate_model, b->rider_body, true, b->plate_texture, 0, 0);
  }
  rider_lean_restore(b, &saved);
}

void bike_lit_state_begin() {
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
}

// Sets the blend function but enables neither blending nor texturing, so it has to follow
// bike_lit_state_begin. Unit 2 is emptied here because bind_detail_texture would leave the last
// specular map on it.
void bike_reflective_state_begin() {
  glDisable(GL_LIGHTING);
  glBlendFunc(GL_ONE, GL_ONE);
  if (programs()) {
    unit_texture(GL_TEXTURE2_ARB, 0);
    qglActiveTextureARB(GL_TEXTURE0_ARB);
  }
  glBindTexture(GL_TEXTURE_2D, sky_environment_texture);
}

void bike_passes_end() {
  if (!programs()) return;
  unit_texture(GL_TEXTURE1_ARB, 0);
  qglActiveTextureARB(GL_TEXTURE0_ARB);
  shader_use(0);
}

void bike_draw(bike_record* b, int32_t mode, const float camera[3]) {
  // Lives to the end of the function, so both passes and the far test below run under the same
  // lod_scale.
  rider_detail_for_view detail;
  bike_piece_set set;
  bike_pieces_collect(b, mode, &set);

  // The lit pass, each texture set bound once for the pieces that share it.
  bike_lit_state_begin();
  for (int32_t i = 0; i < set.lit_count; ++i) {
    const bike_piece& piece = set.lit[i];
    const bike_piece* before = i > 0 ? &set.lit[i - 1] : nullptr;
    if (!before || before->colour != piece.colour || before->normal_map != piece.normal_map ||
        before->specular_map != piece.specular_map)
      bind_bike_textures(piece.colour, piece.normal_map, piece.specular_map);
    draw_piece(piece, set, camera, true);
  }

  // The reflective pass, additive, each detail map bound before the first piece that needs it.
  bike_reflective_state_begin();
  for (int32_t i = 0; i < set.reflective_count; ++i) {
    const bike_piece& piece = set.reflective[i];
    // Decided for each piece by the detail level at its own position, so near and far pieces can
    // alternate; that is why begin and end enclose every single draw.
    const bool far = model_detail_level(piece.model, piece.position)->lod_distance >= VERTEX_LIGHTING_DISTANCE;
    far_shine_begin(far, piece.normal_map);
    draw_piece(piece, set, camera, false);
    far_shine_end(far);
  }
  bike_passes_end();
  if (verbose_level == 2) bike_line_points_draw(b);
}
