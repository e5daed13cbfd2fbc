// The HUD drawn over the views: the rider's tachometer, gear, pitboard, blue-flag strip, lean indicator, track map
// and title; the results panel and status lines; and the rules behind them as plain functions.
#pragma once
#include <cstddef>
#include <cstdint>

#include "race/race_services.h"

struct bike_record;

// The rider HUD of the viewed slot (what the frame loop's hud_draw_rider door calls) (the map and the title also without a rider there).
void hud_rider_draw(int32_t slot);
// The arc of the bike's lean against the ground under it, red beyond pi/5.
void hud_draw_lean_indicator(bike_record* bike);
// The bike's tilt against the ground under its frame, radians (positive leans toward the frame's -x).
float hud_lean_angle(bike_record* bike);
// The results panel after the leader's finish and the status lines; slot's row is drawn in white.
void hud_results_draw(int32_t slot);

// A quad strip from angle a to b (from +y toward +x) between radii r0 (colour c0) and r1 (colour c1).
void hud_draw_arc_strip(float a, float b, float r0, float r1, const float c0[4], const float c1[4]);
// The segments of that strip: the integer part of |a - b| * 31 / pi (it draws that + 2 vertex pairs).
int32_t hud_arc_segments(float a, float b);

// The needle's clockwise turn in degrees from upright: -135 at 0 rpm, 0 at 8000, +135 at 16000.
float hud_needle_degrees(float rpm);
// The title's alpha at race clock seconds: 1 up to 2 s, fading to 0 at 3 s; 0 from 3 s on.
float hud_title_alpha(float seconds);
// The viewed rider's place: its row in race_results + 1, the row count + 1 when absent.
int32_t hud_position(int32_t slot);
// The riders about to lap the one in row viewed_row: " %.5s (%.1f) " entries (race number, gap in seconds) of
// those ahead who crossed the viewed rider's last gate (whole laps earlier) within 15 s and less than 3 s before
// it; at most capacity - 1 characters (capacity > 40 for any entry).
void hud_blue_flag_text(int32_t viewed_row, char* out, size_t capacity);
// "%d minutes + %d laps", "%d minutes" or "%d laps" for the race's length.
void hud_format_race_length(char* out, size_t capacity);
// m:ss.t of seconds (tenths), and m:ss.mmm (thousandths).
void hud_format_tenths(char* out, size_t capacity, float seconds);
void hud_format_millis(char* out, size_t capacity, float seconds);

// What the results overlay reads from the shell, copied in by the frame loop's door each frame.
struct hud_settings_record {
  int32_t draw_fps;           // "FPS" line
  int32_t draw_time;          // race clock line
  int32_t draw_ping;          // ping line while online
  int32_t draw_render_stats;  // the render counters with their maxima
  double frame_time_min;      // the shortest frame since the last overlay, s; the overlay sets it to 1
  double frame_time_max;      // the longest, s; the overlay sets it to 0 (0: none measured, "FPS - 0")
  int32_t ping_ticks[MAX_RIDERS];  // per slot, the client's ping in ticks
  int32_t server_tick;        // the server's tick while online
};
extern hud_settings_record hud_settings;

// The maxima of the render counters the status lines show; "renderstats" clears them.
struct render_stats_maxima_record {
  int32_t ground_polygons, model_triangles, model_vertices, billboards, decals, texture_changes, shader_changes;
};
extern render_stats_maxima_record render_stats_maxima;
