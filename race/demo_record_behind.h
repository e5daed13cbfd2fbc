// Recording behind the tick: each tick takes what its riders' frames are made of into a bounded queue, and a worker
// of the recording's own makes the frames and writes them to the demo in order, each tick's at once, then flushed.
#pragma once
#include <cstdint>

struct stream;

constexpr int32_t DEMO_BEHIND_TICKS = 64;      // ticks queued at most; a tick finding the queue full waits for room
// The worker looks for queued ticks every millisecond while idle (a whole millisecond: the platform sleep waits out
// a part of one by yielding); a tick then reaches the stream within about a millisecond of its end.
constexpr int32_t DEMO_BEHIND_SLEEP_US = 1000;

extern bool demo_record_behind;  // 1: recordings opened from now on are written behind (tests compare the two ways)

// The recording s (just opened, its header written) takes the queue from its first tick; 0 when it cannot (no
// worker could start, or demo_record_behind is 0): its ticks are then encoded and written at the tick.
bool demo_behind_open(stream* s);
// The tick's frames of the riders the offline recording holds, queued for demo_recording: 0 when demo_recording is
// not the stream demo_behind_open took (the caller then writes them itself).
bool demo_behind_tick();
// Waits until every queued tick is handed to the stream (then stream_flush_wait reaches the file).
void demo_behind_wait();
// Holds the worker while on (tests: the ticks stay queued, as behind a slow disk); a close still writes them.
void demo_behind_pause(bool on);
// Writes every queued tick and gives the stream back: called before it closes. Nothing open does nothing.
void demo_behind_close();
