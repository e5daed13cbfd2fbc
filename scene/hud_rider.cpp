// The rider HUD: the tachometer with needle and gear, the pitboard, the blue-flag strip, the remote rider's name,
// the lean indicator, the track map with every rider and the title of the race's first seconds.
#include <GL/gl.h>
#include <ode/ode.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/math_constants.h"
#include "bike/bike_controls.h"
#include "bike/bike_identity.h"
#include "bike/bike_record.h"
#include "bike/engine.h"
#include "graphics/font.h"
#include "graphics/texture_cache.h"
#include "race/race_state.h"
#include "race/race_timing.h"
#include "scene/hud.h"
#include "scene/hud_overlay.h"
#include "scene/hud_text.h"
#include "scene/scene_services.h"
#include "shell/settings.h"
#include "shell/shell_services.h"
#include "shell/ui_services.h"
#include "terrain/terrain.h"
#include "terrain/terrain_height.h"
#include "track/timing_gates.h"
#include "track/track_load.h"

namespace {

// Draws the flat panels over the view for one rider slot. hud_rider_draw loads the pictures, finds
// the slot's bike, opens the overlay state and calls the panels in turn, handing most of them the
// view's half extents hx and hy, from which they work out their own corner and size. The panels
// read the race results, the rider table and the terrain as they stand and change none of them.
// The functions after the namespace hold the rules behind the panels: position, blue-flag text,
// clock texts and lean.
constexpr float TACH_SCALE = 0.23340251273656992f;
// The scales are multiples of the half height but measure different things: TACH_SCALE gives half
// the dial's side, PITBOARD_SCALE and MAP_SCALE a full side, LEAN_SCALE the outer radius of the
// arc.
constexpr float PITBOARD_SCALE = 0.6227179039811686f;
constexpr float MAP_SCALE = 0.46680502547313985f;
constexpr float LEAN_SCALE = 0.9336100509462797f;

texture_id tach_texture = 0, shifter_texture = 0, pitboard_texture = 0;

void load_pictures() {
  // Remembers the attempt, not its success: a picture whose id stays 0 is skipped by picture() and
  // not asked for again every frame.
  static bool tried = false;
  if (tried) return;
  tried = true;
  tach_texture = texture_load("!@tach.png");
  shifter_texture = texture_load("!@shifter.png");
  pitboard_texture = texture_load("!@pitboard.png");
}

// A blended textured quad from (x0, y0) to (x1, y1) with texture coordinates s0..s1, t0..t1 (t0 at y0).
void picture(texture_id texture, float x0, float y0, float x1, float y1, float s0, float t0, float s1, float t1) {
  if (!texture) return;
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glBindTexture(GL_TEXTURE_2D, texture);
  // With GL_MODULATE the current colour multiplies the texture, so white is needed to keep the
  // tint of an earlier panel out.
  glColor4f(1, 1, 1, 1);
  glBegin(GL_QUADS);
  glTexCoord2f(s0, t0);
  glVertex2f(x0, y0);
  glTexCoord2f(s0, t1);
  glVertex2f(x0, y1);
  glTexCoord2f(s1, t1);
  glVertex2f(x1, y1);
  glTexCoord2f(s1, t0);
  glVertex2f(x1, y0);
  glEnd();
  glDisable(GL_TEXTURE_2D);
}

void square(float x, float y, float half, float r, float g, float b) {
  glDisable(GL_TEXTURE_2D);  // text drawing leaves texturing on
  glColor4f(r, g, b, 1);
  glBegin(GL_QUADS);
  glVertex2f(x - half, y - half);
  glVertex2f(x + half, y - half);
  glVertex2f(x + half, y + half);
  glVertex2f(x - half, y + half);
  glEnd();
}

void tachometer(bike_record* bike, float hx, float hy) {
  float s = TACH_SCALE * hy;
  float cx = hx - s, cy = -hy + s;
  picture(tach_texture, cx - s, cy + s, cx + s, cy - s, 0, 0, 1, 1);
  glPushMatrix();
  glTranslatef(cx, cy, 0);
  glScalef(s, s, 1);
  // The needle is modelled pointing up and its angle grows clockwise, while glRotatef turns
  // counter-clockwise, hence the minus.
  glRotatef(-hud_needle_degrees(bike_engine_rpm(bike)), 0, 0, 1);
  glDisable(GL_TEXTURE_2D);
  glColor4f(0.75f, 0, 0, 1);
  glBegin(GL_TRIANGLES);
  glVertex2f(0, 0.75f);
  glVertex2f(-0.1f, 0.25f);
  glVertex2f(0.1f, 0.25f);
  glEnd();
  glPopMatrix();
  // A negative gear is shown as 0. The sheet has 3 by 3 cells: gear 5 gives column 2, row 1.
  int32_t g = std::max(bike_gear(bike), 0);
  float col = float(g % 3), row = float((g / 3) % 3), h = s / 3;
  picture(shifter_texture, cx - h, cy + h, cx + h, cy - h, col / 3, row / 3, (col + 1) / 3, (row + 1) / 3);
}

void line_text(float x, float y, float size, const char* text) {
  glPushMatrix();
  glTranslatef(x, y, 0);
  glScalef(size, size, 1);
  text_draw_color(0, 0, 0, 1, text);
  glPopMatrix();
}

// Writes the board from the top down, y dropping after each row. Rows without a time still take
// their step, so the ones below keep their place.
void pitboard(int32_t slot, bike_record* bike, float hx, float hy) {
  float q = PITBOARD_SCALE * hy;
  float left = -hx, bottom = -hy;
  picture(pitboard_texture, left, bottom + 0.8125f * q, left + q, bottom + 0.125f * q, 0, 0.1875f, 1, 0.875f);
  float x = left + 0.37109375f * q, y = bottom + 0.6796875f * q, line = 0.0703125f * q;
  char text[64], number[8];
  hud_clean_text(number, sizeof number, bike_rider_number(bike), 3);
  line_text(x, y, line, number);
  y -= 2 * line;
  int32_t p = hud_position(slot);
  if (time_trial_mode) std::snprintf(text, sizeof text, "P%d", p);
  else std::snprintf(text, sizeof text, "L%d P%d", rider_laps_completed(bike) + 1, p);
  line_text(x, y, line * 1.25f, text);
  y -= line;
  float gap = 0;
  int32_t rows = std::clamp(race_result_count, 0, MAX_RIDERS);
  // A slot without a result row has p = rows + 1, which would index past the rows; its gap stays
  // 0, as it does when there is nobody to compare with.
  if (rows > 1 && p - 1 < rows) {
    // Negative behind the rider ahead; for the leader its lead over the second.
    int32_t j = p >= 2 ? p - 2 : 1;
    // For P3, j is 1: the rider ahead at tick 1280 and this one at 1408 give -128 ticks, shown as
    // -1.0. For the leader j is 1 as well, and the same ticks the other way round give +1.0.
    gap = hud_gap_seconds(race_results[j], race_results[p - 1]);
  }
  std::snprintf(text, sizeof text, "%+.1f ", double(gap));
  line_text(x, y, line, text);
  x -= 2 * line;
  y -= line;
  float last = 0, best = 0;
  if (time_trial_mode) {
    last = float(time_trial_last_lap) * TICK_SECONDS, best = float(time_trial_best_lap) * TICK_SECONDS;
  } else {
    // Below 2 completed laps last stays 0 and no line is written, in step with hud_best_lap, which
    // leaves out lap 1.
    if (rider_laps_completed(bike) >= 2) last = rider_lap_time(bike, -1);
    best = hud_best_lap(bike, nullptr);
  }
  char clock[32];
  if (last > 0) {
    hud_format_tenths(clock, sizeof clock, last);
    std::snprintf(text, sizeof text, "Last - %s ", clock);
    line_text(x, y, line, text);
  }
  y -= line;
  if (best > 0) {
    hud_format_tenths(clock, sizeof clock, best);
    std::snprintf(text, sizeof text, "Best - %s", clock);
    line_text(x, y, line, text);
  }
}

void blue_flag_strip(int32_t slot, float hx, float hy) {
  int32_t p = hud_position(slot);
  if (p - 1 >= race_result_count) return;
  static char text[1024];
  hud_blue_flag_text(p - 1, text, sizeof text);
  if (!text[0]) return;
  float a = hy / 15;
  glPushMatrix();
  glTranslatef(-hx, -hy, 0);
  glScalef(a, a, 1);
  // The view's whole width in units of the strip's height: hx = 4/3 and hy = 1 give a = 1/15 and a
  // width of 40.
  float width = 2 * hx / a;
  ui_fill_rect(0, 0.5f, 1, 0.5f, 0, 0, width, 1);
  text_draw_centered(1, 1, 1, 1, 0, width, text);
  glPopMatrix();
}

// Puts the map in the top right corner with world x running right and world z running down. On a
// terrain of size 1024 a rider at x 512, z 256 is marked half way across and a quarter of the way
// down.
void track_map(float hx, float hy) {
  if (!track_map_texture || !current_terrain || !(current_terrain->terrain_size > 0)) return;
  float m = MAP_SCALE * hy, x0 = hx - m, y0 = hy;
  picture(track_map_texture, x0, y0, hx, hy - m, 0, 0, 1, 1);
  float size = current_terrain->terrain_size;
  auto at = [&](bike_record* b, float out[2]) {
    const dReal* p = dBodyGetPosition(bike_frame_body(b));
    out[0] = x0 + float(p[0]) / size * m;
    out[1] = y0 - float(p[2]) / size * m;
  };
  float xy[2];
  // All the black squares go down before the half-size coloured ones, so that no rider's border
  // covers another's centre.
  for (int32_t s = 0; s < MAX_RIDERS; ++s)
    if (rider_slots[s]) at(rider_slots[s], xy), square(xy[0], xy[1], m / 64, 0, 0, 0);
  // From last to first, so the leader's square is drawn on top where riders overlap.
  for (int32_t i = std::clamp(race_result_count, 0, MAX_RIDERS) - 1; i >= 0; --i) {
    int32_t s = race_results[i].slot;
    if (s < 0 || s >= MAX_RIDERS || !rider_slots[s]) continue;
    at(rider_slots[s], xy);
    // Tested before the leader's case: a leader who has finished turns grey, not green.
    if (rider_slots[s]->finished) square(xy[0], xy[1], m / 128, 0.25f, 0.25f, 0.25f);
    else if (i == 0) square(xy[0], xy[1], m / 128, 0, 1, 0);
    else square(xy[0], xy[1], m / 128, 1, 1, 1);
  }
  // The arrow marks viewed_slot, which need not be the slot given to hud_rider_draw.
  if (viewed_slot < 0 || viewed_slot >= MAX_RIDERS || !rider_slots[viewed_slot]) return;
  bike_record* b = rider_slots[viewed_slot];
  const dReal* r = dBodyGetRotation(bike_frame_body(b));
  // ODE keeps 4 values a row, so elements 2 and 10 are the x and z parts of the third column; the
  // height part is dropped.
  float ax = float(r[2]), az = float(r[10]);  // the frame's z axis on the ground
  float n = std::sqrt(ax * ax + az * az);
  // With the z axis pointing almost straight up or down its ground length nears 0, and dividing by
  // it would give a meaningless direction.
  if (!(n > 1e-6f)) ax = 0, az = 1, n = 1;
  ax /= n, az /= n;
  at(b, xy);
  // Arrow coordinates (across, along) in map sides to the screen: along runs with the z axis, across beside it.
  auto vertex = [&](float across, float along) {
    float wx = -az * across + ax * along, wz = ax * across + az * along;
    glVertex2f(xy[0] + wx * m, xy[1] - wz * m);
  };
  auto arrow = [&](float tip, float w, float base) {
    vertex(0, tip), vertex(-w, base), vertex(w, base);
  };
  glDisable(GL_TEXTURE_2D);
  // Both black triangles come first, each reaching 3/256 of the map's side further than its red
  // one, which leaves an outline. The tips have negative along values, so the arrow points against
  // the frame's z axis.
  glBegin(GL_TRIANGLES);
  glColor4f(0, 0, 0, 1);
  arrow(-9.0f / 256, 9.0f / 256, 9.0f / 256);
  arrow(-9.0f / 256, 6.0f / 256, 15.0f / 256);
  glColor4f(1, 0, 0, 1);
  arrow(-6.0f / 256, 6.0f / 256, 6.0f / 256);
  arrow(-6.0f / 256, 3.0f / 256, 12.0f / 256);
  glEnd();
}

void title() {
  float t = float(sim_tick) * TICK_SECONDS;
  if (!(t < 3.0f)) return;
  float alpha = hud_title_alpha(t);
  glPushMatrix();
  glScalef(0.1f, 0.1f, 1);
  char name[128], length[64];
  hud_clean_text(name, sizeof name, current_track_name, 100);
  text_draw_centered(1, 1, 1, alpha, -10, 10, name);
  hud_format_race_length(length, sizeof length);
  glTranslatef(0, -1, 0);
  text_draw_centered(1, 1, 1, alpha, -10, 10, length);
  glPopMatrix();
}

}  // namespace

// Degrees clockwise from straight up: 0 rpm gives -135, 8000 gives 0 and 16000 gives 135. Nothing
// is clamped.
float hud_needle_degrees(float rpm) { return (rpm * 4.6875e-05f - 0.375f) * 360; }

// Opaque up to 2 seconds, then fading evenly: 2.5 gives 0.5, and from 3 on it is 0.
float hud_title_alpha(float seconds) { return std::clamp(3 - seconds, 0.0f, 1.0f); }

// Counts from 1. A slot without a result row gets one more than the number of rows, so callers
// must check before using p - 1 as an index.
int32_t hud_position(int32_t slot) {
  int32_t rows = std::clamp(race_result_count, 0, MAX_RIDERS);
  for (int32_t i = 0; i < rows; ++i)
    if (race_results[i].slot == slot) return i + 1;
  return rows + 1;
}

// Lists the riders close behind row v on the track who are ahead of it in gates passed. v is a row
// index from 0, not a slot. The text is emptied before the other checks, so an early return reads
// as no flag.
void hud_blue_flag_text(int32_t v, char* out, size_t capacity) {
  if (!out || capacity == 0) return;
  out[0] = 0;
  int32_t rows = std::clamp(race_result_count, 0, MAX_RIDERS);
  if (rows <= 1 || v < 0 || v >= rows || normal_lap_steps <= 0) return;
  const result_row& viewed = race_results[v];
  if (viewed.gates_passed < first_lap_steps) return;
  bike_record* me = viewed.slot >= 0 && viewed.slot < MAX_RIDERS ? rider_slots[viewed.slot] : nullptr;
  if (!me) return;
  size_t used = 0;
  for (int32_t r = 0; r < v; ++r) {
    const result_row& ahead = race_results[r];
    if (ahead.gates_passed <= viewed.gates_passed) continue;
    if (ahead.slot < 0 || ahead.slot >= MAX_RIDERS || !rider_slots[ahead.slot]) continue;
    // Rounds the lead up to whole laps, so that step is a gate the viewed rider has passed too.
    // With 10 steps a lap, 25 gates against 38 give laps = 2 and step = 17, the same gate two laps
    // earlier.
    int32_t laps = (ahead.gates_passed - viewed.gates_passed - 1) / normal_lap_steps + 1;
    int32_t step = ahead.gates_passed - 1 - laps * normal_lap_steps;
    int32_t t = rider_gate_time(me, step);
    if (t < 0 || ahead.tick < t) continue;
    // gap is how long after the viewed rider the other one came through that gate: ticks 1272 and
    // 1400 give 1.0 s. behind is the time from that gate to the viewed rider's latest one.
    float behind = float(viewed.tick - t) * TICK_SECONDS, gap = float(ahead.tick - t) * TICK_SECONDS;
    if (behind > 15.0f || !(gap > 0) || gap > 3.0f) continue;
    // An entry takes at most 13 characters, so stopping with fewer than 40 left means none is cut
    // in half.
    if (used + 40 > capacity - 1) break;
    char number[8];
    hud_clean_text(number, sizeof number, bike_rider_number(rider_slots[ahead.slot]), 5);
    int n = std::snprintf(out + used, capacity - used, " %.5s (%.1f) ", number, double(gap));
    if (n < 0) break;
    used = std::min(used + size_t(n), capacity - 1);
  }
}

void hud_format_race_length(char* out, size_t capacity) {
  if (race_length_ticks > 0) {
    // Adding 0.5 before the cut rounds to the nearest minute: 76800 ticks are 600 s, giving 10.
    int minutes = int(float(race_length_ticks) * TICK_SECONDS / 60 + 0.5f);
    if (race_laps > 0) std::snprintf(out, capacity, "%d minutes + %d laps", minutes, race_laps);
    else std::snprintf(out, capacity, "%d minutes", minutes);
  } else {
    std::snprintf(out, capacity, "%d laps", race_laps);
  }
}

void hud_format_tenths(char* out, size_t capacity, float seconds) {
  // Cut, not rounded: 83.97 s reads 1:23.9.
  int64_t t = int64_t(double(seconds) * 1000);
  std::snprintf(out, capacity, "%d:%02d.%d", int(t / 1000 / 60), int(t / 1000 % 60), int(t % 1000 / 100));
}

void hud_format_millis(char* out, size_t capacity, float seconds) {
  int64_t t = int64_t(double(seconds) * 1000);
  std::snprintf(out, capacity, "%d:%02d.%03d", int(t / 1000 / 60), int(t / 1000 % 60), int(t % 1000));
}

// About 31 segments to a half turn, cut to a whole number: a quarter turn gives 15.
int32_t hud_arc_segments(float a, float b) { return int32_t(std::fabs(a - b) * 31 / PI_F); }

void hud_draw_arc_strip(float a, float b, float r0, float r1, const float c0[4], const float c1[4]) {
  int32_t k = hud_arc_segments(a, b);
  if (k < 0 || k > 100000) return;
  glDisable(GL_TEXTURE_2D);
  glBegin(GL_QUAD_STRIP);
  // k + 2 edges make k + 1 quads, so even k = 0 draws one and the divisor below is at least 1.
  for (int32_t p = 0; p < k + 2; ++p) {
    float th = a + (b - a) * float(p) / float(k + 1);
    glColor4fv(c0);
    // Sine for x and cosine for y measure the angle clockwise from straight up: -PI_F / 2 is the
    // left side.
    glVertex2f(r0 * std::sin(th), r0 * std::cos(th));
    glColor4fv(c1);
    glVertex2f(r1 * std::sin(th), r1 * std::cos(th));
  }
  glEnd();
}

// Turns the ground's normal into the bike's frame and takes its sideways angle, so lean is
// measured against the slope under the bike, not against the horizon. Without a bike or terrain
// heights it is 0.
float hud_lean_angle(bike_record* bike) {
  if (!bike || !current_terrain || !current_terrain->heights) return 0.0f;
  dBodyID frame = bike_frame_body(bike);
  const dReal* p = dBodyGetPosition(frame);
  float n[3];
  terrain_face_normal(current_terrain, float(p[0]), float(p[2]), n);
  dVector3 local;
  dBodyVectorFromWorld(frame, n[0], n[1], n[2], local);
  return std::atan2(float(local[0]), float(local[1]));
}

void hud_draw_lean_indicator(bike_record* bike) {
  if (!bike || !current_terrain || !current_terrain->heights) return;
  float lean = hud_lean_angle(bike);
  float s = LEAN_SCALE * screen_half_extent[1];
  bool red = std::fabs(lean) > PI_F / 5;
  const float inner[4] = {red ? 1.0f : 0.0f, 0, 0, 0}, outer[4] = {red ? 1.0f : 0.0f, 0, 0, 0.25f};
  glPushMatrix();
  glScalef(s, s, 1);
  // The strip starts level, on the left for a positive lean and on the right for a negative one,
  // and rises by the lean angle.
  if (lean >= 0) hud_draw_arc_strip(lean - PI_F / 2, -PI_F / 2, 0.5f, 1, inner, outer);
  else hud_draw_arc_strip(PI_F / 2, lean + PI_F / 2, 0.5f, 1, inner, outer);
  glPopMatrix();
}

void hud_rider_draw(int32_t slot) {
  load_pictures();
  float hx = screen_half_extent[0] > 0 ? screen_half_extent[0] : 4.0f / 3.0f;
  float hy = screen_half_extent[1] > 0 ? screen_half_extent[1] : 1.0f;
  hud_overlay_begin();
  glTranslatef(0, 0, -1);
  // An empty or out-of-range slot leaves out the rider's own panels; the map and the title are
  // still drawn.
  bike_record* bike = slot >= 0 && slot < MAX_RIDERS ? rider_slots[slot] : nullptr;
  if (bike) {
    tachometer(bike, hx, hy);
    pitboard(slot, bike, hx, hy);
    blue_flag_strip(slot, hx, hy);
    if (const char* known = hud_name_line(slot)) {
      char name[64];
      hud_clean_text(name, sizeof name, known, 63);
      // The name is laid out in 30 lines from a fresh matrix; the pop brings back the shift to z =
      // -1 that the panels after it rely on.
      glPushMatrix();
      glLoadIdentity();
      ui_begin_lines(30);
      glTranslatef(0, -28, 0);
      text_draw_centered_shadowed(1, 1, 1, 1, 0, 30 * hx / hy, name);
      ui_end();
      glPopMatrix();
    }
    if (lean_indicator_setting.index == 1) hud_draw_lean_indicator(bike);
  }
  track_map(hx, hy);
  title();
  hud_overlay_end();
}
