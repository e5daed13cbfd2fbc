// The plain values of the configuration file that no settings record holds: window size, HUD switches, the start
// track and the history of servers.
#pragma once
#include <cstdint>

constexpr int32_t SERVER_HISTORY_ENTRIES = 16;
constexpr int32_t SERVER_HISTORY_BYTES = 128;  // an entry holds at most 126 characters read from the file

struct config_values_record {
  int32_t xres;                          // "xres": window width in pixels in "Windowed" mode (640)
  int32_t yres;                          // "yres": window height (480)
  int32_t draw_fps;                      // "draw_fps": the HUD's frame-rate line (0 off)
  int32_t draw_time;                     // "draw_time": the HUD's clock (0)
  int32_t draw_ping;                     // "draw_ping": the HUD's ping line (1)
  int32_t draw_render_stats;             // "--draw-render-stats": the HUD's render counters; never saved (0)
  int32_t spy;                           // "spy": other riders may be viewed while riding (0)
  int32_t billboard_optimize_lookahead;  // "billboard_optimize_lookahead": billboard batching window (8)
  const char* start_track_name;          // "track": interned folder name preselected at start ("rabbithill")
  char server_name_history[SERVER_HISTORY_ENTRIES][SERVER_HISTORY_BYTES];  // newest first; "" unused
};
extern config_values_record config_values;
