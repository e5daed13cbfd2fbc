// The views the frame loop draws: first person on a body, third person (chase or orbit) and the trackside view
// with its broadcast overlay (the followed rider's name, the running-order ticker and the lap box).
#include <GL/gl.h>
#include <ode/ode.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/math_constants.h"
#include "bike/bike_identity.h"
#include "race/race_state.h"
#include "race/race_timing.h"
#include "scene/cameras.h"
#include "scene/hud_overlay.h"
#include "scene/hud_text.h"
#include "scene/scene_frame.h"
#include "scene/scene_projection.h"
#include "scene/scene_services.h"
#include "shell/settings.h"
#include "shell/shell_services.h"
#include "shell/ui_services.h"
#include "graphics/font.h"
#include "terrain/terrain.h"
#include "track/timing_gates.h"

// Each view works out an eye point, a rotation and a field of view, stores a camera velocity and
// hands the pose to scene_draw. First person takes its pose from a body, third person looks at the
// bike from a chase or orbit direction, and the trackside view uses keyframes, a track camera or
// the free camera. The stored velocity outlives the drawing, since the engine sound reads it for
// its Doppler shift. Only the trackside view draws an overlay, between hud_overlay_begin and
// hud_overlay_end.
orbit_camera_record orbit_camera = {0.0f, 5.0f, 10.0f};
float chase_center[3] = {0.0f, 2.52f, 0.52f};
int32_t camera_print_orientation = 0;

namespace {

// Null stands for a camera at rest.
void set_velocity(const float v[3]) {
  for (int i = 0; i < 3; ++i) scene_camera.velocity[i] = v ? v[i] : 0.0f;
}

bool online() { return net_client.socket != -1; }

// The ticker's rows: the final table once made, else the running order; a spectating client leaves out the
// slots ridden here.
int32_t ticker_rows(result_row rows[MAX_RIDERS]) {
  const result_row* table = results_final ? final_results : race_results;
  int32_t count = std::clamp(results_final ? final_result_count : race_result_count, 0, MAX_RIDERS);
  bool spectating = online() && net_client.own_start_gate == NO_SLOT;
  int32_t n = 0;
  for (int32_t i = 0; i < count; ++i) {
    int32_t s = table[i].slot;
    // Rows without a bike are dropped here, so the ticker can use rider_slots[row.slot] unchecked.
    // The positions it prints count the rows that remain.
    if (s < 0 || s >= MAX_RIDERS || !rider_slots[s]) continue;
    if (spectating && rider_control[s] == CONTROL_LOCAL) continue;
    rows[n++] = table[i];
  }
  return n;
}

// One ticker box is 21.5 wide and three lines high: position in 0..3, number in 3..6, name in
// 6.5..21.5, with the gap on the line below the name.
void ticker_entry_box(float x) { ui_fill_rect(0, 0, 0, 1, x, -1, x + 21.5f, 2); }

void text_at(float x, float y, float r, float g, float b, float left, float right, const char* text) {
  glPushMatrix();
  glTranslatef(x, y, 0);
  text_draw_centered(r, g, b, 1, left, right, text);
  glPopMatrix();
}

void draw_ticker_and_lap_box() {
  static result_row rows[MAX_RIDERS];
  int32_t n = ticker_rows(rows);
  // The view is 40 lines high, so its width in the same units is 40 times the aspect ratio, about
  // 71 at 16:9.
  float width = screen_half_extent[1] > 0 ? 40 * screen_half_extent[0] / screen_half_extent[1] : 40;
  ui_begin_lines(40);
  glPushMatrix();
  // The strip moves one box per 2 units of game_clock. With n = 3 and a clock of 11, s is 5.5: the
  // strip is shifted left by 10.75 and starts at entry 5 mod 4 = 1. When s reaches 6 the shift
  // returns to 0 and entry 2 comes first, exactly where it had just arrived, so no jump shows.
  double s = game_clock / 2;
  double whole = std::floor(s);
  glTranslatef(-float(s - whole) * 21.5f, -1.25f, 0);  // the strip's top a quarter line below the view's
  int32_t entry = int32_t(std::fmod(whole, double(n + 1)));
  // fmod keeps the sign of a negative clock, so the entry is brought back into 0..n.
  if (entry < 0) entry += n + 1;
  float x = 0;
  for (int32_t guard = 0; guard <= 4 * MAX_RIDERS; ++guard) {
    ticker_entry_box(x);
    // Entry n is a blank box that separates the last rider from the first when the strip repeats.
    if (entry < n) {
      const result_row& row = rows[entry];
      bike_record* bike = rider_slots[row.slot];
      char text[64];
      std::snprintf(text, sizeof text, "%d", entry + 1);
      text_at(x, 0, 1, 1, 1, 0, 3, text);
      ui_fill_rect(1, 1, 1, 1, x + 3, 0, x + 6, 1);
      char number[8];
      hud_clean_text(number, sizeof number, bike_rider_number(bike), 3);
      std::snprintf(text, sizeof text, "%3s", number);
      text_at(x + 3, 0, 0, 0, 0, 0, 3, text);
      ui_fill_rect(1, 1, 1, 1, x + 6.5f, 0, x + 21.5f, 1);
      char name[32];
      const char* known = hud_rider_name(row.slot);  // offline a rider has no name but his bike's
      hud_clean_text(name, sizeof name, known ? known : bike_name(bike), 20);
      text_at(x + 6.5f, 0, 0, 0, 0, 0, 15, name);
      if (entry > 0 && n >= 2) {
        float gap = hud_gap_seconds(rows[0], row);
        // Only a negative gap is printed, with its sign dropped: -1.234 appears as 1.234.
        if (gap < 0) {
          std::snprintf(text, sizeof text, "%7.3f", double(-gap));
          text_at(x + 6.5f, -1, 1, 1, 1, 0, 15, text);
        }
      }
    }
    x += 21.5f;
    if (x > width) break;
    entry = (entry + 1) % (n + 1);
  }
  // Ends the scrolling offset, so the lap box below stands still.
  glPopMatrix();
  if (n > 0) {
    float x0 = width - 5 - 5, y0 = -3.5f, y1 = y0 + 1;  // under the strip, 5 from the right edge
    int32_t lap = hud_lap_of_steps(rows[0].gates_passed);
    // The first row sets the lap. With final_lap 5, lap 3 shows "Lap 4" on green, lap 4 shows "Lap
    // 5" on yellow, and lap 5 gives the chequered box.
    if (lap < final_lap) {
      bool last = lap + 1 == final_lap;
      ui_fill_rect(last ? 1.0f : 0.0f, 1, last ? 1.0f : 0.0f, 1, x0, y0, x0 + 5, y1);
      char text[32];
      std::snprintf(text, sizeof text, "Lap %d", lap + 1);
      text_at(x0, y0, 0, 0, 0, 0, 5, text);
    } else {
      ui_fill_rect(1, 1, 1, 1, x0, y0, x0 + 5, y1);
      // Four black cells, alternately in the upper and lower half, over the white box make two
      // rows of checks; 4 * 1.25 fills its width of 5.
      for (int c = 0; c < 4; ++c) {
        float top = c % 2 == 0 ? 0.5f : 0.0f;
        ui_fill_rect(0, 0, 0, 1, x0 + c * 1.25f, y0 + top, x0 + (c + 1) * 1.25f, y0 + top + 0.5f);
      }
    }
  }
  ui_end();
}

}  // namespace

void camera_first_person_draw(dxBody* body, int32_t slot) {
  if (!body) return;
  float h = float(first_person_height_setting.value);
  dVector3 eye_world;
  // The height setting blends the two eye points: 0.5 puts the eye about 0.78 up and 0.80 forward,
  // since forward is -z in the body's coordinates.
  dBodyGetRelPointPos(body, FIRST_PERSON_LOW[0] + (FIRST_PERSON_HIGH[0] - FIRST_PERSON_LOW[0]) * h,
                      FIRST_PERSON_LOW[1] + (FIRST_PERSON_HIGH[1] - FIRST_PERSON_LOW[1]) * h,
                      FIRST_PERSON_LOW[2] + (FIRST_PERSON_HIGH[2] - FIRST_PERSON_LOW[2]) * h, eye_world);
  float eye[3] = {float(eye_world[0]), float(eye_world[1]), float(eye_world[2])};
  const dReal* r = dBodyGetRotation(body);
  float rotation[9];
  // ODE stores a rotation as three rows of four values, hence the stride of 4; the fourth value is
  // dropped.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) rotation[3 * i + j] = float(r[4 * i + j]);
  if (camera_print_orientation) {
    std::printf("t=%f p0=%f p1=%f p2=%f x0=%f x1=%f x2=%f z0=%f z1=%f z2=%f\n", double(sim_tick) / 128, double(eye[0]),
                double(eye[1]), double(eye[2]), double(rotation[0]), double(rotation[3]), double(rotation[6]),
                double(rotation[2]), double(rotation[5]), double(rotation[8]));
  }
  // Tilts the view about its own right axis by mixing the up and back columns. At 90 degrees the
  // back column becomes the old up, so a positive angle looks down. Both old values are saved
  // first because each new column needs them. The print above shows the axes before this tilt.
  float a = float(first_person_angle_setting.value) * PI_F / 180;
  float c = std::cos(a), s = std::sin(a);
  for (int i = 0; i < 3; ++i) {
    float second = rotation[3 * i + 1], third = rotation[3 * i + 2];
    rotation[3 * i + 1] = second * c - third * s;
    rotation[3 * i + 2] = second * s + third * c;
  }
  const dReal* v = dBodyGetLinearVel(body);
  float velocity[3] = {float(v[0]), float(v[1]), float(v[2])};
  set_velocity(velocity);
  scene_draw(eye, rotation, field_of_view, slot);
}

void camera_third_person_draw(bike_record* viewed) {
  if (!viewed) return;
  dBodyID frame = bike_frame_body(viewed);
  if (!frame) return;
  // The range check must come before the slot is indexed. Only a bike ridden here gets the chase
  // settings; others use the orbit.
  bool local = viewed_slot >= 0 && viewed_slot < MAX_RIDERS && rider_slots[viewed_slot] == viewed &&
               rider_control[viewed_slot] == CONTROL_LOCAL;
  dVector3 t;
  dBodyGetRelPointPos(frame, chase_center[0], chase_center[1], chase_center[2], t);
  float target[3] = {float(t[0]), float(t[1]), float(t[2])};
  static float previous[3] = {0.0f, 0.0f, 1.0f};  // the last usable direction: a zero one keeps it
  float d[3], height, distance;
  const dReal* bv = dBodyGetLinearVel(frame);
  if (local) {
    height = float(third_person_height_setting.value);
    distance = float(third_person_distance_setting.value);
    const dReal* r = dBodyGetRotation(frame);
    // Forward is minus the third column of the rotation, flattened to the ground.
    float forward[3] = {-float(r[2]), 0.0f, -float(r[10])};
    float velocity[3] = {float(bv[0]), 0.0f, float(bv[2])};
    float dir[3];
    chase_direction(forward, velocity, rigid_camera_setting.index == 1, dir);
    // Reversed because chase_eye needs the direction from the bike to the camera, not the one the
    // camera looks in.
    for (int i = 0; i < 3; ++i) d[i] = -dir[i];
  } else {
    height = orbit_camera.height;
    distance = orbit_camera.distance;
    // Angle 0 puts the eye on the +z side of the bike, pi/2 on the +x side.
    d[0] = std::sin(orbit_camera.angle), d[1] = 0, d[2] = std::cos(orbit_camera.angle);
  }
  float n = std::sqrt(d[0] * d[0] + d[2] * d[2]);
  // A NaN length fails the first test and an infinite one the second, so neither reaches the
  // stored direction.
  if (n > 1e-6f && std::isfinite(n)) {
    previous[0] = d[0] / n, previous[1] = 0, previous[2] = d[2] / n;
  }
  float eye[3];
  chase_eye(target, previous, height, distance, current_terrain, eye);
  // Kept between calls because camera_look_rotation leaves it unchanged when eye and target give
  // no usable direction.
  static float rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  camera_look_rotation(eye, target, rotation);
  set_velocity(nullptr);
  scene_draw(eye, rotation, field_of_view, -1);
  // The bike's velocity is left behind after the drawing. When the engine sound compares it with
  // the same bike, both Doppler terms are equal and their ratio is 1, so the followed engine keeps
  // its own pitch.
  float velocity[3] = {float(bv[0]), float(bv[1]), float(bv[2])};
  set_velocity(velocity);
}

void camera_trackside_draw() {
  // A keyframed flight replaces the whole view: it returns before the cameras and the overlay.
  if (keycam_on && camera_keyframes.data && camera_keyframes.count > 0) {
    float position[3], rotation[9], fov;
    camera_keyframe_pose(static_cast<const camera_keyframe*>(camera_keyframes.data), camera_keyframes.count, sim_tick,
                         position, rotation, &fov);
    set_velocity(nullptr);
    scene_draw(position, rotation, fov, -1);
    return;
  }
  bool track_camera = trackside_camera_list.data && trackside_camera_index >= 0 &&
                      trackside_camera_index < trackside_camera_list.count;
  // Copied here too, so that a position set since the last control tick, or without one, is the
  // one drawn.
  for (int i = 0; i < 3; ++i) (&free_camera.x)[i] = free_camera_position[i];
  const trackside_camera& c =
      track_camera ? static_cast<const trackside_camera*>(trackside_camera_list.data)[trackside_camera_index]
                   : free_camera;
  float rotation[9];
  rotation_from_yaw_pitch(rotation, c.pitch, c.yaw);
  float position[3] = {c.x, c.y, c.z};
  // The camera counts as standing still even while the free camera flies, so the pitch shifts with
  // the bike's motion alone.
  set_velocity(nullptr);
  scene_draw(position, rotation, c.fov > 0 ? c.fov : field_of_view, -1);
  hud_overlay_begin();
  const char* known = viewed_slot >= 0 && viewed_slot < MAX_RIDERS && rider_slots[viewed_slot]
                          ? hud_name_line(viewed_slot) : nullptr;
  // The name shows only while following, near the bottom of a view 30 lines high.
  if (trackside_follow && known) {
    char name[64];
    hud_clean_text(name, sizeof name, known, 63);
    float width = screen_half_extent[1] > 0 ? 30 * screen_half_extent[0] / screen_half_extent[1] : 30;
    ui_begin_lines(30);
    glTranslatef(0, -28, 0);
    text_draw_centered_shadowed(1, 1, 1, 1, 0, width, name);
    ui_end();
  }
  // The free camera gets no ticker or lap box.
  if (track_camera) draw_ticker_and_lap_box();
  hud_overlay_end();
}
