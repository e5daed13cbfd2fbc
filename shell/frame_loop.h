// The frame loop's state across frames, and one pass of it.
#pragma once
#include <cstdint>

#include "shell/settings_records.h"
#include "shell/frame_clock.h"

// The views: 0 first person, 2 track editor, 3 third person, 4 trackside or free camera, 5 no track.
constexpr int32_t VIEW_FIRST_PERSON = 0, VIEW_EDITOR = 2, VIEW_THIRD_PERSON = 3, VIEW_TRACKSIDE = 4, VIEW_NO_TRACK = 5;
constexpr float CLUTCH_ENGAGE_STEP = 1.0f / 32;  // the clutch engages by this much a tick
constexpr int32_t EDITOR_LIFT_STEPS = 256;        // the most lifts of a bike leaving the editor inside the ground

struct frame_loop_state {
  int32_t view_mode;            // VIEW_*; the loop never enters 1
  int32_t paused;               // 1 while the race is paused (offline only)
  frame_clock clock;            // time owed to the ticks
  int32_t left_button_held;     // the left mouse button is down
  int32_t sticky_dab;           // "Sticky Sit/Dab": the latched state
  float previous_dab;           // the sit/dab channel of the previous tick
  float channels[CONTROL_CHANNEL_COUNT];  // this tick's sums
  int32_t noted_menu_screen;    // the menu screen when it was last noted
  int32_t mouse[2];             // the pointer position of the last pass
  int32_t hover[2];             // where the pointer was at the last hover check
  int32_t ticks_run;            // race steps run by the loop (with the step key's)
  int32_t frame_lost;           // 1 once a frame could not be ended (the GL context is gone)
};
extern frame_loop_state frame_loop;

// The first-frame state: first person, not paused, the clock started now.
void frame_loop_begin();

// One pass; 0 when the loop is to end (quit flag set, or a frame could not be ended).
int frame_loop_pass();

// One tick's input and step (the due-tick body), with the tick's wall-clock time and whether it is the last due
// tick of the pass.
void frame_loop_tick(double wall_time, int last);

// The race step the loop runs: race_step unless a test points it elsewhere.
extern void (*loop_race_step)();
