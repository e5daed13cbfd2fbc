// The results panel once the leader has finished (live, then final with the cut-track penalties) and the column of
// status lines: frames per second, race clock, ping, render counters and the newest message lines.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/message_line.h"
#include "bike/bike_identity.h"
#include "bike/bike_record.h"
#include "graphics/font.h"
#include "race/race_state.h"
#include "race/race_timing.h"
#include "scene/hud.h"
#include "scene/hud_overlay.h"
#include "scene/hud_text.h"
#include "scene/scene_services.h"
#include "shell/shell_services.h"
#include "shell/ui_services.h"
#include "terrain/terrain.h"

// Draws the results panel and the status lines as text laid out by moving the modelview origin:
// each line ends by stepping down one, so the next follows it. The panel restores the origin and
// reports whether it was drawn, which decides where the status column starts. Drawing also changes
// shared state: each call resets the frame time range, and the counter maxima rise while the
// counters are shown.
hud_settings_record hud_settings = {1, 1, 1, 0, 1.0, 0.0, {}, 0};
render_stats_maxima_record render_stats_maxima = {};

namespace {

// Draws text ending at x on the current line (y 0..1).
void right(float r, float g, float b, float x, const char* text) { text_draw_right_shadowed(r, g, b, 1, x, text); }

void grey_line(const char* text) {
  text_draw_shadowed_grey(text);
  glTranslatef(0, -1, 0);
}

// The panel; 1 when it was drawn (the status lines then move right of it).
int results_panel(int32_t highlighted) {
  // Table and count must come from the same pair, live or final.
  const result_row* table = results_final ? final_results : race_results;
  int32_t count = std::clamp(results_final ? final_result_count : race_result_count, 0, MAX_RIDERS);
  if (count < 1) return 0;
  int32_t lead = table[0].slot;
  // Until the rider in the first row has finished there is no panel, even when rows exist.
  if (lead < 0 || lead >= MAX_RIDERS || !rider_slots[lead] || !rider_slots[lead]->finished) return 0;
  glPushMatrix();
  glTranslatef(0.25f, -0.25f, 0);
  ui_fill_rect(0, 0, 0, 0.25f, 0, -0.5f, 19, 1);
  text_draw_centered_shadowed(1, 1, 1, 1, 0, 19, results_final ? "Final Results" : "Unofficial Results");
  glTranslatef(0, -1, 0);
  glPushMatrix();
  // The titles are drawn at half size, so their columns are in half units: 12.5..23 covers
  // 6.25..11.5 of the rows below.
  glScalef(0.5f, 0.5f, 1);
  const struct {
    float l, r;
    const char* t;
  } titles[] = {{0, 4, "Pos."}, {4, 8, "No."}, {8, 12.5f, "Lap"}, {12.5f, 23, "Gap"}, {23, 33, "Best Time"},
                {33, 38, "BLap"}};
  for (const auto& t : titles) text_draw_centered_shadowed(1, 1, 1, 1, t.l, t.r, t.t);
  glPopMatrix();
  glTranslatef(0, -1, 0);
  int32_t drawn = 0;
  char text[64], number[8];
  for (int32_t i = 0; i < count; ++i) {
    int32_t s = table[i].slot;
    bike_record* bike = s >= 0 && s < MAX_RIDERS ? rider_slots[s] : nullptr;
    // The live panel lists finished riders only, the final one every row that still has a bike. A
    // skipped row keeps its place number, as i + 1 is printed.
    if (!bike || (!results_final && !bike->finished)) continue;
    float gap = 0;
    if (count > 1) {
      // The first row is compared with the second, every other row with the one before it. With a
      // single row there is nothing to compare and the gap stays 0.
      int32_t g = hud_gap_ticks(table[i == 0 ? 1 : i - 1], table[i]);
      gap = g <= 0 ? float(-g) * TICK_SECONDS : 0.0f;
    }
    int32_t best_lap = 0;
    float best = hud_best_lap(bike, &best_lap);
    float c = s == highlighted ? 1.0f : 0.75f;
    // Counts the rows drawn rather than i, so the stripes alternate even when rows are skipped.
    if (++drawn % 2 == 0) ui_fill_rect(1, 1, 1, 0.25f, 0, 0, 19, 1);
    std::snprintf(text, sizeof text, "%d", i + 1);
    right(c, c, c, 1.5f, text);
    hud_clean_text(number, sizeof number, bike_rider_number(bike), 3);
    std::snprintf(text, sizeof text, "%3s", number);
    right(c, c, c, 4, text);
    std::snprintf(text, sizeof text, "L%d", hud_lap_of_steps(table[i].gates_passed));
    right(c, c, c, 6.25f, text);
    std::snprintf(text, sizeof text, "%7.3f", double(gap));
    right(c, c, c, 11, text);
    hud_format_millis(text, sizeof text, best);
    right(c, c, c, 16.5f, text);
    std::snprintf(text, sizeof text, "(%d)", best_lap);
    right(c, c, c, 19, text);
    glTranslatef(0, -1, 0);
  }
  if (results_final) {
    char clock[32];
    // The subtraction is done in 64 bits so that it cannot overflow before the conversion to
    // float.
    hud_format_millis(clock, sizeof clock, float(int64_t(table[0].tick) - race_start_tick) * TICK_SECONDS);
    std::snprintf(text, sizeof text, "Total Race Time: %s", clock);
    text_draw_shadowed(0.75f, 0.75f, 0.75f, 1, text);
    glTranslatef(0, -2, 0);
    glPushMatrix();
    glScalef(0.5f, 0.5f, 1);
    for (int32_t i = 0; i < count; ++i) {
      bike_record* bike = table[i].slot >= 0 && table[i].slot < MAX_RIDERS ? rider_slots[table[i].slot] : nullptr;
      int32_t passed = bike ? rider_gates_passed(bike) : 0;
      if (!bike || passed < 1) continue;
      int32_t own = rider_gate_time(bike, passed - 1);
      // A penalty shows as a result tick later than the rider's own time at the last gate passed.
      // Rows without such a time, or with no added time, get no line.
      if (own < 0 || own >= table[i].tick) continue;
      hud_clean_text(number, sizeof number, bike_rider_number(bike), 3);
      char line[160];
      int n = std::snprintf(line, sizeof line, "%3s penalized ", number);
      // Laps completed less laps credited in the result: 10 completed and 9 credited prints "1 lap
      // ".
      int32_t laps_off = rider_laps_completed(bike) - hud_lap_of_steps(table[i].gates_passed);
      // snprintf returns the length it wanted to write, so n is checked before it is used as an
      // offset into line.
      if (laps_off > 0 && n > 0 && size_t(n) < sizeof line)
        n += std::snprintf(line + n, sizeof line - size_t(n), "%d %s ", laps_off, laps_off == 1 ? "lap" : "laps");
      if (n > 0 && size_t(n) < sizeof line)
        std::snprintf(line + n, sizeof line - size_t(n), "%.2f seconds for cutting track",
                      double(float(table[i].tick - own) * TICK_SECONDS));
      text_draw_shadowed(1, 0, 0, 1, line);
      glTranslatef(0, -1, 0);
    }
    glPopMatrix();
    glTranslatef(0, -0.5f, 0);
  }
  // Undoes the panel's own moves, so the caller's shift starts from the original origin.
  glPopMatrix();
  return 1;
}

}  // namespace

void hud_results_draw(int32_t highlighted) {
  hud_overlay_begin();
  ui_begin_lines(50);
  // The panel spans 0.25 to 19.25, so 19.5 leaves a quarter unit between it and the status lines.
  if (results_panel(highlighted)) glTranslatef(19.5f, 0, 0);
  char text[128];
  // The longest frame is read before the reset, which happens even when the FPS line is off, so
  // each call covers only the frames since the last one.
  double longest = hud_settings.frame_time_max;
  hud_settings.frame_time_min = 1.0, hud_settings.frame_time_max = 0.0;
  if (hud_settings.draw_fps) {
    // The rate comes from the longest frame, so it is the lowest of the interval: 0.016 s gives
    // 62. The cap keeps the conversion to int in range.
    std::snprintf(text, sizeof text, "FPS - %d", longest > 0 ? int(std::min(1.0 / longest, 1e6)) : 0);
    grey_line(text);
  }
  if (hud_settings.draw_time) {
    // Before the race start the difference is negative and the clock stays at 0.
    float t = float(std::max(0, sim_tick - race_start_tick)) * TICK_SECONDS;
    int64_t ms = int64_t(double(t) * 1000);
    // Tenths are cut off, not rounded: 83.46 s prints as 1:23.4.
    std::snprintf(text, sizeof text, "Time - %d:%02d.%d ", int(ms / 1000 / 60), int(ms / 1000 % 60),
                  int(ms % 1000 / 100));
    grey_line(text);
  }
  int32_t own = net_client.own_slot;
  // The slot is range-checked before it indexes ping_ticks.
  if (hud_settings.draw_ping && net_client.socket != -1 && own >= 0 && own < MAX_RIDERS) {
    std::snprintf(text, sizeof text, "Ping - %dms (%dms offset)", int(hud_settings.ping_ticks[own] * TICK_SECONDS * 1000),
                  int(float(hud_settings.server_tick - sim_tick) * TICK_SECONDS * 1000));
    grey_line(text);
  }
  if (hud_settings.draw_render_stats) {
    // The terrain counts its own: the vertices of the fans it drew this frame and the quads (tiles and decals)
    // laid into its ground textures by the last upkeep.
    const int32_t ground = current_terrain ? current_terrain->fan_vertices_drawn : 0;
    const int32_t decals = current_terrain ? current_terrain->ground_quads_drawn : 0;
    render_stats_maxima_record& m = render_stats_maxima;
    // Maxima are raised before the lines are built, so max is never below the current value shown.
    m.ground_polygons = std::max(m.ground_polygons, ground);
    m.decals = std::max(m.decals, decals);
    m.model_triangles = std::max(m.model_triangles, render_stats.model_triangles);
    m.model_vertices = std::max(m.model_vertices, render_stats.model_vertices);
    m.billboards = std::max(m.billboards, render_stats.billboards);
    m.texture_changes = std::max(m.texture_changes, render_stats.texture_changes);
    m.shader_changes = std::max(m.shader_changes, render_stats.shader_changes);
    const struct {
      const char* label;
      int32_t now, most;
    } lines[] = {{"Ground polygons", ground, m.ground_polygons},
                 {"Model polygons", render_stats.model_triangles, m.model_triangles},
                 {"Billboards", render_stats.billboards, m.billboards},
                 {"Decals", decals, m.decals},
                 {"Texture Changes", render_stats.texture_changes, m.texture_changes},
                 {"Shader Changes", render_stats.shader_changes, m.shader_changes}};
    for (const auto& l : lines) {
      std::snprintf(text, sizeof text, "%s - %d max=%d", l.label, l.now, l.most);
      grey_line(text);
    }
  }
  int32_t n = std::clamp(console_ring.visible_count, 0, CONSOLE_RING_LINES);
  for (int32_t k = n; k >= 1; --k) {
    // Counting k down prints the oldest visible line first and the newest last. The second modulo
    // is needed because % keeps the sign: with next_line 1 and k 3, -2 becomes CONSOLE_RING_LINES
    // - 2.
    int32_t index = ((console_ring.next_line - k) % CONSOLE_RING_LINES + CONSOLE_RING_LINES) % CONSOLE_RING_LINES;
    char line[CONSOLE_LINE_BYTES];
    const char* stored = console_ring.lines[index];
    size_t len = 0;
    while (len + 1 < sizeof line && stored[len]) line[len] = stored[len], ++len;
    // The copy stops one byte short of the buffer, so the terminator always fits.
    line[len] = 0;
    grey_line(line);
  }
  // Closed in the reverse order of opening, so that the line layout ends before the overlay's
  // matrices are popped.
  ui_end();
  hud_overlay_end();
}
