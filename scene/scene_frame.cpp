// The scene frame: flaggers, sky, fog, light, ground, riders, statues, billboards, ghosts, debug lines and flares.
#include "scene/scene_frame.h"

#include <GL/gl.h>

#include <cmath>

#include "autopilot/autopilot_services.h"
#include "base/array.h"
#include "bike/bike_record.h"
#include "graphics/shader_programs.h"
#include "graphics/texture_anim.h"
#include "platform/quav_log.h"
#include "race/race_state.h"
#include "race/race_timing.h"
#include "scene/bike_draw.h"
#include "scene/billboard_pass.h"
#include "scene/rider_batch.h"
#include "scene/scene_projection.h"
#include "scene/scene_services.h"
#include "scene/scene_settings.h"
#include "shell/settings.h"
#include "shell/shell_services.h"
#include "terrain/ground_synth.h"
#include "terrain/lens_flare.h"
#include "terrain/lighting.h"
#include "terrain/sky.h"
#include "terrain/terrain.h"
#include "terrain/terrain_draw.h"
#include "terrain/terrain_height.h"
#include "track/billboards.h"
#include "track/flaggers.h"
#include "track/statue_draw.h"
#include "track/timing_gates.h"

// Draws one frame of the scene. scene_draw updates flaggers, animated textures and the ground,
// loads the camera, then runs the passes held in scene_passes from the sky to the lens flares,
// changing the GL state between them. scene_rider_alphas splits the riders: those at full alpha go
// together through the riders pass, those partly faded are drawn singly after the billboards, and
// those at zero are left out. The passes share the GL matrix and depth state, so moving one
// changes what it draws over.
scene_settings_record scene_settings = {8, 0};
float ghost_alpha = 1.0f;

namespace {

constexpr float SKY_BOX_SCALE = 2886.0f;

float clampf(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Drawn around the origin while the view holds only the rotation, so the sky stays centred on the
// camera. There is no bottom face.
void sky_box() {
  static const float corners[5][4][3] = {
      {{-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}, {1, 1, -1}},
      {{1, 1, -1}, {1, -1, -1}, {1, -1, 1}, {1, 1, 1}},
      {{1, 1, 1}, {1, -1, 1}, {-1, -1, 1}, {-1, 1, 1}},
      {{-1, 1, 1}, {-1, -1, 1}, {-1, -1, -1}, {-1, 1, -1}},
      {{-1, 1, 1}, {-1, 1, -1}, {1, 1, -1}, {1, 1, 1}},
  };
  static const float uv[4][2] = {{1.0f / 128, 1.0f / 128}, {1.0f / 128, 127.0f / 128},
                                 {127.0f / 128, 127.0f / 128}, {127.0f / 128, 1.0f / 128}};
  // The sky leaves no depth behind, so whatever comes later draws over it. Writing is turned on
  // again at the end, as both the later passes and the next depth clear need it.
  glDepthMask(GL_FALSE);
  glDisable(GL_BLEND);
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
  glPushMatrix();
  glScalef(SKY_BOX_SCALE, SKY_BOX_SCALE, SKY_BOX_SCALE);
  glColor4f(1, 1, 1, 1);
  for (int face = 0; face < SKY_BOX_SIDES; ++face) {
    glBindTexture(GL_TEXTURE_2D, sky_textures[face]);
    glBegin(GL_QUADS);
    for (int k = 0; k < 4; ++k) {
      glTexCoord2fv(uv[k]);
      glVertex3fv(corners[face][k]);
    }
    glEnd();
  }
  glPopMatrix();
  glDepthMask(GL_TRUE);
}

void terrain_pass(terrain_record* t) {
  if (t && t->heights) terrain_draw(t);
}

// Gives a standing flagger's billboard a new picture, restarting its animation.
void flagger_picture(int32_t index, texture_id picture) {
  if (index < 0 || index >= billboard_table.count) return;
  billboard& b = array_get<billboard>(&billboard_table, index);
  // This runs every frame; without the early return the animation would restart each time and stay
  // on its first picture.
  if (b.texture == picture) return;
  texture_anim_stop(b.texture);
  texture_anim_start(picture, sim_tick);
  b.texture = picture;
}

void standing_flaggers() {
  const float t = float(sim_tick) / float(TICKS_PER_SECOND);
  // The warm-up is cut to whole seconds, so the flagger's times count from a full second.
  const float warmup = std::floor(float(warmup_ticks) / float(TICKS_PER_SECOND));
  const int32_t starter = start_flagger.billboard;
  if (starter >= 0 && starter < billboard_table.count) {
    float f = starter_flagger_walk(t, warmup, start_flagger.walk_time);
    billboard& b = array_get<billboard>(&billboard_table, starter);
    b.x = start_flagger.first[0] + f * (start_flagger.second[0] - start_flagger.first[0]);
    b.y = start_flagger.first[1] + f * (start_flagger.second[1] - start_flagger.first[1]);
    b.z = start_flagger.first[2] + f * (start_flagger.second[2] - start_flagger.first[2]);
    // The heights of the two end points are offsets above the ground, which is added at the point
    // reached so that the flagger follows the terrain.
    if (current_terrain && current_terrain->heights) b.y += terrain_height_at(current_terrain, b.x, b.z);
    flagger_picture(starter, start_flagger.textures[starter_flagger_picture(t, warmup, start_flagger.walk_time)]);
  }
  const int32_t board = finish_flagger.billboard;
  // The first result is read only when there is one.
  if (board >= 0 && board < billboard_table.count && race_result_count > 0) {
    int32_t picture = lap_board_picture(race_results[0].gates_passed, first_lap_steps, normal_lap_steps, final_lap,
                                        half_distance_lap);
    flagger_picture(board, finish_flagger.textures[picture]);
  }
}

void sun_light() {
  const track_lighting_record& l = track_lighting;
  // The last component 0 makes this a direction, not a place. GL turns it by the matrix loaded at
  // the time of the call, so the view must already be set.
  const float position[4] = {l.sun_vector[0], l.sun_vector[1], l.sun_vector[2], 0.0f};
  const float ambient[4] = {l.ambient[0], l.ambient[1], l.ambient[2], 1.0f};
  const float sun[4] = {l.sun_colour[0], l.sun_colour[1], l.sun_colour[2], 1.0f};
  const float global[4] = {l.global_ambient[0], l.global_ambient[1], l.global_ambient[2], 1.0f};
  glLightfv(GL_LIGHT0, GL_POSITION, position);
  glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, sun);
  glLightfv(GL_LIGHT0, GL_SPECULAR, sun);
  glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_TRUE);
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, global);
  glEnable(GL_LIGHT0);
}

// Every learned line of the store as a white strip fading with the distance from the camera.
void learned_line_strips(const float camera[3]) {
  if (!line_store) return;
  glDisable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  const int32_t slots = (first_lap_sections + normal_lap_sections) * LINE_SLOTS;
  for (int32_t s = 0; s < slots; ++s) {
    const line_slot& slot = line_store[s];
    if (!slot.points || slot.point_count <= 0) continue;
    glBegin(GL_LINE_STRIP);
    for (int32_t i = 0; i < slot.point_count; ++i) {
      const line_point& p = slot.points[i];
      float dx = p.x - camera[0], dy = p.y - camera[1], dz = p.z - camera[2];
      // At distance 20 the alpha is 0.6; from about 31 on it stays at 0.0625, so far lines remain
      // faintly visible.
      glColor4f(1, 1, 1, clampf(1.0f - (dx * dx + dy * dy + dz * dz) * 0.001f, 0.0625f, 1.0f));
      glVertex3f(p.x, p.y, p.z);
    }
    glEnd();
  }
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
}

int32_t rider_mode(int32_t slot, int32_t first_person_slot) {
  // Slots other than the first-person one get mode 0, so a slot number no rider has gives 0 for
  // all.
  if (slot != first_person_slot) return 0;
  return hide_rider_setting.index ? 1 : 2;
}

}  // namespace

// Filled by position, so the order must match the record's fields. Putting another function in
// place of riders_draw also turns off the posing ahead in scene_draw.
scene_passes_record scene_passes = {sky_box,      terrain_pass,    bike_draw,       riders_draw,
                                    statues_draw, billboards_draw, lens_flares_draw};

// With a warm-up of 5 s and a walk of 2 s: picture 0 until 5.1, 1 until 5.4, 2 until 6, 3 during
// the walk until 8, then 4. The 1 s pause must match the one in starter_flagger_walk.
int32_t starter_flagger_picture(float t, float warmup_seconds, float duration) {
  if (t < warmup_seconds + 0.1f) return 0;
  if (t < warmup_seconds + 0.4f) return 1;
  if (t < warmup_seconds + 1.0f) return 2;
  if (t >= warmup_seconds + 1.0f + (duration > 0.0f ? duration : 0.0f)) return 4;
  return 3;
}

float starter_flagger_walk(float t, float warmup_seconds, float duration) {
  float since = t - (warmup_seconds + 1.0f);
  // Without a positive duration the flagger jumps to the second point as the pause ends, and
  // nothing is divided by zero.
  if (!(duration > 0.0f)) return since >= 0.0f ? 1.0f : 0.0f;
  return clampf(since / duration, 0.0f, 1.0f);
}

int32_t lap_board_picture(int32_t gates_passed, int32_t first_steps, int32_t normal_steps, int32_t last_lap,
                          int32_t half_lap) {
  int32_t lap = 0;
  // Counts one gate ahead. With 10 steps in the first lap and 8 in the others, 9 gates passed give
  // lap 1 and 17 give lap 2; fewer than 9 leave it at 0.
  if (gates_passed + 1 >= first_steps) lap = normal_steps > 0 ? (gates_passed + 1 - first_steps) / normal_steps + 1 : 1;
  // The last lap and the one before it are tested first, so in a short race they win over the
  // half-way picture.
  if (lap >= last_lap) return 3;
  if (lap == last_lap - 1) return 2;
  return lap == half_lap ? 1 : 0;
}

namespace {

// The rider was off course at one of its last four gate steps.
bool off_course_lately(const bike_record* b) {
  const int32_t n = rider_gates_passed(b);
  // With 6 gates passed it looks at steps 3 to 6, with 2 at steps 1 and 2, and with none the loop
  // does not run.
  for (int32_t k = n - 3 > 1 ? n - 3 : 1; k <= n; ++k)
    if (rider_off_course(b, k)) return true;
  return false;
}

// Online: a remote rider that is silent, or (while the own rider races on course) one that is done, has not
// started or is off course, is not drawn.
float remote_rider_alpha(int32_t slot, bike_record* b, bike_record* own) {
  // Silence is tested before the rules below, so a rider with no recent state is hidden whatever
  // the own rider is doing.
  if (slot != net_client.own_slot && newest_state_tick[slot] + SILENT_TICKS <= sim_tick) return 0.0f;
  if (race_result_count <= 1 || float(sim_tick - race_start_tick) / float(TICKS_PER_SECOND) < off_course_bias)
    return 1.0f;
  // An own rider who is done, not started or off course sees everyone not silent. The caller makes
  // sure own is not null.
  if (own->finished || rider_gates_passed(own) < 1 || off_course_lately(own)) return 1.0f;
  if (b->finished || rider_gates_passed(b) < 1 || off_course_lately(b)) return 0.0f;
  return 1.0f;
}

}  // namespace

void scene_rider_alphas(float alpha[MAX_RIDERS], float ghost_fade_distance) {
  bike_record* local = nullptr;
  // The first local rider found is the one the ghosts' distance is measured from.
  for (int32_t s = 0; s < MAX_RIDERS && !local; ++s)
    if (rider_control[s] == CONTROL_LOCAL && rider_slots[s]) local = rider_slots[s];
  const bool online = race_online();
  const int32_t own_slot = net_client.own_slot;
  bike_record* own = online && own_slot >= 0 && own_slot < MAX_RIDERS ? rider_slots[own_slot] : nullptr;
  for (int32_t s = 0; s < MAX_RIDERS; ++s) {
    // Empty slots keep alpha 1 too, so users of the array must also check that the slot holds a
    // rider.
    alpha[s] = 1.0f;
    bike_record* b = rider_slots[s];
    if (!b) continue;
    if (online) {
      // Online without a start gate of one's own, a local rider shows only while he is the one
      // viewed.
      if (net_client.own_start_gate == NO_SLOT && rider_control[s] == CONTROL_LOCAL && s != viewed_slot)
        alpha[s] = 0.0f;
      else if (rider_control[s] == CONTROL_REPLAYED && net_client.own_start_gate != NO_SLOT && own)
        alpha[s] = remote_rider_alpha(s, b, own);
      // Distance fading is for offline ghosts; online riders skip it.
      continue;
    }
    if (rider_control[s] != CONTROL_REPLAYED || !local || !(ghost_fade_distance > 0.0f)) continue;
    const dReal* p = dBodyGetPosition(local->frame_body);
    const dReal* q = dBodyGetPosition(b->frame_body);
    float d = float(std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) +
                              (p[2] - q[2]) * (p[2] - q[2])));
    // With a fade distance of 40 a ghost is gone at 20 or nearer, half there at 30 and whole from
    // 40. The check above for a positive distance keeps the divisor from being zero.
    float half = 0.5f * ghost_fade_distance;
    alpha[s] = clampf((d - half) / (ghost_fade_distance - half), 0.0f, 1.0f);
  }
}

void scene_draw(const float position[3], const float rotation[9], float fov_degrees, int32_t first_person_slot) {
  render_stats.model_triangles = render_stats.model_vertices = 0;
  render_stats.billboards = render_stats.texture_changes = render_stats.shader_changes = 0;
  if (first_lap_steps + normal_lap_steps != 0) {
    standing_flaggers();
    flaggers_update();
  }
  texture_anims_update(sim_tick);

  for (int i = 0; i < 3; ++i) scene_camera.position[i] = position[i];
  for (int i = 0; i < 9; ++i) scene_camera.rotation[i] = rotation[i];
  terrain_record* t = current_terrain;
  if (t) {
    // The ground update below gets the terrain with this frame's view already stored in it. The
    // direction is the negated third column, as that column points backward.
    for (int i = 0; i < 3; ++i) {
      t->view_position[i] = position[i];
      t->view_direction[i] = -rotation[3 * i + 2];
    }
    if (t->heights) ground_texture_update(t);
  }

  scene_set_projection(float(frame_width), float(frame_height), fov_degrees);
  const float view[16] = {rotation[0], rotation[1], rotation[2], 0, rotation[3], rotation[4], rotation[5], 0,
                          rotation[6], rotation[7], rotation[8], 0, 0, 0, 0, 1};
  glLoadMatrixf(view);  // column i of the GL matrix is row i of the rotation: the transpose
  if (shaders_in_use) shader_set_envmat(rotation);

  glEnable(GL_DEPTH_TEST);
  // Every fragment passes, but depth is still written where the mask allows; GL writes none with
  // the test switched off. The comparison begins after the terrain pass.
  glDepthFunc(GL_ALWAYS);
  if (scene_settings.fugly) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  } else {
    glClear(GL_DEPTH_BUFFER_BIT);
    scene_passes.sky();
  }
  const bool fog = fog_density > 0.0f;
  // Turned on after the sky pass, and off again before the flares.
  if (fog) glEnable(GL_FOG);
  // Moves the world to the camera only now, because the sky had to be drawn without it.
  glTranslatef(-position[0], -position[1], -position[2]);
  sun_light();
  float alpha[MAX_RIDERS];
  scene_rider_alphas(alpha, float(ghost_fade_distance_setting.value));
  bike_record* opaque[MAX_RIDERS];
  int32_t modes[MAX_RIDERS];
  int32_t opaque_count = 0;
  // The two arrays are packed side by side, entry for entry. Comparing with exactly 1 works
  // because the clamp returns that very value.
  for (int32_t s = 0; s < MAX_RIDERS; ++s)
    if (rider_slots[s] && alpha[s] == 1.0f) {
      opaque[opaque_count] = rider_slots[s];
      modes[opaque_count++] = rider_mode(s, first_person_slot);
    }
  // The gathered riders are posed on the workers while the ground draws; their pass below draws them.
  if (opaque_count > 0 && scene_passes.riders == riders_draw) riders_pose_ahead(opaque, modes, opaque_count, position);
  scene_passes.terrain(t);

  glDepthFunc(GL_LEQUAL);
  glEnable(GL_ALPHA_TEST);
  // Texels at or below 0.75 alpha are dropped whole and leave no depth, which cuts shapes out
  // without sorting.
  glAlphaFunc(GL_GREATER, 0.75f);
  if (opaque_count > 0) scene_passes.riders(opaque, modes, opaque_count, position);
  scene_passes.statues(position);
  glDisable(GL_ALPHA_TEST);

  scene_passes.billboards(position, rotation, scene_settings.billboard_optimize_lookahead);

  // Faded riders come after the solid scene and the billboards, so that what lies behind them is
  // already in the picture.
  for (int32_t s = 0; s < MAX_RIDERS; ++s)
    if (rider_slots[s] && alpha[s] > 0.0f && alpha[s] < 1.0f) {
      ghost_alpha = alpha[s];
      scene_passes.bike(rider_slots[s], rider_mode(s, first_person_slot), position);
      // Put back to 1 at once, since the value is global and would otherwise reach later drawing.
      ghost_alpha = 1.0f;
    }
  // The strips and flares that follow start with no program bound.
  if (shaders_in_use) shader_use(0);
  if (verbose_level == 2) learned_line_strips(position);

  if (fog) glDisable(GL_FOG);
  glLoadIdentity();
  // The flares start with a depth test that passes everything, so the scene's depth does not hide
  // them.
  glDepthFunc(GL_ALWAYS);
  scene_passes.flares(position, rotation);
}
