// The command line of one run: the option cursor, the option table's parser and the values the options set.
#pragma once
#include <cstdint>

// The arguments not yet consumed.
struct option_cursor {
  int32_t remaining;    // arguments left, >= 0
  char** next;          // the next argument (valid while remaining > 0)
  int32_t options_ended;  // 1 once "--" was seen: every later argument is a file name
};

// 1 when the next argument is the option name (consumed with its value), else 0. value null: a flag, matched only
// when the argument equals the name. Otherwise *value becomes the following argument, the text after "name=", or
// null when the option is the last argument; "--" ends the options and matches nothing.
int match_option(option_cursor* cursor, const char* name, const char** value);

// What the options set that is neither a setting nor a derived render value: the loop's flags and the values
// that later parts of the game read. The defaults are those of a run without options.
struct run_options_record {
  int32_t flat_shading;       // "--fugly": flat GL shading and no sky box
  int32_t sound;              // 0 with "--nosound": no audio output
  int32_t learning_enabled;   // "--learn" 1, "--nolearn" 0: the robot lines are written back
  int32_t practice_mode;      // "--practice": every roster robot is a tester
  int32_t warp;               // "--warp": 100 ticks a frame offline, and the field rotates after each race
  double lock_fps;            // "--lock-fps" F: offline, each frame advances exactly 1/F s; <= 0 off
  double fake_lag;            // "--fake-lag": received datagrams delayed, seconds 0..1
  int32_t fake_loss;          // "--fake-loss": percent 0..100 of received datagrams dropped
  const char* record_audio;   // "--record-audio": the file every tick's sound block is written to; null none
  int32_t record_video;       // "--record-video": every drawn frame goes to the standard output as a PPM image
  int32_t lineup_rotation;    // "--rotate-lineup"
  int32_t show_paused_text;   // 0 with "--hidden-pause"
  int32_t show_hud;           // 0 with "--hidden-hud"
  int32_t colour_bits;        // "--depth": the window's colour bits (16)
  int32_t accurate_skip;      // "--accurate-skip"
  const char* start_track;    // "--track": the start track's folder name; null none ("" is a name matching nothing)
  const char* server_name;    // "--connect": the server the client joins at the first tick; null offline
  const char* password;       // "--password"; null none
  float chase_center[3];      // "--chase-center": the third-person camera's aim on the bike (0, 2.52, 0.52)
  int32_t gl_finish;          // "--glfinish": glFinish before each buffer swap
  int32_t print_orientation;  // "--print-orientation": the first-person view prints its camera
  const char* demo_to_play;   // the demo file named on the command line; null none
};
extern run_options_record run_options;

// The defaults above (tests start from them).
void run_options_reset();

// The result of parsing: run the game, end with exit code 1, or open the user folder and end with 0.
enum options_result : int32_t { OPTIONS_RUN = 0, OPTIONS_FAIL = 1, OPTIONS_OPEN_HOME = 2 };

// Parses the arguments after the program name in the option table's order; an option overwrites the settings and
// render values it names. Errors are written to the standard error. A server to connect to clears the start track.
options_result options_parse(int32_t count, char** arguments);
