// One run of the game: start-up, the frame loop and the shutdown, and what they hand each other.
#pragma once
#include <cstdint>

struct stream;
struct quav_axis;

constexpr int32_t FIRST_FRAME_TRIES = 162;     // drawable-frame attempts at start, 1/16 s apart
constexpr int32_t RECORD_AUDIO_RATE = 88320;   // Hz of the "--record-audio" mixer
constexpr int32_t RECORD_AUDIO_BLOCK = 690;    // frames the mixer gives per tick

extern int32_t window_video_mode;  // the "Video Mode" index the window was opened with
extern int32_t glsl_capable;       // the driver offers fragment shaders and more than 3 texture units
extern int32_t fbo_capable;        // the driver offers framebuffer objects

// What exists of the run, for the shutdown to release in its order.
struct game_run_record {
  stream* audio_recording;   // the "--record-audio" file; null when none is open
  quav_axis* cursor_axes[2];  // "cursor-x", "cursor-y"; null when an axis did not open
  int32_t world_made;         // the physics world, the contact group and the start-up arrays exist
  int32_t first_frame_ok;     // the first frame was drawn and ended: the frame loop may run
};
extern game_run_record game_run;

// Start-up: 1 when the frame loop is to run (or the shutdown, when first_frame_ok is 0); 0 when the run ends
// at once with *exit_code.
int game_startup(int32_t argc, char** argv, int* exit_code);

// The frame loop until quit_flag is set (1) or a frame cannot be ended (0).
int frame_loop_run();

// Releases everything in its order and writes the configuration file.
void game_shutdown();

// The whole run; the exit code.
int game_main(int32_t argc, char** argv);
