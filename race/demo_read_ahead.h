// The played demo's next ticks read ahead from its file and their poses worked out on a worker of the playback's
// own, so that a tick of a version-5 playback only hands its bodies poses already made.
#pragma once
#include <cstdint>

struct bike_record;
struct rider_state_pose;
struct stream;

constexpr int32_t DEMO_AHEAD_TICKS = 64;          // the most ticks read ahead at once: the worker's whole queue
constexpr int32_t DEMO_AHEAD_RIDER_TICKS = 1280;  // and the most records (fewer ticks of many riders)

extern int64_t demo_ahead_served;  // ticks whose poses came from the read ahead, counted up (tests watch it)
extern int32_t demo_ahead_wait;    // tests: 1 = the worker's ticks are waited for as soon as they are handed out

// The demo named name was opened for playback as played: the worker reads it ahead through a stream of its own
// (a plain file only). Whatever was read ahead of another demo is thrown away. Nothing here waits for the worker:
// what it has not done when its ticks are played is done by the tick as ever.
void demo_ahead_open(stream* played, const char* name);
// The tick race_play_demo_frame just read: got bytes of records from byte at of the played demo's file. 1 when its
// poses were worked out ahead for exactly these bytes (demo_ahead_pose then gives them), else 0. Ticks read ahead
// for other offsets (after a seek) are thrown away.
int demo_ahead_tick(stream* file, uint32_t at, const uint8_t* records, uint32_t got);
// The pose worked out ahead for demo rider i's record of the tick demo_ahead_tick found, if it was worked out for a
// bike of b's geometry and the terrain's scales as they are now; else null.
const rider_state_pose* demo_ahead_pose(int32_t i, const bike_record* b);
// Asks the processor for demo rider i's pose of the tick demo_ahead_tick found, and the fields of its bike that
// posing it touches (nothing when there is none).
void demo_ahead_prefetch(int32_t i);
// After the tick's records were decoded: once every tick read ahead was played, the worker is given the next ones,
// from where file stands.
void demo_ahead_read_on(stream* file);
// Throws away what was read ahead (a seek).
void demo_ahead_drop();
// Throws away what was read ahead and lets the demo's stream go (the demo closes): it is closed once the worker is
// through with it. The worker stays for the next demo and stops at exit.
void demo_ahead_stop();
