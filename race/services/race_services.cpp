// Storage of the race globals that lower floors read; the race step itself sets them.
#include "race/race_services.h"

// Holds the shared race state and a set of replaceable function pointers through which lower
// layers reach code above them. Each pointer starts at a function that does nothing or returns 0,
// so it can be called before a real handler is installed.
int32_t sim_tick = 0;
int32_t race_start_tick = 0;
bike_record* rider_slots[MAX_RIDERS] = {};
int32_t rider_control[MAX_RIDERS] = {};
result_row race_results[MAX_RIDERS] = {};
int32_t race_result_count = 0;
int32_t final_lap = 1000000;

namespace {
int no_touchdown(bike_record*) { return 0; }
}  // namespace
int (*rider_touched_down)(bike_record* bike) = no_touchdown;

demo_playback_record demo_playback = {};
stream* demo_recording = nullptr;

namespace {
int no_demo() { return 0; }
void nothing() {}
// Leaves the frame buffer unwritten, so the 0 matters to callers.
int no_frame(int32_t, int32_t, uint8_t*) { return 0; }
}  // namespace
int (*demo_play_open)() = no_demo;
void (*demo_play_close)() = nothing;
void (*demo_record_open)() = nothing;
void (*demo_record_close)() = nothing;
void (*demo_write_delayed_frames)() = nothing;
void (*series_finish_event)() = nothing;
int (*bike_frame_at)(int32_t slot, int32_t tick, uint8_t frame[39]) = no_frame;
namespace {
void no_stage(int32_t) {}
}  // namespace
void (*race_step_stage)(int32_t step) = no_stage;
