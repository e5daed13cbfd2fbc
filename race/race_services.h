// The race's globals that the lower floors read: the tick length, the tick counts, the rider slots and the results.
#pragma once
#include <cstdint>

constexpr int32_t TICKS_PER_SECOND = 128;               // the fixed physics step is TICK_SECONDS long
constexpr float TICK_SECONDS = 1.0f / TICKS_PER_SECOND;  // exact in single and double precision

extern int32_t sim_tick;         // ticks of the race, advanced at the end of every race step; 0 before the clock starts
extern int32_t race_start_tick;  // the tick at which the start gate drops

constexpr int32_t MAX_RIDERS = 160;  // rider slots 0..159
constexpr int32_t NO_SLOT = 160;     // no slot

struct bike_record;
extern bike_record* rider_slots[MAX_RIDERS];  // the rider of each slot, null when empty
extern int32_t rider_control[MAX_RIDERS];     // 0 local input, 1 states replayed from a demo or the network, 2 robot
constexpr int32_t CONTROL_LOCAL = 0;     // rider_control: the player\'s inputs
constexpr int32_t CONTROL_REPLAYED = 1;  // states replayed from a demo or the network
constexpr int32_t CONTROL_ROBOT = 2;     // the auto pilot

// One line of the race order: more gates passed first, then the earlier tick, then the lower slot.
struct result_row {
  int32_t slot;          // 0..159
  int32_t gates_passed;  // steps of the gate sequence passed
  int32_t tick;          // tick of the last step passed, 0 when none
};
extern result_row race_results[MAX_RIDERS];  // the current order, best first
extern int32_t race_result_count;            // rows in use, 0..160

// 1 when the rider has touched the ground with something other than its frame and has not finished. The race
// points it at its own code; until then no rider has touched down.
extern int (*rider_touched_down)(bike_record* bike);

extern int32_t final_lap;  // 0 or the number of the last lap; 1000000 while unset

// Doors to the race's rooms that arrive later (demo files, points series, remote riders' state history). Race start
// and the race step call them; their rooms point them at their own code. Until then nothing is recorded, no demo
// opens for playback and no series event is open.
struct stream;
constexpr int32_t DEMO_TEXT_BYTES = 64;  // room for a rider's texts as a demo carries them

// One rider of the demo being played.
struct demo_rider {
  char bike[DEMO_TEXT_BYTES];    // stock bike name
  char gear[DEMO_TEXT_BYTES];    // riding-gear texture name, "" = the bike's default
  char helmet[DEMO_TEXT_BYTES];  // helmet texture name, "" = default
  char skin[DEMO_TEXT_BYTES];    // bike graphics, "" = default
  char wheels[DEMO_TEXT_BYTES];  // wheel graphics, "" = default
  char number[8];                // race number text, at most 3 characters
  int32_t slot;                  // the slot race start gave it, -1 none
};

// The demo being played: file null while none is open; rider_count 0 then.
struct demo_playback_record {
  stream* file;             // the open demo, null when none
  int32_t version;          // 4 or 5
  int32_t record_bytes;     // bytes of one rider's record a tick: 26 (version 4) or 39 (version 5)
  int32_t rider_count;      // 0..160 riders in the file
  demo_rider riders[MAX_RIDERS];
  char track[DEMO_TEXT_BYTES];  // the track folder it was recorded on
  int32_t start_tick;       // race_start_tick of the recorded race
  int32_t length_ticks;     // race_length_ticks of the recorded race
  int32_t laps;             // race_laps of the recorded race
};
extern demo_playback_record demo_playback;
extern stream* demo_recording;  // the demo being recorded, null when none

extern int (*demo_play_open)();              // opens the chosen demo into demo_playback: 1 when one is open
extern void (*demo_play_close)();            // closes the file of demo_playback
extern void (*demo_record_open)();           // opens demo_recording and writes its header
extern void (*demo_record_close)();          // closes demo_recording
extern void (*demo_write_delayed_frames)();  // online: the frames of 127 ticks ago
extern void (*series_finish_event)();        // scores the points-series event of the race that ends, if one is open
// The state frame of a remote slot at a tick from its history: 1 when written.
extern int (*bike_frame_at)(int32_t slot, int32_t tick, uint8_t frame[39]);
// Called at the start of each of the race step's thirteen steps with its number 1..13 (tests watch the order;
// the default does nothing).
extern void (*race_step_stage)(int32_t step);
